#include "app/settings/ui/computer_section.hpp"

#include "app/core/platform/standard_folders.hpp"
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

ComputerSection::ComputerSection(std::shared_ptr<shell::PreferenciasDesktop> desktop,
                                 std::shared_ptr<shell::AcoesDesktop> acoes, shell::JanelaDesktop* janela)
    : RebuildableSection(AbaDeConfiguracoes::computador, textosDasAbas()->desktopSectionSubtitle()),
      desktop_(std::move(desktop)),
      acoes_(std::move(acoes)),
      janela_(janela) {
  listenTo(desktop_.get());
  rebuild();
  core::detach(loadAutostartState(), "ComputerSection.loadAutostartState");
}

core::Task<void> ComputerSection::loadAutostartState() {
  if (!desktop_) co_return;
  core::LifetimeToken vivo = lifetime();
  const bool existe = co_await lerInicioAutomatico(desktop_, vivo);
  if (!vivo) co_return;
  autostartSupported_ = true;
  autostartEnabled_ = existe;
  rebuild();
}

core::Task<void> ComputerSection::toggleAutostart(bool ligar) {
  if (!desktop_) co_return;
  core::LifetimeToken vivo = lifetime();
  const bool feito = co_await alternarInicioAutomatico(desktop_, ligar, vivo);
  if (!vivo) co_return;
  if (feito) {
    autostartEnabled_ = ligar;
    rebuild();
  } else {
    ui_kit::mostrarAviso(textosDasAbas()->actionFailed(), {.error = true});
    rebuild();  // the switch glides back to the state that stands
  }
}

core::Task<void> ComputerSection::clearCache() {
  ui_kit::DecodedImageCache::shared().clear();
  try {
    std::shared_ptr<ui_kit::ImageCacheManager> cache = ui_kit::ImageCacheManager::instance();
    co_await cache->emptyCache();
  } catch (...) {
    // Clearing is best effort; the posters come back either way.
  }
  ui_kit::mostrarAviso(textosDasAbas()->imageCacheCleared(), {.icon = "cleaning_services"});
}

void ComputerSection::build() {
  auto t = textosDasAbas();
  auto* janela = Gtk::make_managed<SettingsGroup>(t->windowSectionTitle());
  if (autostartSupported_) {
    SettingsRowOptions o;
    o.title = t->startWithSystem();
    o.subtitle = t->startWithSystemHint();
    o.icon = "rocket_launch";
    o.trailing = interruptorDasAbas(
        "interruptor_iniciar", autostartEnabled_,
        [this](bool v) { core::detach(toggleAutostart(v), "ComputerSection.toggleAutostart"); }, o.title);
    o.onTap = [this] { core::detach(toggleAutostart(!autostartEnabled_), "ComputerSection.toggleAutostart"); };
    janela->addRow(linhaDasAbas("linha_iniciar", std::move(o)));
  }
  if (auto d = desktop_) {
    SettingsRowOptions o;
    o.title = t->askBeforeClosing();
    o.subtitle = t->confirmExitHint();
    o.icon = "exit_to_app";
    o.trailing = interruptorDasAbas(
        "interruptor_confirmar", d->confirmarSaida(),
        [d](bool v) { core::detach(d->definirConfirmarSaida(v), "ComputerSection.confirmExit"); }, o.title);
    o.onTap = [d] { core::detach(d->definirConfirmarSaida(!d->confirmarSaida()), "ComputerSection.confirmExit"); };
    janela->addRow(linhaDasAbas("linha_confirmar", std::move(o)));
  }
  SettingsRowOptions ot;
  ot.title = t->resetWindowBounds();
  ot.icon = "aspect_ratio";
  ot.onTap = [j = janela_] {
    if (j) core::detach(j->restaurarTamanho(), "ComputerSection.restoreSize");
  };
  janela->addRow(linhaDasAbas("linha_tamanho", std::move(ot)));
  SettingsRowOptions oa;
  oa.title = t->keyboardShortcutsTitle();
  oa.subtitle = "Ctrl + /";
  oa.icon = "keyboard";
  oa.showChevron = true;
  oa.onTap = [a = acoes_] {
    if (a) core::detach(a->abrirAtalhos(), "ComputerSection.shortcuts");
  };
  janela->addRow(linhaDasAbas("linha_atalhos", std::move(oa)));
  append(janela);

  auto* armazenamento = Gtk::make_managed<SettingsGroup>(t->storageSectionTitle());
  SettingsRowOptions oc;
  oc.title = t->clearImageCache();
  oc.subtitle = t->clearImageCacheHint();
  oc.icon = "cleaning_services";
  oc.onTap = [this] { core::detach(clearCache(), "ComputerSection.clearCache"); };
  armazenamento->addRow(linhaDasAbas("linha_cache", std::move(oc)));
  SettingsRowOptions od;
  od.title = t->openAppDataFolder();
  od.icon = "folder_open";
  od.showChevron = true;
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
  return std::make_unique<ComputerSection>(e.findOrNull<shell::PreferenciasDesktop>(),
                                           e.findOrNull<shell::AcoesDesktop>(),
                                           e.findOrNull<shell::JanelaDesktop>().get());
}

}  // namespace narvo::settings
