#include "app/shell/tabela_de_atalhos.hpp"

#include "app/shell/itens_da_barra_lateral.hpp"

namespace narvo::shell {

namespace {
// Caps whose text is not the key's own name.
constexpr const char* kMenos = "\u2212";  // minus sign
constexpr const char* kEsquerda = "\u2190";
constexpr const char* kCima = "\u2191";
constexpr const char* kDireita = "\u2192";
constexpr const char* kBaixo = "\u2193";

using Alternativas = std::vector<CombinacaoDeTeclas>;
}  // namespace

std::vector<GrupoDeAtalhos> gruposDeAtalhos(const l10n::AppLocalizations& t) {
  const std::string telaCheia = t.fullScreenMenuItem();
  const std::string volume = t.shortcutVolumeUpDown();
  const std::string mudo = t.shortcutMute();

  GrupoDeAtalhos geral{t.shortcutGroupGeneral(),
                       {
                           {t.shortcutSearch(), Alternativas{{"Ctrl", "K"}, {"Ctrl", "F"}, {"/"}}},
                           {t.shortcutGoBack(), Alternativas{{"Alt", kEsquerda}, {"Esc"}}},
                           {t.shortcutGoForward(), Alternativas{{"Alt", kDireita}}},
                           {t.shortcutRefreshContent(), Alternativas{{"F5"}, {"Ctrl", "R"}}},
                           {t.shortcutToggleMenu(), Alternativas{{"Ctrl", "B"}}},
                           {telaCheia, Alternativas{{"F11"}}},
                           {t.shortcutZoom(), Alternativas{{"Ctrl", "+"}, {"Ctrl", kMenos}, {"Ctrl", "0"}}},
                           {t.shortcutShowHelp(), Alternativas{{"Ctrl", "/"}, {"F1"}}},
                       }};

  GrupoDeAtalhos secoes{t.shortcutGroupSections(), {}};
  for (const auto& item : itensDaBarraLateral()) {
    const std::string_view dica = item.dica;
    const auto mais = dica.find('+');
    secoes.linhas.push_back({rotuloDaSecao(t, item.secao),
                             Alternativas{{std::string(dica.substr(0, mais)), std::string(dica.substr(mais + 1))}}});
  }

  GrupoDeAtalhos player{t.shortcutGroupPlayer(),
                        {
                            {t.shortcutPlayPause(), Alternativas{{t.keySpaceLabel()}, {"K"}}},
                            {t.shortcutSkipBackForward(), Alternativas{{kEsquerda}, {kDireita}}},
                            {t.shortcutLongerSkip(), Alternativas{{"Shift", kDireita}}},
                            {volume, Alternativas{{kCima}, {kBaixo}}},
                            {mudo, Alternativas{{"M"}}},
                            {telaCheia, Alternativas{{"F"}}},
                            {t.shortcutNextPreviousEpisode(), Alternativas{{"N"}, {"P"}}},
                            {t.shortcutSubtitles(), Alternativas{{"C"}}},
                            {t.shortcutAudioTrack(), Alternativas{{"A"}}},
                            {t.shortcutPlaybackSpeed(), Alternativas{{"["}, {"]"}}},
                            {t.shortcutJumpToPercent(), Alternativas{{"0", "9"}}},
                            {t.shortcutPlaybackStatistics(), Alternativas{{"I"}}},
                            {t.shortcutLeaveFullScreen(), Alternativas{{"Esc"}}},
                        }};

  GrupoDeAtalhos aoVivoCheio{t.shortcutGroupLiveTv(),
                             {
                                 {t.shortcutNextPreviousChannel(), Alternativas{{"PgUp"}, {"PgDn"}}},
                                 {t.shortcutTypeChannelNumber(), Alternativas{{"0", "9"}}},
                                 {t.shortcutShowChannelList(), Alternativas{{"L"}}},
                                 {volume, Alternativas{{kEsquerda}, {kDireita}}},
                                 {mudo, Alternativas{{"M"}}},
                                 {telaCheia, Alternativas{{"F"}}},
                             }};

  return {std::move(geral), std::move(secoes), std::move(player), std::move(aoVivoCheio)};
}

GrupoDoMouse grupoDoMouse(const l10n::AppLocalizations& t) {
  return {t.shortcutGroupMouse(),
          {t.mouseClickOpenHint(), t.mouseRightClickHint(), t.mouseDoubleClickFullScreenHint(),
           t.mouseWheelVolumeHint(), t.mouseSideButtonsHint()}};
}

bool isSingleDigitKey(std::string_view tecla) { return tecla.size() == 1 && tecla[0] >= '0' && tecla[0] <= '9'; }

std::string_view separadorDaCombinacao(const CombinacaoDeTeclas& c) {
  if (c.size() == 2 && isSingleDigitKey(c[0]) && isSingleDigitKey(c[1])) return "\u2013";
  return "+";
}

std::string textoDaCombinacao(const CombinacaoDeTeclas& c) {
  std::string texto;
  const std::string_view separador = separadorDaCombinacao(c);
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (i) texto += separador;
    texto += c[i];
  }
  return texto;
}

}  // namespace narvo::shell
