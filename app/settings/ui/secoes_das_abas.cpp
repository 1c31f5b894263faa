/*
 * Builds each settings tab from the scope of the widget it is given. A builder looks up the
 * objects its section needs and passes them to the constructor, then returns the finished page to
 * the caller, who owns it. Lookups may come back null, and the null is passed on: the section
 * decides what to leave out. The builders keep no state, so two calls give two independent pages.
 */
#include "app/settings/ui/secoes_das_abas.hpp"

#include "app/account/auth_provider.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/core/settings/settings_provider.hpp"
#include "app/core/update/atualizacao_do_app.hpp"
#include "app/settings/ui/about_section.hpp"
#include "app/settings/ui/account_section.hpp"
#include "app/settings/ui/appearance_section.hpp"
#include "app/settings/ui/computer_section.hpp"
#include "app/settings/ui/downloads_section.hpp"
#include "app/settings/ui/guide_section.hpp"
#include "app/settings/ui/language_section.hpp"
#include "app/settings/ui/playback_section.hpp"
#include "app/shell/acoes_desktop.hpp"
#include "app/shell/janela_desktop.hpp"
#include "app/shell/preferencias_de_reproducao.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/sources/epg_service.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::settings {

std::unique_ptr<Gtk::Widget> construirAccountSection(Gtk::Widget& contexto) {
  auto& e = ui_kit::scopeOf(&contexto);
  return std::make_unique<AccountSection>(e.findOrNull<account::AuthProvider>(), e.findOrNull<shell::AcoesDesktop>());
}

std::unique_ptr<Gtk::Widget> construirAppearanceSection(Gtk::Widget& contexto) {
  auto& e = ui_kit::scopeOf(&contexto);
  return std::make_unique<AppearanceSection>(e.findOrNull<shell::PreferenciasDesktop>(),
                                             e.findOrNull<core::SettingsProvider>());
}

std::unique_ptr<Gtk::Widget> construirLanguageSection(Gtk::Widget& contexto) {
  // With no settings object in the scope the page still lists the languages, but choosing one
  // stores nothing.
  return std::make_unique<LanguageSection>(ui_kit::scopeOf(&contexto).findOrNull<core::SettingsProvider>());
}

std::unique_ptr<Gtk::Widget> construirPlaybackSection(Gtk::Widget& contexto) {
  auto& e = ui_kit::scopeOf(&contexto);
  return std::make_unique<PlaybackSection>(e.findOrNull<shell::PreferenciasDesktop>(),
                                           e.findOrNull<shell::PreferenciasDeReproducao>(),
                                           e.findOrNull<core::SettingsProvider>());
}

std::unique_ptr<Gtk::Widget> construirDownloadsSection(Gtk::Widget& contexto) {
  // No folder picker is passed, so the section gets the empty default from its declaration.
  return std::make_unique<DownloadsSection>(ui_kit::scopeOf(&contexto).findOrNull<shell::PreferenciasDesktop>());
}

std::unique_ptr<Gtk::Widget> construirGuideSection(Gtk::Widget& contexto) {
  auto& e = ui_kit::scopeOf(&contexto);
  return std::make_unique<GuideSection>(e.findOrNull<sources::EpgService>(),
                                        e.findOrNull<catalogue::XtreamProvider>());
}

std::unique_ptr<Gtk::Widget> construirComputerSection(Gtk::Widget& contexto) {
  auto& e = ui_kit::scopeOf(&contexto);
  // The window is passed as a plain pointer, unlike the other two: the section takes no share in
  // its ownership, so the window has to outlive the page.
  return std::make_unique<ComputerSection>(e.findOrNull<shell::PreferenciasDesktop>(),
                                           e.findOrNull<shell::AcoesDesktop>(),
                                           e.findOrNull<shell::JanelaDesktop>().get());
}

std::unique_ptr<Gtk::Widget> construirAboutSection(Gtk::Widget& contexto) {
  auto& e = ui_kit::scopeOf(&contexto);
  return std::make_unique<AboutSection>(e.findOrNull<core::AtualizacaoDoApp>(), e.findOrNull<shell::AcoesDesktop>());
}

}  // namespace narvo::settings
