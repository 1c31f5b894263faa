#include "app/frame/regras_da_casca.hpp"

namespace narvo::frame {

const std::vector<ItemDaBarraLateral>& itensDaBarraLateral() {
  static const std::vector<ItemDaBarraLateral> itens = {
      {shell::SecaoDesktop::inicio, "home_outlined", "home_rounded", "Ctrl+1"},
      {shell::SecaoDesktop::aoVivo, "live_tv_outlined", "live_tv_rounded", "Ctrl+2"},
      {shell::SecaoDesktop::filmes, "movie_outlined", "movie_rounded", "Ctrl+3"},
      {shell::SecaoDesktop::series, "video_collection_outlined", "video_collection_rounded", "Ctrl+4"},
      {shell::SecaoDesktop::jogos, "sports_soccer_outlined", "sports_soccer_rounded", "Ctrl+5"},
      {shell::SecaoDesktop::minhaLista, "bookmark_border_rounded", "bookmark_rounded", "Ctrl+6"},
      {shell::SecaoDesktop::downloads, "download_outlined", "download_rounded", "Ctrl+7"},
      {shell::SecaoDesktop::configuracoes, "settings_outlined", "settings_rounded", "Ctrl+,"},
  };
  return itens;
}

const ItemDaBarraLateral& itemDaSecao(shell::SecaoDesktop secao) {
  for (const auto& item : itensDaBarraLateral())
    if (item.secao == secao) return item;
  return itensDaBarraLateral().front();
}

std::string withShortcutHint(const std::string& label, const std::string& keys) { return label + "   " + keys; }

std::string dicaDoItemRecolhido(const std::string& rotulo, const ItemDaBarraLateral& item) {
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
  const bool temEmail = email && !email->empty();
  if (nomeDaConta && !nomeDaConta->empty()) c.title = *nomeDaConta;
  else if (temEmail) c.title = *email;
  else c.title = "Narvo Player";
  if (temEmail) c.email = *email;
  return c;
}

}  // namespace narvo::frame
