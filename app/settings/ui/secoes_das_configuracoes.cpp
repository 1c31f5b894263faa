#include "app/settings/ui/secoes_das_configuracoes.hpp"

#include "app/l10n/app_localizations.hpp"
#include "app/settings/ui/lists_section.hpp"
#include "app/settings/ui/parental_control_section.hpp"
#include "app/settings/ui/secoes_das_abas.hpp"
#include "app/settings/ui/settings_page.hpp"

namespace narvo::settings {

namespace {

// One builder per tab, by the tab's position in AbaDeConfiguracoes. An empty entry gets the empty
// titled page. Each section adds its own line (and its header above).
constexpr std::array<ConstrutorDeSecao, 10> kSecoes = {
    construirAccountSection,  // conta
    construirListsSection,  // listas
    construirPlaybackSection,  // reproducao
    construirAppearanceSection,  // aparencia
    construirLanguageSection,  // idioma
    construirDownloadsSection,  // downloads
    construirParentalControlSection,  // controleParental
    construirGuideSection,  // guia
    construirComputerSection,  // computador
    construirAboutSection,  // sobre
};

std::string_view nomeDaAba(AbaDeConfiguracoes aba) {
  switch (aba) {
    case AbaDeConfiguracoes::conta: return "conta";
    case AbaDeConfiguracoes::listas: return "listas";
    case AbaDeConfiguracoes::reproducao: return "reproducao";
    case AbaDeConfiguracoes::aparencia: return "aparencia";
    case AbaDeConfiguracoes::idioma: return "idioma";
    case AbaDeConfiguracoes::downloads: return "downloads";
    case AbaDeConfiguracoes::controleParental: return "controleParental";
    case AbaDeConfiguracoes::guia: return "guia";
    case AbaDeConfiguracoes::computador: return "computador";
    case AbaDeConfiguracoes::sobre: return "sobre";
  }
  return "";
}

template <class F>
std::string texto(F membro, const char* reserva) {
  auto textos = l10n::currentLocalizations();
  if (!textos) textos = l10n::lookupAppLocalizations(l10n::AppLocale("en"));
  return textos ? ((*textos).*membro)() : std::string(reserva);
}

}  // namespace

std::string legendaDaAba(AbaDeConfiguracoes aba) {
  using M = l10n::GeneratedMessages;
  switch (aba) {
    case AbaDeConfiguracoes::conta: return texto(&M::settingsTabAccount, "Account");
    case AbaDeConfiguracoes::listas: return texto(&M::settingsTabLists, "Lists");
    case AbaDeConfiguracoes::reproducao: return texto(&M::settingsTabPlayback, "Playback");
    case AbaDeConfiguracoes::aparencia: return texto(&M::appearanceTitle, "Appearance");
    case AbaDeConfiguracoes::idioma: return texto(&M::settingsTabLanguage, "Language");
    case AbaDeConfiguracoes::downloads: return texto(&M::downloadsTitle, "Downloads");
    case AbaDeConfiguracoes::controleParental: return texto(&M::parentalControlTitle, "Parental Control");
    case AbaDeConfiguracoes::guia: return texto(&M::programGuideTitle, "Program Guide");
    case AbaDeConfiguracoes::computador: return texto(&M::thisComputer, "This computer");
    case AbaDeConfiguracoes::sobre: return texto(&M::aboutTitle, "About");
  }
  return {};
}

std::string iconeDaAba(AbaDeConfiguracoes aba) {
  switch (aba) {
    case AbaDeConfiguracoes::conta: return "account_circle";
    case AbaDeConfiguracoes::listas: return "playlist_play";
    case AbaDeConfiguracoes::reproducao: return "play_circle_outline";
    case AbaDeConfiguracoes::aparencia: return "palette";
    case AbaDeConfiguracoes::idioma: return "language";
    case AbaDeConfiguracoes::downloads: return "offline_pin";
    case AbaDeConfiguracoes::controleParental: return "security";
    case AbaDeConfiguracoes::guia: return "event_note";
    case AbaDeConfiguracoes::computador: return "desktop_windows";
    case AbaDeConfiguracoes::sobre: return "info_outline";
  }
  return {};
}

std::string nomeDaSecao(AbaDeConfiguracoes aba) { return "secao_" + std::string(nomeDaAba(aba)); }

std::unique_ptr<Gtk::Widget> paginaVaziaDaAba(AbaDeConfiguracoes aba) {
  auto pagina = std::make_unique<SettingsPage>(legendaDaAba(aba));
  pagina->set_name(nomeDaSecao(aba));
  return pagina;
}

std::unique_ptr<Gtk::Widget> construirSecaoDaAba(AbaDeConfiguracoes aba, Gtk::Widget& contexto) {
  const auto indice = static_cast<std::size_t>(aba);
  if (indice < kSecoes.size() && kSecoes[indice]) return kSecoes[indice](contexto);
  return paginaVaziaDaAba(aba);
}

}  // namespace narvo::settings
