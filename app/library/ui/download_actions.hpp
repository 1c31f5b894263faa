#pragma once
// The actions behind every download control: pause, resume, retry, cancel and delete with their
// confirmations, show in the file manager, play the downloaded file, and the download's context
// menu. They find DownloadsProvider in the provider scope of the widget they are given, which must be alive when
// called; after each wait an action whose widget has gone ends quietly. Refusals of the queue
// are shown as error toasts. Main thread only.
#include <gtkmm/widget.h>

#include <functional>
#include <string>

#include "app/core/async/task.hpp"
#include "app/library/download_controls.hpp"
#include "app/library/download_item.hpp"
#include "app/ui_kit/regras_de_toque.hpp"

namespace narvo::library {

class DownloadsProvider;

// The queue of the widget's scope, else the process's one (null before the start-up made it).
DownloadsProvider* downloadsOf(Gtk::Widget* contexto);
// A drawing area drawn in its parent's window, so pointer events reach the row or tile it lies
// in (its own input window would take them).
void semJanelaPropria(Gtk::Widget& desenho);
// An error toast with the queue's text.
void showDownloadError(const std::string& texto);
// Runs an action's task detached (failures are logged by the task runner).
void detachDownloadAction(core::Task<void> tarefa);

// How DownloadActions::play opens a download. The player entry and the catalogue's play path sit
// above this folder, so the browsing screens fill it (browse::installDownloadPlayback, which the
// root calls); unfilled, play does nothing.
using DownloadPlayback = std::function<core::Task<void>(Gtk::Widget* contexto, DownloadItem item)>;
DownloadPlayback& downloadPlayback();

class DownloadActions {
 public:
  DownloadActions() = delete;

  static core::Task<void> pause(Gtk::Widget* contexto, DownloadItem item);
  static core::Task<void> resume(Gtk::Widget* contexto, DownloadItem item);
  static core::Task<void> retry(Gtk::Widget* contexto, DownloadItem item);
  // Asks first; cancels only when confirmed.
  static core::Task<void> confirmCancel(Gtk::Widget* contexto, DownloadItem item);
  // Asks first when `confirm`; then deletes the file and the item.
  static core::Task<void> confirmDelete(Gtk::Widget* contexto, DownloadItem item, bool confirm = true);
  // The file, else its partial file, in the file manager; else its folder opened (created when
  // missing). Nothing without a file path.
  static core::Task<void> showInFolder(DownloadItem item);
  // Through downloadPlayback(): a movie still in the catalogue plays through
  // ContentActions.playMovie; anything else from the downloaded files (episodes with the other
  // downloaded episodes of their series). A file that has gone gives the not-found toast and
  // nothing else.
  static core::Task<void> play(Gtk::Widget* contexto, DownloadItem item);
  // The download's menu at `posicao` (the toplevel's coordinates); completes when it closes.
  static core::Task<void> showContextMenu(Gtk::Widget* contexto, DownloadItem item, ui_kit::Ponto posicao);
  // One command of a row or a menu entry; `confirm` only matters for remove.
  static core::Task<void> run(Gtk::Widget* contexto, DownloadCommand command, DownloadItem item, bool confirm);
};

}  // namespace narvo::library
