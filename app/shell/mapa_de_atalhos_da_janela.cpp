/*
 * Finds the intent of a key press by scanning a fixed table, once the key and the modifier bits
 * are normalized so that an exact comparison is enough.
 */
#include "app/shell/mapa_de_atalhos_da_janela.hpp"

namespace narvo::shell {

const std::vector<KeyShortcut>& mapaDeAtalhosDaJanela() {
  using enum WindowIntent;
  static const std::vector<KeyShortcut> mapa = {
      {teclas::kF11, kSemModificador, telaCheia},
      {teclas::kIgual, kCtrl, aumentarZoom},
      {teclas::kMais, kCtrl, aumentarZoom},
      {teclas::kNumpadMais, kCtrl, aumentarZoom},
      {teclas::kIgual, kCtrl | kShift, aumentarZoom},
      {teclas::kMenos, kCtrl, diminuirZoom},
      {teclas::kNumpadMenos, kCtrl, diminuirZoom},
      {teclas::kZero, kCtrl, zoomPadrao},
      {teclas::kNumpadZero, kCtrl, zoomPadrao},
  };
  return mapa;
}

std::optional<WindowIntent> intencaoDaTecla(std::uint32_t tecla, unsigned modificadores) {
  // Without this, Ctrl with numpad 0 would find no row while Num Lock is off.
  if (tecla == teclas::kNumpadInsert) tecla = teclas::kNumpadZero;
  const unsigned mods = modificadores & (kCtrl | kShift | kAlt | kMeta);
  // Shift with a key that gives "+": the Shift belongs to producing the character.
  const bool maisComShift = tecla == teclas::kMais && mods == (kCtrl | kShift);
  for (const auto& a : mapaDeAtalhosDaJanela()) {
    if (a.key != tecla) continue;
    // Ctrl+Shift is 1 | 2 = 3: "+" still matches its Ctrl row (1) through maisComShift, "-" does
    // not.
    if (a.modifiers == mods || (maisComShift && a.modifiers == kCtrl)) return a.intent;
  }
  return std::nullopt;
}

}  // namespace narvo::shell
