#include "app/catalogue/link_account_error.hpp"

#include <cstddef>
#include <utility>

#include "app/catalogue/account_errors.hpp"

namespace narvo::catalogue {

namespace {

// The transport's words in a loader error's detail ("HttpFailure [unknown]: <reason>").
std::string transportReason(const sources::ErroDaListaM3u& error) {
  const std::string& detail = error.detalhe();
  const std::size_t mark = detail.find("]: ");
  if (!detail.starts_with("HttpFailure [") || mark == std::string::npos) return {};
  return detail.substr(mark + 3);
}

}  // namespace

LinkAccountError::LinkAccountError(std::string code, std::string message)
    : core::Exception(std::move(message)), code_(std::move(code)) {}

LinkAccountError LinkAccountError::fromPlaylistError(const sources::ErroDaListaM3u& error) {
  std::string text = playlistFailureMessage(error.motivo());
  // A download that failed in the transport says why ("More than 5 redirects"): without it
  // a redirect loop and a dead server read the same.
  if (error.motivo() == MotivoM3u::naoBaixou && error.causa()) {
    const std::string reason = transportReason(error);
    if (!reason.empty()) text += " (" + reason + ")";
  }
  return LinkAccountError(playlistFailureCode(error.motivo()), std::move(text));
}

}  // namespace narvo::catalogue
