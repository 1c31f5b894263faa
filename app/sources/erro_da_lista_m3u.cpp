/*
 * Fixes the whole message of a playlist failure when it is constructed, from the reason's name and
 * a masked detail, while detalhe() still gives the detail unmasked.
 */
#include "app/sources/erro_da_lista_m3u.hpp"

#include "app/core/log/log_sanitizer.hpp"

namespace narvo::sources {
namespace {

std::string textFor(MotivoM3u motivo, const std::string& detalhe) {
  std::string out = "ErroDaListaM3u(";
  out += motivoM3uName(motivo);
  if (!detalhe.empty()) out.append(": ").append(core::sanitizeForLog(detalhe));
  out += ')';
  return out;
}

}  // namespace

std::string_view motivoM3uName(MotivoM3u motivo) noexcept {
  switch (motivo) {
    case MotivoM3u::naoBaixou: return "naoBaixou";
    case MotivoM3u::naoELista: return "naoELista";
    case MotivoM3u::vazia: return "vazia";
    case MotivoM3u::grandeDemais: return "grandeDemais";
  }
  // Reached only by a value outside the enumeration.
  return "naoBaixou";
}

// The base is initialised before the members, so textFor reads detalhe before it is moved away.
ErroDaListaM3u::ErroDaListaM3u(MotivoM3u motivo, std::string detalhe, std::exception_ptr causa)
    : core::Exception(textFor(motivo, detalhe)), motivo_(motivo), detalhe_(std::move(detalhe)), causa_(std::move(causa)) {}

std::string ErroDaListaM3u::toString() const { return message(); }

}  // namespace narvo::sources
