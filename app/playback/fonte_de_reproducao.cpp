/*
 * Turns the source kinds into their text names and holds the single refused answer, which carries
 * neither url nor path.
 */
#include "app/playback/fonte_de_reproducao.hpp"

#include <array>
#include <cstddef>

namespace narvo::playback {

namespace {

// Indexed by the enum's numeric value, so the order must match the declaration of TipoDeFonte.
constexpr std::array<std::string_view, 3> kTipoNames = {"rede", "arquivoLocal", "bloqueada"};

}  // namespace

std::string_view name(TipoDeFonte value) { return kTipoNames[static_cast<std::size_t>(value)]; }
std::string toString(TipoDeFonte value) { return "TipoDeFonte." + std::string(name(value)); }

const FonteDeReproducao& FonteDeReproducao::bloqueada() {
  static const FonteDeReproducao refused{TipoDeFonte::bloqueada, std::nullopt, std::nullopt};
  return refused;
}

}  // namespace narvo::playback
