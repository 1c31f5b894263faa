/*
 * Builds the downloads tab from the desktop preferences, the downloads queue and two values
 * fetched in the background: the folder's path and its free space. The constructor draws the tab
 * without those two, then starts loadStorageInfo, which stores them and rebuilds. Changing the
 * folder, going back to the default and clearing the downloads all end in loadStorageInfo again,
 * so the path and the space follow each action. The coroutines share one rule: take a lifetime
 * token before waiting, and touch the section afterwards only if the token still holds.
 */
#include "app/settings/ui/downloads_section.hpp"

#include <chrono>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/library/disk_space_service.hpp"
#include "app/library/download_controls.hpp"
#include "app/library/download_item.hpp"
#include "app/library/download_storage.hpp"
#include "app/library/downloads_provider.hpp"
#include "app/settings/ui/partes_das_abas.hpp"
#include "app/settings/ui/segmented_control.hpp"
#include "app/settings/ui/settings_group.hpp"
#include "app/settings/ui/settings_row.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"
#include "app/ui_kit/ui/dialogo_desktop.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::settings {

using M = l10n::GeneratedMessages;

using core::scaledPx;

DownloadsSection::DownloadsSection(std::shared_ptr<shell::PreferenciasDesktop> desktop, EscolhaDePasta picker)
    : RebuildableSection(AbaDeConfiguracoes::downloads,
                         l10n::localizedOr(&M::downloadsSectionSubtitle,
                                           "Onde os arquivos são salvos e quantos baixam ao mesmo tempo.")),
      desktop_(std::move(desktop)),
      picker_(std::move(picker)) {
  listenTo(desktop_.get());
  // The queue may not exist, so instance can return null here, as it can in build and
  // clearDownloads.
  listenTo(library::DownloadsProvider::instance());
  rebuild();
  core::detach(loadStorageInfo(), "DownloadsSection.loadStorageInfo");
}

// Collects both values in locals and writes the members together after the token check, so build
// does not see a new path beside the old folder's free space.
core::Task<void> DownloadsSection::loadStorageInfo() {
  core::LifetimeToken vivo = lifetime();
  core::Result<std::filesystem::path> pasta = co_await library::DownloadStorage::instance().downloadsDirectory();
  std::optional<std::string> caminho;
  // A failed lookup leaves the path empty, which also skips the free space query. The members are
  // then cleared, and build shows an ellipsis for the folder and no free space.
  if (pasta.isSuccess()) caminho = pasta.valueOrThrow().string();
  std::optional<std::int64_t> livre;
  if (caminho) livre = co_await library::DiskSpaceService::instance().freeBytes(*caminho);
  // One check after both waits is enough, because nothing in between touches the section.
  if (!vivo) co_return;
  folderPath_ = std::move(caminho);
  freeBytes_ = livre;
  rebuild();
}

// Has three outcomes. With nenhuma it ends silently, with semEscrita it shows an error and keeps
// the values on display, and otherwise it reloads them and explains what the change covers.
core::Task<void> DownloadsSection::changeFolder() {
  if (!desktop_) co_return;
  core::LifetimeToken vivo = lifetime();
  MudancaDaPasta r = co_await mudarPastaDeDownloads(
      desktop_, l10n::localizedOr(&M::downloadsFolder, "Pasta dos downloads"), vivo, picker_);
  if (!vivo || r == MudancaDaPasta::nenhuma) co_return;
  if (r == MudancaDaPasta::semEscrita) {
    ui_kit::mostrarAviso(
        l10n::localizedOr(&M::downloadFolderNotWritable, "O app não consegue gravar nessa pasta. Escolha outra."),
        {.error = true});
    co_return;
  }
  // The start-up's listener on the preferences has handed the folder to the download storage.
  co_await loadStorageInfo();
  // Uses no member, so it needs no further token check after the reload: the notice appears even
  // if the tab was closed meanwhile.
  ui_kit::mostrarAviso(
      l10n::localizedOr(&M::downloadFolderChangeNote,
                        "A nova pasta vale para os próximos downloads. Os arquivos já baixados ficam onde estão."),
      {.duration = std::chrono::seconds(5)});
}

core::Task<void> DownloadsSection::resetFolder() {
  if (!desktop_) co_return;
  core::LifetimeToken vivo = lifetime();
  // An empty value removes the chosen folder. The row that leads here is built only while one is
  // set, so it goes away with the next rebuild.
  co_await desktop_->definirPastaDeDownloads(std::nullopt);
  if (!vivo) co_return;
  co_await loadStorageInfo();
}

core::Task<void> DownloadsSection::clearDownloads() {
  core::LifetimeToken vivo = lifetime();
  ui_kit::ConfirmationOptions o;
  o.icon = "delete_sweep";
  o.destructive = true;
  o.cancelLabel = l10n::localizedOr(&M::backAction, "Voltar");
  const bool sim = co_await ui_kit::mostrarConfirmacao(
      this, l10n::localizedOr(&M::removeAllDownloadsQuestion, "Remover todos os downloads?"),
      l10n::localizedOr(&M::removeAllDownloadsDescription, "Apaga todos os arquivos baixados e limpa a fila."),
      l10n::localizedOr(&M::removeAllDownloads, "Remover todos os downloads"), o);
  // The user can leave the tab while the question is open, so a yes counts only if the section
  // still exists.
  if (!sim || !vivo) co_return;
  // Asked for after the dialog rather than before, so the pointer is not held across a wait of
  // unknown length.
  library::DownloadsProvider* fila = library::DownloadsProvider::instance();
  if (!fila) co_return;
  LimpezaDosDownloads r = co_await limparTodosOsDownloads(*fila);
  if (!vivo) co_return;
  // The result is shown in either case, and a failure adds a second notice: a partly failed
  // clearing gives both.
  ui_kit::mostrarAviso(r.mensagem, {.icon = "delete_outline"});
  if (r.falha) ui_kit::mostrarAviso(*r.falha, {.error = true});
  // Deleted files change the free space, which is read again only through this call.
  co_await loadStorageInfo();
}

void DownloadsSection::build() {
  library::DownloadsProvider* fila = library::DownloadsProvider::instance();
  // An empty list takes the place of a missing queue, so the rows below can use itens without
  // testing for null. It is static so that it outlives the reference bound to it.
  static const std::vector<library::DownloadItem> nenhum;
  const std::vector<library::DownloadItem>& itens = fila ? fila->items() : nenhum;

  auto* pasta = Gtk::make_managed<SettingsGroup>(
      std::nullopt,
      l10n::localizedOr(&M::downloadFolderChangeNote,
                        "A nova pasta vale para os próximos downloads. Os arquivos já baixados ficam onde estão."));
  auto* botoes = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, scaledPx(8));
  ui_kit::ButtonOptions mudar;
  mudar.label = l10n::localizedOr(&M::changeDownloadFolder, "Alterar pasta");
  mudar.variant = ui_kit::VarianteDoBotao::secundario;
  mudar.compact = true;
  mudar.onPressed = [this] { core::detach(changeFolder(), "DownloadsSection.changeFolder"); };
  auto* bMudar = Gtk::make_managed<ui_kit::BotaoDesktop>(std::move(mudar));
  bMudar->set_name("mudar_pasta");
  bMudar->set_valign(Gtk::ALIGN_CENTER);
  botoes->pack_start(*bMudar, Gtk::PACK_SHRINK);
  ui_kit::IconButtonOptions abrir;
  abrir.icon = "folder_open";
  abrir.tooltip = l10n::localizedOr(&M::openDownloadsFolder, "Abrir pasta");
  // Until the path is known the button has no action. The handler holds its own copy of the path,
  // so it opens the folder that was shown when the row was built, whatever folderPath_ becomes
  // later.
  if (folderPath_)
    abrir.onPressed = [caminho = *folderPath_] {
      core::detach(library::openFolderInFileManager(caminho), "DownloadsSection.openFolder");
    };
  auto* bAbrir = Gtk::make_managed<ui_kit::BotaoDeIconeDesktop>(std::move(abrir));
  bAbrir->set_name("abrir_pasta");
  botoes->pack_start(*bAbrir, Gtk::PACK_SHRINK);
  SettingsRowOptions op;
  op.title = l10n::localizedOr(&M::downloadsFolder, "Pasta dos downloads");
  op.subtitle = folderPath_.value_or("\u2026");
  op.icon = "folder";
  op.trailing = botoes;
  op.stackTrailingWhenNarrow = true;
  pasta->addRow(linhaDasAbas("linha_pasta", std::move(op)));

  // Offered only while a folder of the user's own is set; with the default in use there is nothing
  // to go back to.
  if (desktop_ && desktop_->pastaDeDownloads()) {
    SettingsRowOptions o;
    o.title = l10n::localizedOr(&M::useDefaultDownloadFolder, "Usar a pasta padrão");
    o.icon = "restart_alt";
    o.onTap = [this] { core::detach(resetFolder(), "DownloadsSection.resetFolder"); };
    pasta->addRow(linhaDasAbas("linha_pasta_padrao", std::move(o)));
  }

  const std::string local = library::displayLocale();
  SettingsRowOptions oe;
  oe.title = linhaDoEspacoUsado(bytesUsados(itens), local);
  // Tests whether the value is known, not whether it is above zero: a full disk with 0 bytes free
  // still gets its line, while a failed query leaves the subtitle out.
  if (freeBytes_) oe.subtitle = linhaDoEspacoLivre(*freeBytes_, local);
  oe.icon = "storage";
  pasta->addRow(linhaDasAbas("linha_espaco", std::move(oe)));
  append(pasta);

  if (auto d = desktop_) {
    auto* paralelos = Gtk::make_managed<SettingsGroup>();
    std::vector<std::pair<int, std::string>> opcoes;
    // Both ends are included, so the segments read 1, 2, 3 and 4, and the control can write no
    // other number.
    for (int n = 1; n <= 4; ++n) opcoes.emplace_back(n, std::to_string(n));
    auto* seg = Gtk::make_managed<SegmentedControl<int>>(d->downloadsSimultaneos(), std::move(opcoes), [d](const int& n) {
      core::detach(d->definirDownloadsSimultaneos(n), "DownloadsSection.parallel");
    });
    seg->set_name("downloads_simultaneos");
    SettingsRowOptions o;
    o.title = l10n::localizedOr(&M::parallelDownloads, "Downloads simultâneos");
    o.subtitle = l10n::localizedOr(&M::parallelDownloadsHint,
                                   "Quantos arquivos baixam ao mesmo tempo. Alguns servidores aceitam só uma conexão.");
    o.icon = "download";
    o.trailing = seg;
    o.stackTrailingWhenNarrow = true;
    paralelos->addRow(linhaDasAbas("linha_simultaneos", std::move(o)));
    append(paralelos);
  }

  auto* clearGroup = Gtk::make_managed<SettingsGroup>();
  SettingsRowOptions ol;
  ol.title = l10n::localizedOr(&M::removeAllDownloads, "Remover todos os downloads");
  ol.subtitle =
      l10n::localizedOr(&M::removeAllDownloadsDescription, "Apaga todos os arquivos baixados e limpa a fila.");
  ol.icon = "delete_sweep";
  ol.destructive = true;
  // Without a finished download in the list the row gets no action. A queue whose one item is
  // still under way therefore shows the row dimmed and inert.
  if (temDownloadConcluido(itens)) ol.onTap = [this] { core::detach(clearDownloads(), "DownloadsSection.clear"); };
  auto* linha = linhaDasAbas("linha_limpar", std::move(ol));
  // Asks the list again because ol has been moved into the row by now and its onTap can no longer
  // be relied on.
  if (!temDownloadConcluido(itens)) linha->set_opacity(0.5);
  clearGroup->addRow(linha);
  append(clearGroup);
}

// Passes only the preferences, which may be null, and leaves the folder picker to the
// constructor's default.
std::unique_ptr<Gtk::Widget> buildDownloadsSection(Gtk::Widget& contexto) {
  return std::make_unique<DownloadsSection>(ui_kit::scopeOf(&contexto).findOrNull<shell::PreferenciasDesktop>());
}

}  // namespace narvo::settings
