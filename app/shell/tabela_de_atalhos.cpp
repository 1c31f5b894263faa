/*
 * Builds the contents of a keyboard and mouse help list. Labels come from the translations with a
 * Portuguese text as fallback, while most key names are fixed literals. The section group is
 * derived from the sidebar's own items, so it follows changes made there. The small functions at
 * the end turn a key combination into text. This code only describes shortcuts: changing a key
 * here does not change what that key does.
 */
#include "app/shell/tabela_de_atalhos.hpp"

#include "app/l10n/localized_text.hpp"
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
using M = l10n::GeneratedMessages;

// The message from t, or its built-in text when t is null.
auto textosDe(const l10n::AppLocalizations* t) {
  // The lambda keeps the bare pointer, so it must not outlive the localizations object; here it
  // stays inside the function that made it.
  return [t](l10n::MessageMember mensagem, std::string_view embutido) {
    return l10n::localizedOr(t, mensagem, embutido);
  };
}
}  // namespace

std::vector<GrupoDeAtalhos> gruposDeAtalhos(const l10n::AppLocalizations* t) {
  const auto tx = textosDe(t);
  // These three texts are built once because several groups use them, which keeps their wording
  // the same throughout.
  const std::string telaCheia = tx(&M::fullScreenMenuItem, "Tela cheia");
  const std::string volume = tx(&M::shortcutVolumeUpDown, "Aumentar ou diminuir o volume");
  const std::string mudo = tx(&M::shortcutMute, "Silenciar");

  // Each row is a label followed by alternatives, and each inner list is one combination. The
  // search row therefore reads as Ctrl with K, or Ctrl with F, or "/" alone.
  GrupoDeAtalhos geral{
      tx(&M::shortcutGroupGeneral, "Geral"),
      {
          {tx(&M::shortcutSearch, "Buscar"), Alternativas{{"Ctrl", "K"}, {"Ctrl", "F"}, {"/"}}},
          {tx(&M::shortcutGoBack, "Voltar"), Alternativas{{"Alt", kEsquerda}, {"Esc"}}},
          {tx(&M::shortcutGoForward, "Avançar"), Alternativas{{"Alt", kDireita}}},
          {tx(&M::shortcutRefreshContent, "Atualizar o conteúdo"), Alternativas{{"F5"}, {"Ctrl", "R"}}},
          {tx(&M::shortcutToggleMenu, "Recolher ou expandir o menu"), Alternativas{{"Ctrl", "B"}}},
          {telaCheia, Alternativas{{"F11"}}},
          {tx(&M::shortcutZoom, "Aumentar, diminuir e restaurar o zoom"),
           Alternativas{{"Ctrl", "+"}, {"Ctrl", kMenos}, {"Ctrl", "0"}}},
          {tx(&M::shortcutShowHelp, "Mostrar esta lista"), Alternativas{{"Ctrl", "/"}, {"F1"}}},
      }};

  // Starts without rows; the loop below adds one per sidebar item, in the sidebar's order.
  GrupoDeAtalhos secoes{tx(&M::shortcutGroupSections, "Ir para uma seção"), {}};
  for (const auto& item : itensDaBarraLateral()) {
    const std::string_view dica = item.dica;
    // Splits the hint at its first plus sign, so "Ctrl+1" becomes "Ctrl" and "1". A hint must
    // contain a plus sign, and a third key would stay joined to the second.
    const auto mais = dica.find('+');
    secoes.linhas.push_back({rotuloDaSecao(t, item.secao),
                             Alternativas{{std::string(dica.substr(0, mais)), std::string(dica.substr(mais + 1))}}});
  }

  // Two digits in one inner list, as in the percent row, stand for a range and not for keys
  // pressed together; separadorDaCombinacao relies on this.
  GrupoDeAtalhos player{
      tx(&M::shortcutGroupPlayer, "Player de filmes e séries"),
      {
          {tx(&M::shortcutPlayPause, "Reproduzir ou pausar"), Alternativas{{tx(&M::keySpaceLabel, "Espaço")}, {"K"}}},
          {tx(&M::shortcutSkipBackForward, "Voltar ou avançar no tempo"), Alternativas{{kEsquerda}, {kDireita}}},
          {tx(&M::shortcutLongerSkip, "Pulo longo"), Alternativas{{"Shift", kDireita}}},
          {volume, Alternativas{{kCima}, {kBaixo}}},
          {mudo, Alternativas{{"M"}}},
          {telaCheia, Alternativas{{"F"}}},
          {tx(&M::shortcutNextPreviousEpisode, "Próximo ou episódio anterior"), Alternativas{{"N"}, {"P"}}},
          {tx(&M::shortcutSubtitles, "Trocar a legenda"), Alternativas{{"C"}}},
          {tx(&M::shortcutAudioTrack, "Trocar a faixa de áudio"), Alternativas{{"A"}}},
          {tx(&M::shortcutPlaybackSpeed, "Reduzir ou aumentar a velocidade"), Alternativas{{"["}, {"]"}}},
          {tx(&M::shortcutJumpToPercent, "Ir de 0% a 90% do vídeo"), Alternativas{{"0", "9"}}},
          {tx(&M::shortcutPlaybackStatistics, "Estatísticas da reprodução"), Alternativas{{"I"}}},
          {tx(&M::shortcutLeaveFullScreen, "Sair da tela cheia ou fechar o player"), Alternativas{{"Esc"}}},
      }};

  // Here left and right stand for the volume, whereas in the player group they skip through time
  // and up and down stand for the volume.
  GrupoDeAtalhos aoVivoCheio{
      tx(&M::shortcutGroupLiveTv, "TV ao vivo"),
      {
          {tx(&M::shortcutNextPreviousChannel, "Próximo ou canal anterior"), Alternativas{{"PgUp"}, {"PgDn"}}},
          {tx(&M::shortcutTypeChannelNumber, "Digitar o número do canal"), Alternativas{{"0", "9"}}},
          {tx(&M::shortcutShowChannelList, "Mostrar a lista de canais"), Alternativas{{"L"}}},
          {volume, Alternativas{{kEsquerda}, {kDireita}}},
          {mudo, Alternativas{{"M"}}},
          {telaCheia, Alternativas{{"F"}}},
      }};

  return {std::move(geral), std::move(secoes), std::move(player), std::move(aoVivoCheio)};
}

GrupoDoMouse grupoDoMouse(const l10n::AppLocalizations* t) {
  const auto tx = textosDe(t);
  return {tx(&M::shortcutGroupMouse, "Mouse"),
          {tx(&M::mouseClickOpenHint, "Clicar em um item para abrir"),
           tx(&M::mouseRightClickHint, "Botão direito para mais opções"),
           tx(&M::mouseDoubleClickFullScreenHint, "Duplo clique no vídeo para tela cheia"),
           tx(&M::mouseWheelVolumeHint, "Roda sobre o vídeo muda o volume"),
           tx(&M::mouseSideButtonsHint, "Botões laterais do mouse voltam e avançam")}};
}

// The length test comes first, so an empty name is never indexed and longer names such as "F1" or
// "10" do not count as digits.
bool isSingleDigitKey(std::string_view tecla) { return tecla.size() == 1 && tecla[0] >= '0' && tecla[0] <= '9'; }

// {"0", "9"} gets an en dash and reads as a range, while {"Ctrl", "0"} keeps the plus sign because
// "Ctrl" is not a digit. Two digits pressed together therefore cannot be expressed in the table.
std::string_view separadorDaCombinacao(const CombinacaoDeTeclas& c) {
  if (c.size() == 2 && isSingleDigitKey(c[0]) && isSingleDigitKey(c[1])) return "\u2013";
  return "+";
}

// One separator is chosen for the whole combination and put before every key but the first:
// {"Ctrl", "K"} gives "Ctrl+K", a single key stands alone, and an empty combination gives an empty
// text.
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
