#include "app/shell/mapa_de_atalhos_globais.hpp"

#include "app/shell/itens_da_barra_lateral.hpp"

namespace narvo::shell {

const std::vector<GlobalShortcut>& mapaDeAtalhosGlobais() {
  static const std::vector<GlobalShortcut> mapa = [] {
    std::vector<GlobalShortcut> m = {
        {'k', kCtrl, IntencaoBuscar{}},
        {'f', kCtrl, IntencaoBuscar{}},
        {teclas::kEsquerda, kAlt, IntencaoVoltar{}},
        {teclas::kNavegadorVoltar, kSemModificador, IntencaoVoltar{}},
        {teclas::kDireita, kAlt, IntencaoAvancar{}},
        {teclas::kNavegadorAvancar, kSemModificador, IntencaoAvancar{}},
        {teclas::kF5, kSemModificador, IntencaoRecarregar{}},
        {'r', kCtrl, IntencaoRecarregar{}},
        {'b', kCtrl, IntencaoAlternarLateral{}},
    };
    // Ctrl with each section's key, in section order.
    for (const auto& item : itensDaBarraLateral()) m.push_back({item.tecla, kCtrl, IntencaoIrParaSecao{item.secao}});
    m.push_back({teclas::kBarra, kCtrl, IntencaoAtalhos{}});
    m.push_back({teclas::kF1, kSemModificador, IntencaoAtalhos{}});
    return m;
  }();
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
