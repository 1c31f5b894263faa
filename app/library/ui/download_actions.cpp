/*
 * Carries out what a download control asks for. run and the context menu turn a command into one
 * of the actions; those that change the queue find it through downloadsOf, and cancel and delete
 * may first wait for a confirmation. Items are taken by value because an action is a coroutine and
 * can go on after the caller's item has changed or gone. Playing goes through a replaceable hook,
 * and showing a file looks at the disk instead of the queue.
 */
#include "app/library/ui/download_actions.hpp"

#include <filesystem>

#include "app/library/download_storage.hpp"
#include "app/library/downloads_provider.hpp"
#include "app/shell/seletor_de_pasta.hpp"
#include "app/ui_kit/ui/dialogo_desktop.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/lista_de_opcoes_desktop.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"

namespace narvo::library {

namespace {

namespace fs = std::filesystem;

// With the error_code overload a path that cannot be read gives false instead of throwing; a
// missing file or a directory gives false too.
bool existe(const fs::path& caminho) {
  std::error_code ec;
  return fs::is_regular_file(caminho, ec);
}

}  // namespace

DownloadsProvider* downloadsOf(Gtk::Widget* contexto) {
  if (contexto) {
    if (auto fila = ui_kit::scopeOf(contexto).findOrNull<DownloadsProvider>()) return fila.get();
  }
  return DownloadsProvider::instance();
}

void semJanelaPropria(Gtk::Widget& desenho) {
  // GTK reads this flag when it realizes the widget, so it is set only before that; hence the
  // calls from constructors.
  if (!desenho.get_realized()) gtk_widget_set_has_window(desenho.gobj(), FALSE);
}

void showDownloadError(const std::string& texto) {
  ui_kit::ToastOptions aviso;
  aviso.error = true;
  ui_kit::mostrarAviso(texto, aviso);
}

void detachDownloadAction(core::Task<void> tarefa) { core::detach(std::move(tarefa), "DownloadActions"); }

core::Task<void> DownloadActions::pause(Gtk::Widget* contexto, DownloadItem item) {
  DownloadsProvider* fila = downloadsOf(contexto);
  if (!fila) co_return;
  std::optional<std::string> recusa = co_await fila->pause(item.id);
  if (recusa) showDownloadError(*recusa);
}

core::Task<void> DownloadActions::resume(Gtk::Widget* contexto, DownloadItem item) {
  DownloadsProvider* fila = downloadsOf(contexto);
  if (!fila) co_return;
  std::optional<std::string> recusa = co_await fila->resume(item.id);
  if (recusa) showDownloadError(*recusa);
}

core::Task<void> DownloadActions::retry(Gtk::Widget* contexto, DownloadItem item) {
  DownloadsProvider* fila = downloadsOf(contexto);
  if (!fila) co_return;
  // Retry hands the whole item back to the queue, where pause and resume pass only its id.
  std::optional<std::string> recusa = co_await fila->enqueue(std::move(item));
  if (recusa) showDownloadError(*recusa);
}

core::Task<void> DownloadActions::confirmCancel(Gtk::Widget* contexto, DownloadItem item) {
  // The token is taken while contexto is surely alive, as the widget may be destroyed while the
  // dialog is open.
  core::LifetimeToken vivo = ui_kit::widgetLifetime(*contexto);
  const ConfirmationTexts t = cancelConfirmation(item);
  ui_kit::ConfirmationOptions o;
  o.destructive = true;
  bool sim = co_await ui_kit::mostrarConfirmacao(contexto, t.title, t.message, t.confirmLabel, o);
  if (!sim) co_return;
  // A confirmed cancel still goes through when the widget has gone: the process's queue is then
  // used and contexto is not touched.
  DownloadsProvider* fila = vivo ? downloadsOf(contexto) : DownloadsProvider::instance();
  if (fila) co_await fila->cancel(item.id);
}

core::Task<void> DownloadActions::confirmDelete(Gtk::Widget* contexto, DownloadItem item, bool confirm) {
  // Looked up before the dialog, so contexto is not needed again after the wait.
  DownloadsProvider* fila = downloadsOf(contexto);
  if (confirm) {
    const ConfirmationTexts t = deleteConfirmation(item.displayName());
    ui_kit::ConfirmationOptions o;
    o.destructive = true;
    o.icon = "delete_outline";
    bool sim = co_await ui_kit::mostrarConfirmacao(contexto, t.title, t.message, t.confirmLabel, o);
    if (!sim) co_return;
  }
  if (fila) co_await fila->excluirArquivoDoItem(item.id);
}

core::Task<void> DownloadActions::showInFolder(DownloadItem item) {
  if (!item.filePath || item.filePath->empty()) co_return;
  const fs::path arquivo(*item.filePath);
  // The suffix goes after the full name, so film.mp4 keeps its extension in front of it.
  const fs::path parcial(*item.filePath + kPartialSuffix);
  if (existe(arquivo)) {
    co_await shell::abrirPastaDoArquivo(arquivo.string());
  } else if (existe(parcial)) {
    co_await shell::abrirPastaDoArquivo(parcial.string());
  } else {
    co_await openFolderInFileManager(arquivo.parent_path().string());
  }
}

// One hook for the whole process, created empty on first use. It is returned by reference so that
// assigning to the result installs the player.
DownloadPlayback& downloadPlayback() {
  static DownloadPlayback playback;
  return playback;
}

core::Task<void> DownloadActions::play(Gtk::Widget* contexto, DownloadItem item) {
  // A copy, so the callable stays alive through the wait even if the hook is replaced meanwhile.
  DownloadPlayback playback = downloadPlayback();
  if (playback) co_await playback(contexto, std::move(item));
}

core::Task<void> DownloadActions::run(Gtk::Widget* contexto, DownloadCommand command, DownloadItem item, bool confirm) {
  switch (command) {
    case DownloadCommand::play:
      co_await play(contexto, std::move(item));
      break;
    case DownloadCommand::pause:
      co_await pause(contexto, std::move(item));
      break;
    case DownloadCommand::resume:
      co_await resume(contexto, std::move(item));
      break;
    case DownloadCommand::retry:
      co_await retry(contexto, std::move(item));
      break;
    case DownloadCommand::showInFolder:
      co_await showInFolder(std::move(item));
      break;
    case DownloadCommand::cancel:
      co_await confirmCancel(contexto, std::move(item));
      break;
    case DownloadCommand::remove:
      co_await confirmDelete(contexto, std::move(item), confirm);
      break;
  }
}

core::Task<void> DownloadActions::showContextMenu(Gtk::Widget* contexto, DownloadItem item, ui_kit::Ponto posicao) {
  core::LifetimeToken vivo = ui_kit::widgetLifetime(*contexto);
  std::vector<ui_kit::ItemDeMenuDesktop> itens;
  for (const DownloadMenuEntry& e : downloadMenuEntries(item)) {
    if (e.dividerBefore) itens.push_back(ui_kit::ItemDeMenuDesktop::separador());
    ui_kit::ItemDeMenuDesktop i;
    i.rotulo = e.label;
    i.icone = e.icon;
    i.destrutivo = e.destructive;
    // The entry keeps its own copy of the item and checks the token, since the row may go while
    // the menu is open. The callback is no coroutine: it passes its captures to run as arguments,
    // so they may be destroyed with the menu.
    i.acao = [contexto, vivo, command = e.command, item, confirm = e.confirm] {
      if (!vivo) return;
      detachDownloadAction(run(contexto, command, item, confirm));
    };
    itens.push_back(std::move(i));
  }
  co_await ui_kit::showContextMenu(contexto, std::move(itens), posicao);
}

}  // namespace narvo::library
