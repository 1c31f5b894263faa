/*
 * Turns a playlist link's failure reason into a fixed code and a user text, both falling back to
 * the download failure, and reads from an error whether a test should be repeated over plain http.
 */
#include "app/catalogue/account_errors.hpp"

#include <string_view>

#include "app/core/errors/http_error.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::catalogue {

std::string playlistFailureCode(MotivoM3u motivo) {
  switch (motivo) {
    case MotivoM3u::naoBaixou: return "lista_nao_baixou";
    case MotivoM3u::naoELista: return "lista_nao_e_m3u";
    case MotivoM3u::vazia: return "lista_vazia";
    case MotivoM3u::grandeDemais: return "lista_grande_demais";
  }
  // Reached only by a value outside the cases above; without it such a value would run off the end
  // of the function, which is undefined behaviour.
  return "lista_nao_baixou";
}

std::string playlistFailureMessage(MotivoM3u motivo) {
  const auto texts = l10n::currentLocalizations();
  switch (motivo) {
    case MotivoM3u::naoELista:
      return texts ? texts->linkNotM3uPlaylist() : "Esse link não é de uma playlist M3U. Confira o endereço.";
    case MotivoM3u::vazia:
      return l10n::localizedOr(texts, &l10n::GeneratedMessages::listHasNoContent, "A lista não tem nenhum canal, filme ou série.");
    case MotivoM3u::grandeDemais:
      return l10n::localizedOr(texts, &l10n::GeneratedMessages::listTooBigForDevice, "A lista é grande demais para este aparelho.");
    case MotivoM3u::naoBaixou:
      break;
  }
  return l10n::localizedOr(texts, &l10n::GeneratedMessages::listDownloadFailed, "Não foi possível baixar a lista. Confira o link e a sua conexão.");
}

// The transport reports the mismatch as its own kind; other failures (a socket error of
// another client) are read by their words.
bool shouldRetryWithHttp(const std::exception& error) {
  // For an HttpError the kind alone decides: its text is not searched, so a time-out whose message
  // mentions a protocol still gives false.
  if (auto* http = dynamic_cast<const core::HttpError*>(&error)) return http->kind() == core::HttpErrorKind::protocolMismatch;
  return core::isTlsProtocolMismatchText(core::exceptionText(error));
}

bool shouldRetryWithHttp(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    // An exception_ptr can be inspected only by rethrowing it; whatever does not derive from
    // std::exception ends in the empty handler and gives false.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return shouldRetryWithHttp(e);
  } catch (...) {
  }
  return false;
}

}  // namespace narvo::catalogue
