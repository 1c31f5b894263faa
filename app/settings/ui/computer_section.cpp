/*
 * Builds the computer tab from the preferences, the app actions and the window, each of which may
 * be null. Whether the app starts with the system is not known at construction, so the tab is
 * first drawn without that row and a detached task rebuilds it once the answer arrives. That
 * answer lives in two members which only the autostart coroutines write, and each of them calls
 * rebuild itself. Both take a lifetime token before they suspend and test it before they touch a
 * member again.
 */
#include "app/settings/ui/computer_section.hpp"

#include "app/core/platform/standard_folders.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/library/download_storage.hpp"
#include "app/settings/regras_das_secoes.hpp"
#include "app/settings/ui/partes_das_abas.hpp"
#include "app/settings/ui/settings_group.hpp"
#include "app/settings/ui/settings_row.hpp"
#include "app/shell/acoes_desktop.hpp"
#include "app/shell/janela_desktop.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/ui_kit/images/decoded_image_cache.hpp"
#include "app/ui_kit/images/image_cache_manager.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::settings {

using M = l10n::GeneratedMessages;

ComputerSection::ComputerSection(std::shared_ptr<shell::PreferenciasDesktop> desktop,
                                 std::shared_ptr<shell::AcoesDesktop> acoes, shell::JanelaDesktop* janela)
    : RebuildableSection(AbaDeConfiguracoes::computador,
                         l10n::localizedOr(&M::desktopSectionSubtitle, "Como o app se comporta neste computador.")),
      desktop_(std::move(desktop)),
      acoes_(std::move(acoes)),
      janela_(janela) {
  // Only the preferences are listened to; the actions and the window supply no value that a row
  // displays.
  listenTo(desktop_.get());
  rebuild();
  // Started after the first rebuild, so the tab does not wait for the answer. The task belongs to
  // nobody once detached, which is why it guards itself with the lifetime token.
  core::detach(loadAutostartState(), "ComputerSection.loadAutostartState");
}

core::Task<void> ComputerSection::loadAutostartState() {
  if (!desktop_) co_return;
  // Taken before the first suspension, while the section surely exists. The token lives in the
  // coroutine's frame, so it can still be tested if the section is destroyed during the wait.
  core::LifetimeToken vivo = lifetime();
  const bool existe = co_await lerInicioAutomatico(desktop_, vivo);
  if (!vivo) co_return;
  // Set only once an answer has come back. Without preferences, or if lerInicioAutomatico throws,
  // it stays false and the row never appears.
  autostartSupported_ = true;
  autostartEnabled_ = existe;
  rebuild();
}

// Stores the new state only when the change is confirmed. Turning it on from off with feito false
// leaves autostartEnabled_ false, and rebuild draws the switch from that member.
core::Task<void> ComputerSection::toggleAutostart(bool ligar) {
  if (!desktop_) co_return;
  core::LifetimeToken vivo = lifetime();
  const bool feito = co_await alternarInicioAutomatico(desktop_, ligar, vivo);
  if (!vivo) co_return;
  if (feito) {
    autostartEnabled_ = ligar;
    rebuild();
  } else {
    ui_kit::mostrarAviso(l10n::localizedOr(&M::actionFailed, "Não foi possível fazer isso."), {.error = true});
    rebuild();  // the switch glides back to the state that stands
  }
}

// Empties the decoded images in memory first, then the image cache manager. It uses no member of
// the section after the wait, so it takes no lifetime token, and the notice appears even if
// emptyCache throws.
core::Task<void> ComputerSection::clearCache() {
  ui_kit::DecodedImageCache::shared().clear();
  try {
    // The local shared pointer keeps the manager alive while emptyCache is suspended.
    std::shared_ptr<ui_kit::ImageCacheManager> cache = ui_kit::ImageCacheManager::instance();
    co_await cache->emptyCache();
  } catch (...) {
    // Clearing is best effort; the posters come back either way.
  }
  ui_kit::mostrarAviso(l10n::localizedOr(&M::imageCacheCleared, "Cache limpo"), {.icon = "cleaning_services"});
}

void ComputerSection::build() {
  // In this method janela is the group of rows; the window itself is janela_.
  auto* janela = Gtk::make_managed<SettingsGroup>(l10n::localizedOr(&M::windowSectionTitle, "Janela"));
  if (autostartSupported_) {
    SettingsRowOptions o;
    o.title = l10n::localizedOr(&M::startWithSystem, "Iniciar com o sistema");
    o.subtitle = l10n::localizedOr(&M::startWithSystemHint, "Abre o app quando você entra no computador.");
    o.icon = "rocket_launch";
    o.trailing = interruptorDasAbas(
        "interruptor_iniciar", autostartEnabled_,
        [this](bool v) { core::detach(toggleAutostart(v), "ComputerSection.toggleAutostart"); }, o.title);
    // Reads autostartEnabled_ when tapped. The state is the section's own, so this handler
    // captures the section, unlike the next row's, which captures the preferences.
    o.onTap = [this] { core::detach(toggleAutostart(!autostartEnabled_), "ComputerSection.toggleAutostart"); };
    janela->addRow(linhaDasAbas("linha_iniciar", std::move(o)));
  }
  if (auto d = desktop_) {
    SettingsRowOptions o;
    o.title = l10n::localizedOr(&M::askBeforeClosing, "Perguntar antes de fechar");
    o.subtitle = l10n::localizedOr(&M::confirmExitHint, "Só quando houver downloads em andamento.");
    o.icon = "exit_to_app";
    o.trailing = interruptorDasAbas(
        "interruptor_confirmar", d->confirmarSaida(),
        [d](bool v) { core::detach(d->definirConfirmarSaida(v), "ComputerSection.confirmExit"); }, o.title);
    o.onTap = [d] { core::detach(d->definirConfirmarSaida(!d->confirmarSaida()), "ComputerSection.confirmExit"); };
    janela->addRow(linhaDasAbas("linha_confirmar", std::move(o)));
  }
  SettingsRowOptions ot;
  ot.title = l10n::localizedOr(&M::resetWindowBounds, "Restaurar tamanho e posição da janela");
  ot.icon = "aspect_ratio";
  // The row is there even without a window, and a tap then does nothing. The pointer is copied
  // into the handler, which does not own the window.
  ot.onTap = [j = janela_] {
    if (j) core::detach(j->restaurarTamanho(), "ComputerSection.restoreSize");
  };
  janela->addRow(linhaDasAbas("linha_tamanho", std::move(ot)));
  SettingsRowOptions oa;
  oa.title = l10n::localizedOr(&M::keyboardShortcutsTitle, "Atalhos de teclado");
  oa.subtitle = "Ctrl + /";
  oa.icon = "keyboard";
  oa.showChevron = true;
  oa.onTap = [a = acoes_] {
    if (a) core::detach(a->abrirAtalhos(), "ComputerSection.shortcuts");
  };
  janela->addRow(linhaDasAbas("linha_atalhos", std::move(oa)));
  append(janela);

  auto* armazenamento = Gtk::make_managed<SettingsGroup>(l10n::localizedOr(&M::storageSectionTitle, "Armazenamento"));
  SettingsRowOptions oc;
  oc.title = l10n::localizedOr(&M::clearImageCache, "Limpar o cache de imagens");
  oc.subtitle =
      l10n::localizedOr(&M::clearImageCacheHint, "Libera espaço em disco. Os pôsteres baixam de novo quando preciso.");
  oc.icon = "cleaning_services";
  oc.onTap = [this] { core::detach(clearCache(), "ComputerSection.clearCache"); };
  armazenamento->addRow(linhaDasAbas("linha_cache", std::move(oc)));
  SettingsRowOptions od;
  od.title = l10n::localizedOr(&M::openAppDataFolder, "Abrir a pasta de dados do app");
  od.icon = "folder_open";
  od.showChevron = true;
  // The folder is looked up, and created if need be, at each tap rather than when the tab is
  // built. If that throws, the tap ends without opening anything or showing a notice.
  od.onTap = [] {
    std::string pasta;
    try {
      pasta = core::ensureApplicationSupportDirectory().string();
    } catch (...) {
      return;
    }
    core::detach(library::openFolderInFileManager(pasta), "ComputerSection.openDataFolder");
  };
  armazenamento->addRow(linhaDasAbas("linha_dados", std::move(od)));
  append(armazenamento);
}

std::unique_ptr<Gtk::Widget> buildComputerSection(Gtk::Widget& contexto) {
  auto& e = ui_kit::scopeOf(&contexto);
  // The section keeps only a bare pointer to the window, since the shared pointer returned by
  // findOrNull ends with this statement. The scope therefore has to keep the window alive for as
  // long as the section can use it.
  return std::make_unique<ComputerSection>(e.findOrNull<shell::PreferenciasDesktop>(),
                                           e.findOrNull<shell::AcoesDesktop>(),
                                           e.findOrNull<shell::JanelaDesktop>().get());
}

}  // namespace narvo::settings
