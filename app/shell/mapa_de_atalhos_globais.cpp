#include "app/shell/mapa_de_atalhos_globais.hpp"

namespace narvo::shell {

const std::vector<GlobalShortcut>& mapaDeAtalhosGlobais() {
  using enum SecaoDesktop;
  static const std::vector<GlobalShortcut> mapa = {
      {'k', kCtrl, IntencaoBuscar{}},
      {'f', kCtrl, IntencaoBuscar{}},
      {teclas::kEsquerda, kAlt, IntencaoVoltar{}},
      {teclas::kNavegadorVoltar, kSemModificador, IntencaoVoltar{}},
      {teclas::kDireita, kAlt, IntencaoAvancar{}},
      {teclas::kNavegadorAvancar, kSemModificador, IntencaoAvancar{}},
      {teclas::kF5, kSemModificador, IntencaoRecarregar{}},
      {'r', kCtrl, IntencaoRecarregar{}},
      {'b', kCtrl, IntencaoAlternarLateral{}},
      {'1', kCtrl, IntencaoIrParaSecao{inicio}},
      {'2', kCtrl, IntencaoIrParaSecao{aoVivo}},
      {'3', kCtrl, IntencaoIrParaSecao{filmes}},
      {'4', kCtrl, IntencaoIrParaSecao{series}},
      {'5', kCtrl, IntencaoIrParaSecao{jogos}},
      {'6', kCtrl, IntencaoIrParaSecao{minhaLista}},
      {'7', kCtrl, IntencaoIrParaSecao{downloads}},
      {teclas::kVirgula, kCtrl, IntencaoIrParaSecao{configuracoes}},
      {teclas::kBarra, kCtrl, IntencaoAtalhos{}},
      {teclas::kF1, kSemModificador, IntencaoAtalhos{}},
  };
  return mapa;
}

std::optional<GlobalIntent> intencaoGlobalDaTecla(std::uint32_t tecla, unsigned modificadores) {
  const unsigned mods = modificadores & (kCtrl | kShift | kAlt | kMeta);
  // Caps Lock reports upper case without Shift; with Shift, the upper case is Ctrl+Shift+K.
  if (tecla >= 'A' && tecla <= 'Z' && !(mods & kShift)) tecla += 'a' - 'A';
  // Shift with a key that gives "/": the Shift belongs to producing the character.
  const bool barraComShift = tecla == teclas::kBarra && mods == (kCtrl | kShift);
  for (const auto& a : mapaDeAtalhosGlobais()) {
    if (a.key != tecla) continue;
    if (a.modifiers == mods || (barraComShift && a.modifiers == kCtrl)) return a.intent;
  }
  return std::nullopt;
}

}  // namespace narvo::shell
