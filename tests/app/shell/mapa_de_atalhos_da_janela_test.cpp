/*
 * Checks the mapping from a key code and its modifiers to a window intent: full screen or a zoom
 * change. One test fixes the size of the table, and the other sends a list of key presses through
 * the lookup, where nullopt means that the window leaves the press alone.
 */
#include "app/shell/mapa_de_atalhos_da_janela.hpp"

#include <gtest/gtest.h>

using namespace narvo::shell;

namespace {

TEST(MapaDeAtalhosDaJanela, HasTheNineBindings) { EXPECT_EQ(mapaDeAtalhosDaJanela().size(), 9u); }

TEST(MapaDeAtalhosDaJanela, MapsKeysWithExactlyTheirModifiers) {
  using enum WindowIntent;
  using namespace teclas;
  // The eleven accepted rows use nine different keys, since = and + each appear with and without
  // Shift. That tolerance ends there: minus with Shift is refused, as is any accepted key with Alt
  // or Meta added.
  struct Caso {
    std::uint32_t tecla;
    unsigned mods;
    std::optional<WindowIntent> esperado;
    const char* nome;
  } casos[] = {
      {kF11, kSemModificador, telaCheia, "F11"},
      {kIgual, kCtrl, aumentarZoom, "Ctrl+="},
      {kMais, kCtrl, aumentarZoom, "Ctrl++ on a layout with a plus key"},
      {kMais, kCtrl | kShift, aumentarZoom, "Ctrl+Shift+= (arrives as plus with Shift)"},
      {kIgual, kCtrl | kShift, aumentarZoom, "Ctrl+Shift+= as the equals key"},
      {kNumpadMais, kCtrl, aumentarZoom, "Ctrl+numpad +"},
      {kMenos, kCtrl, diminuirZoom, "Ctrl+-"},
      {kNumpadMenos, kCtrl, diminuirZoom, "Ctrl+numpad -"},
      {kZero, kCtrl, zoomPadrao, "Ctrl+0"},
      {kNumpadZero, kCtrl, zoomPadrao, "Ctrl+numpad 0"},
      {kNumpadInsert, kCtrl, zoomPadrao, "Ctrl+numpad 0 with Num Lock off"},
      {0x05f, kCtrl | kShift, std::nullopt, "Ctrl+Shift+- (underscore)"},
      {kMenos, kCtrl | kShift, std::nullopt, "Ctrl+Shift+- as the minus key"},
      {kF11, kCtrl, std::nullopt, "Ctrl+F11"},
      {kF11, kAlt, std::nullopt, "Alt+F11"},
      {kIgual, kSemModificador, std::nullopt, "= alone"},
      {kIgual, kCtrl | kAlt, std::nullopt, "Ctrl+Alt+="},
      {kZero, kCtrl | kMeta, std::nullopt, "Ctrl+Meta+0"},
      {kMais, kCtrl | kShift | kAlt, std::nullopt, "Ctrl+Shift+Alt++"},
      {0x06b, kCtrl, std::nullopt, "Ctrl+K belongs to the shell"},
  };
  for (const auto& c : casos) EXPECT_EQ(intencaoDaTecla(c.tecla, c.mods), c.esperado) << c.nome;
}

}  // namespace
