/*
 * Holds the shell's small decisions as plain functions of their arguments: width thresholds, key
 * and mouse button tests, tooltip text and the account menu's header. Only aplicarBotoesDoMouse
 * acts on anything, moving the navigation it is given.
 */
#include "app/frame/regras_da_casca.hpp"

namespace narvo::frame {

std::string withShortcutHint(const std::string& label, const std::string& keys) { return label + "   " + keys; }

std::string dicaDoItemRecolhido(const std::string& rotulo, const shell::ItemDaBarraLateral& item) {
  return withShortcutHint(rotulo, item.dica);
}

bool lateralExpandida(bool preferenciaAberta, double larguraLogica) {
  return preferenciaAberta && larguraLogica >= kLarguraDaLateralAberta;
}

bool botaoDaLateralHabilitado(double larguraLogica) { return larguraLogica >= kLarguraDaLateralAberta; }

bool botaoDaContaLargo(double larguraLogica) { return larguraLogica >= kLarguraDaContaLarga; }

bool barraAbreABusca(const std::string& caractere, bool focoEmTexto, bool controleApertado) {
  return caractere == "/" && !focoEmTexto && !controleApertado;
}

// The button number cannot serve as the flag: 9 is binary 1001 and would match kBotaoDeVoltar
// (0x08), so it is turned into 0x10. Other buttons give 0, for which aplicarBotoesDoMouse does
// nothing.
unsigned flagsDoBotaoDoMouse(unsigned botaoGdk) {
  if (botaoGdk == 8) return kBotaoDeVoltar;
  if (botaoGdk == 9) return kBotaoDeAvancar;
  return 0;
}

void aplicarBotoesDoMouse(shell::NavegacaoDesktop& navegacao, unsigned flags) {
  if (flags & kBotaoDeVoltar) navegacao.voltar();
  if (flags & kBotaoDeAvancar) navegacao.avancar();
}

AccountMenuHeader cabecalhoDoMenuDaConta(const std::optional<std::string>& nomeDaConta,
                                              const std::optional<std::string>& email) {
  AccountMenuHeader c;
  // An empty string counts as unknown, for the address as for the name.
  const bool temEmail = email && !email->empty();
  if (nomeDaConta && !nomeDaConta->empty()) c.title = *nomeDaConta;
  else if (temEmail) c.title = *email;
  else c.title = "Narvo Player";
  if (temEmail) c.email = *email;
  return c;
}

}  // namespace narvo::frame
