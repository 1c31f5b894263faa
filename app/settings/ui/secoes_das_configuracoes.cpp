/*
 * Answers the questions the settings screen asks about a tab: its caption, its icon, the name of
 * its section's widget, and the section itself. Each answer is read from one constant table, which
 * linha indexes by the tab's enum value. Captions are looked up again on every call, while keys
 * and icons are fixed text. construirSecaoDaAba runs the row's builder with the caller's context
 * widget and falls back to paginaVaziaDaAba when the row has none.
 */
#include "app/settings/ui/secoes_das_configuracoes.hpp"

#include <string_view>

#include "app/l10n/localized_text.hpp"
#include "app/settings/ui/about_section.hpp"
#include "app/settings/ui/account_section.hpp"
#include "app/settings/ui/appearance_section.hpp"
#include "app/settings/ui/computer_section.hpp"
#include "app/settings/ui/downloads_section.hpp"
#include "app/settings/ui/guide_section.hpp"
#include "app/settings/ui/language_section.hpp"
#include "app/settings/ui/lists_section.hpp"
#include "app/settings/ui/parental_control_section.hpp"
#include "app/settings/ui/playback_section.hpp"
#include "app/settings/ui/settings_page.hpp"
#include "app/shell/enum_count.hpp"

namespace narvo::settings {

namespace {

using M = l10n::GeneratedMessages;

struct LinhaDaAba {
  // Read only by the order check below the table; lookups go by row position and never compare
  // this field.
  AbaDeConfiguracoes aba;
  std::string_view chave;  // "conta": its section is the widget "secao_conta"
  // A pointer to the message member, not its text, so the constant table needs no message set at
  // compile time.
  l10n::MessageMember legenda;  // the tab's caption and its section's page title
  std::string_view legendaEmbutida;  // while no message set is installed
  const char* icone;  // Material icon name
  ConstrutorDeSecao construir;  // null: the empty titled page
};

// One row per tab, in AbaDeConfiguracoes' order (the sidebar's order).
constexpr std::array kAbas = {
    LinhaDaAba{AbaDeConfiguracoes::conta, "conta", &M::settingsTabAccount, "Account", "account_circle",
               buildAccountSection},
    LinhaDaAba{AbaDeConfiguracoes::listas, "listas", &M::settingsTabLists, "Lists", "playlist_play",
               buildListsSection},
    LinhaDaAba{AbaDeConfiguracoes::reproducao, "reproducao", &M::settingsTabPlayback, "Playback",
               "play_circle_outline", buildPlaybackSection},
    LinhaDaAba{AbaDeConfiguracoes::aparencia, "aparencia", &M::appearanceTitle, "Appearance", "palette",
               buildAppearanceSection},
    LinhaDaAba{AbaDeConfiguracoes::idioma, "idioma", &M::settingsTabLanguage, "Language", "language",
               buildLanguageSection},
    LinhaDaAba{AbaDeConfiguracoes::downloads, "downloads", &M::downloadsTitle, "Downloads", "offline_pin",
               buildDownloadsSection},
    LinhaDaAba{AbaDeConfiguracoes::controleParental, "controleParental", &M::parentalControlTitle,
               "Parental Control", "security", buildParentalControlSection},
    LinhaDaAba{AbaDeConfiguracoes::guia, "guia", &M::programGuideTitle, "Program Guide", "event_note",
               buildGuideSection},
    LinhaDaAba{AbaDeConfiguracoes::computador, "computador", &M::thisComputer, "This computer", "desktop_windows",
               buildComputerSection},
    LinhaDaAba{AbaDeConfiguracoes::sobre, "sobre", &M::aboutTitle, "About", "info_outline", buildAboutSection},
};
// linha uses the enum value as an index, so a swapped or absent row would hand one tab another's
// caption and builder.
static_assert(shell::listsEveryValueInOrder<AbaDeConfiguracoes>(kAbas, &LinhaDaAba::aba),
              "one row per AbaDeConfiguracoes value, in the enum's order");

// There is no range check: the value must be a declared enumerator.
const LinhaDaAba& linha(AbaDeConfiguracoes aba) { return kAbas[static_cast<std::size_t>(aba)]; }

}  // namespace

std::string legendaDaAba(AbaDeConfiguracoes aba) {
  return l10n::localizedOr(linha(aba).legenda, linha(aba).legendaEmbutida);
}

std::string iconeDaAba(AbaDeConfiguracoes aba) { return linha(aba).icone; }

// For idioma the key "idioma" gives "secao_idioma". The string_view is made a std::string first so
// that it can be joined to the prefix.
std::string nomeDaSecao(AbaDeConfiguracoes aba) { return "secao_" + std::string(linha(aba).chave); }

std::unique_ptr<Gtk::Widget> paginaVaziaDaAba(AbaDeConfiguracoes aba) {
  auto pagina = std::make_unique<SettingsPage>(legendaDaAba(aba));
  // Only the empty page is named here; construirSecaoDaAba returns a built section just as its
  // builder made it.
  pagina->set_name(nomeDaSecao(aba));
  return pagina;
}

std::unique_ptr<Gtk::Widget> construirSecaoDaAba(AbaDeConfiguracoes aba, Gtk::Widget& contexto) {
  const auto& l = linha(aba);
  return l.construir ? l.construir(contexto) : paginaVaziaDaAba(aba);
}

}  // namespace narvo::settings
