/*
 * Checks the mapping from a key code and its modifiers to a shell-wide intent such as search,
 * back, reload or going to a section. The first two tests cover the table's size and the lookup,
 * including presses that must give nothing. The last one compares this table with the window's
 * own, so that a single press can't trigger both.
 */
#include "app/shell/mapa_de_atalhos_globais.hpp"

#include <gtest/gtest.h>

using namespace narvo::shell;

namespace {

TEST(MapaDeAtalhosGlobais, HasTheNineteenBindings) { EXPECT_EQ(mapaDeAtalhosGlobais().size(), 19u); }

TEST(MapaDeAtalhosGlobais, MapsKeysWithExactlyTheirModifiers) {
  using enum SecaoDesktop;
  using namespace teclas;
  // The nineteen bindings give twenty-one accepted rows: the capital K of Caps Lock and the slash
  // typed with Shift are variants. A capital letter alone does not count as Shift, so 'K' with
  // Ctrl is accepted, while either case with Ctrl and Shift is refused.
  struct Caso {
    std::uint32_t tecla;
    unsigned mods;
    std::optional<GlobalIntent> esperado;
    const char* nome;
  } casos[] = {
      {'k', kCtrl, IntencaoBuscar{}, "Ctrl+K"},
      {'f', kCtrl, IntencaoBuscar{}, "Ctrl+F"},
      {'K', kCtrl, IntencaoBuscar{}, "Ctrl+K with Caps Lock"},
      {'K', kCtrl | kShift, std::nullopt, "Ctrl+Shift+K"},
      {'k', kCtrl | kShift, std::nullopt, "Ctrl+Shift+K reported in lower case"},
      {'k', kAlt, std::nullopt, "Alt+K"},
      {'k', kSemModificador, std::nullopt, "K alone"},
      {kEsquerda, kAlt, IntencaoVoltar{}, "Alt+Left"},
      {kEsquerda, kAlt | kShift, std::nullopt, "Alt+Shift+Left"},
      {kEsquerda, kSemModificador, std::nullopt, "Left alone"},
      {kNavegadorVoltar, kSemModificador, IntencaoVoltar{}, "Browser Back"},
      {kDireita, kAlt, IntencaoAvancar{}, "Alt+Right"},
      {kNavegadorAvancar, kSemModificador, IntencaoAvancar{}, "Browser Forward"},
      {kF5, kSemModificador, IntencaoRecarregar{}, "F5"},
      {kF5, kCtrl, std::nullopt, "Ctrl+F5"},
      {'r', kCtrl, IntencaoRecarregar{}, "Ctrl+R"},
      {'b', kCtrl, IntencaoAlternarLateral{}, "Ctrl+B"},
      {'1', kCtrl, IntencaoIrParaSecao{inicio}, "Ctrl+1"},
      {'2', kCtrl, IntencaoIrParaSecao{aoVivo}, "Ctrl+2"},
      {'3', kCtrl, IntencaoIrParaSecao{filmes}, "Ctrl+3"},
      {'4', kCtrl, IntencaoIrParaSecao{series}, "Ctrl+4"},
      {'5', kCtrl, IntencaoIrParaSecao{jogos}, "Ctrl+5"},
      {'6', kCtrl, IntencaoIrParaSecao{minhaLista}, "Ctrl+6"},
      {'7', kCtrl, IntencaoIrParaSecao{downloads}, "Ctrl+7"},
      {'8', kCtrl, std::nullopt, "Ctrl+8"},
      {'1', kSemModificador, std::nullopt, "1 alone"},
      {'1', kCtrl | kAlt, std::nullopt, "Ctrl+Alt+1"},
      {kVirgula, kCtrl, IntencaoIrParaSecao{configuracoes}, "Ctrl+,"},
      {kBarra, kCtrl, IntencaoAtalhos{}, "Ctrl+/"},
      {kBarra, kCtrl | kShift, IntencaoAtalhos{}, "Ctrl+/ where the slash needs Shift"},
      {kBarra, kSemModificador, std::nullopt, "bare / is the shell's own handler"},
      {kF1, kSemModificador, IntencaoAtalhos{}, "F1"},
      {kF1, kShift, std::nullopt, "Shift+F1"},
      {kEscape, kSemModificador, std::nullopt, "Escape is the shell's own"},
      {kF11, kSemModificador, std::nullopt, "F11 belongs to the window"},
      {'=', kCtrl, std::nullopt, "Ctrl+= belongs to the window"},
      {'k', kCtrl | kMeta, std::nullopt, "Ctrl+Meta+K"},
  };
  for (const auto& c : casos) EXPECT_EQ(intencaoGlobalDaTecla(c.tecla, c.mods), c.esperado) << c.nome;
}

TEST(MapaDeAtalhosGlobais, NoKeyIsInBothMaps) {
  // Each table's entries go through the other's lookup instead of being compared directly, because
  // a lookup can accept more than its table lists, such as an extra Shift. For the same reason the
  // check runs in both directions.
  for (const auto& global : mapaDeAtalhosGlobais())
    EXPECT_FALSE(intencaoDaTecla(global.key, global.modifiers).has_value()) << global.key;
  for (const auto& janela : mapaDeAtalhosDaJanela())
    EXPECT_FALSE(intencaoGlobalDaTecla(janela.key, janela.modifiers).has_value()) << janela.key;
}

}  // namespace
