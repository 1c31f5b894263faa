/*
 * Turns a DownloadItem into the captions, icons, colours and click actions that the movie button,
 * episode button, task row and context menu display. Nothing is stored here: the functions derive
 * their answer afresh from the item's status, progress and byte counts, so callers ask again after
 * an item changes. Captions pass through small label helpers, which hand localizedText a message
 * selector and a Portuguese fallback. The row is built in layers: the info line joins the info
 * parts, which in turn use the percent, size and remaining-time functions. The bar's mode tells
 * when the status line takes its place.
 */
#include "app/library/download_controls.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/l10n/app_localizations.hpp"
#include "app/library/download_texts.hpp"
#include "app/shell/formatadores_de_exibicao.hpp"
#include "app/ui_kit/formatar_tamanho.hpp"

namespace narvo::library {

namespace {

using l10n::AppLocalizations;
using Status = DownloadStatus;

// The label helpers are functions and not constants, so the message set is consulted at each call
// and not once at start-up.
std::string downloadedLabel() {
  return localizedText([](const AppLocalizations& m) { return m.downloadedCategoryName(); }, "Baixado");
}
std::string queuedLabel() {
  return localizedText([](const AppLocalizations& m) { return m.downloadStatusQueued(); }, "Na fila");
}
std::string pausedLabel() {
  return localizedText([](const AppLocalizations& m) { return m.downloadStatusPaused(); }, "Pausado");
}
std::string downloadLabel() {
  return localizedText([](const AppLocalizations& m) { return m.downloadAction(); }, "Baixar");
}
std::string downloadingLabel() {
  return localizedText([](const AppLocalizations& m) { return m.downloadingAction(); }, "Baixando…");
}
std::string pauseLabel() {
  return localizedText([](const AppLocalizations& m) { return m.pauseAction(); }, "Pausar");
}
std::string resumeLabel() {
  return localizedText([](const AppLocalizations& m) { return m.resumeAction(); }, "Retomar");
}
std::string retryLabel() {
  return localizedText([](const AppLocalizations& m) { return m.retryAction(); }, "Tentar Novamente");
}
std::string showInFolderLabel() {
  return localizedText([](const AppLocalizations& m) { return m.showInFolderAction(); }, "Mostrar na pasta");
}
std::string cancelLabel() {
  return localizedText([](const AppLocalizations& m) { return m.cancelDownloadAction(); }, "Cancelar download");
}

// Paused counts as running because the job is still unfinished and can be cancelled. The row
// buttons and the menu both use this test to end with either cancel or remove, never both.
bool running(Status s) { return s == Status::downloading || s == Status::pending || s == Status::paused; }

}  // namespace

// Clamping comes before scaling, so a progress of 1.2 reads 100. Rounding to the nearest means
// 0.996 already reads 100 here, while rowPercent still gives 99.
int buttonPercent(double progress) { return static_cast<int>(std::lround(std::clamp(progress, 0.0, 1.0) * 100)); }
int rowPercent(double progress) {
  // A hair of slack so 0.29 (28.999... after the multiply) still reads 29.
  return static_cast<int>(std::floor(std::clamp(progress, 0.0, 1.0) * 100 + 1e-9));
}

// The fallback matches the language of the built-in captions, so sizes and words agree when no
// message set is loaded.
std::string displayLocale() {
  if (auto set = l10n::currentLocalizations()) return set->localeName();
  return "pt_BR";
}

std::string sizeText(std::optional<std::int64_t> bytes) {
  if (!bytes || *bytes <= 0) return "";
  return ui_kit::formatarTamanho(static_cast<double>(*bytes), displayLocale());
}

MovieDownloadButtonState movieDownloadButtonState(const std::optional<DownloadItem>& item) {
  MovieDownloadButtonState s;
  // A missing item is mapped to failed, which leads to the plain download offer. It also keeps the
  // item-> reads below valid: the branches that use them are reached only when an item exists.
  const Status status = item ? item->status : Status::failed;
  switch (status) {
    case Status::completed:
      s = {downloadedLabel(), "download_done_rounded", DownloadClick::deleteFile};
      break;
    case Status::downloading:
      // Only this case fills the last two fields, so the progress line stays off for the other
      // statuses. A progress of 0.42 gives the label "42%" and a line value of 0.42.
      s = {std::to_string(buttonPercent(item->progress)) + "%", "close_rounded", DownloadClick::cancel, true,
           std::clamp(item->progress, 0.0, 1.0)};
      break;
    case Status::pending:
      s = {queuedLabel(), "close_rounded", DownloadClick::cancel};
      break;
    case Status::paused:
      // The percent stays visible while paused, for example "Pausado · 42%" with the fallback
      // caption, but no progress line is requested.
      s = {pausedLabel() + " \u00B7 " + std::to_string(buttonPercent(item->progress)) + "%", "play_arrow_rounded",
           DownloadClick::resume};
      break;
    case Status::failed:
    case Status::cancelled:
      s = {downloadLabel(), "download_rounded", DownloadClick::start};
      break;
  }
  return s;
}

// Differs from the movie button in two ways: pending shares the downloading look, percent
// included, and an item that is absent, failed or cancelled is enqueued instead of started.
EpisodeDownloadButtonState episodeDownloadButtonState(const std::optional<DownloadItem>& item) {
  const Status status = item ? item->status : Status::failed;
  switch (status) {
    case Status::completed:
      return {"download_done_rounded", kCorDeDownload, control_texts::remove(), DownloadClick::deleteFile};
    case Status::downloading:
    case Status::pending:
      return {"close_rounded", kCorDeDownload,
              downloadingLabel() + "  " + std::to_string(buttonPercent(item->progress)) + "%", DownloadClick::cancel};
    case Status::paused:
      return {"play_circle_outline_rounded", kCorDePausa, pausedLabel(), DownloadClick::resume};
    case Status::failed:
    // These leave the switch for the shared return below, which sets no colour so that the default
    // icon colour applies.
    case Status::cancelled:
      break;
  }
  return {"download_rounded", std::nullopt, downloadLabel(), DownloadClick::enqueue};
}

// Failed and cancelled are settled first, whatever sizes they carry. What matches no later branch
// keeps the default trackOnly: a pending item of 1000 bytes with nothing received shows an empty
// track, while the same item in downloading gets a determinate bar at 0.
TaskRowBar taskRowBar(const DownloadItem& item) {
  TaskRowBar bar;
  if (item.status == Status::failed || item.status == Status::cancelled) {
    bar.mode = RowBarMode::statusLine;
    return bar;
  }
  // A total of 0 counts as unknown, so a downloading item with such a total runs the indeterminate
  // bar.
  const bool known = item.totalBytes && *item.totalBytes >= 1;
  // Received bytes alone are enough to show a bar, but its value still comes from item.progress.
  const bool hasProgress = item.progress > 0 || item.downloadedBytes.value_or(0) > 0;
  if (known && (hasProgress || item.status == Status::downloading)) {
    bar.mode = RowBarMode::determinate;
    bar.value = std::clamp(item.progress, 0.0, 1.0);
    bar.colour = item.status == Status::paused ? kCorSecundaria : kCorDaBarra;
  } else if (!known && item.status == Status::downloading) {
    bar.mode = RowBarMode::indeterminate;
  }
  return bar;
}

std::optional<std::int64_t> remainingSeconds(const DownloadItem& item) {
  // The speed test also protects the division below from zero and from a negative result.
  if (!item.totalBytes || !item.downloadedBytes || !item.speed || *item.speed <= 0) return std::nullopt;
  const std::int64_t missing = *item.totalBytes - *item.downloadedBytes;
  if (missing <= 0) return std::nullopt;
  // With 1000 bytes in total, 400 received and a speed of 250, 600 / 250 = 2.4 becomes 3 seconds.
  // Rounding up means a download with bytes missing never shows 0.
  return static_cast<std::int64_t>(std::ceil(static_cast<double>(missing) / *item.speed));
}

// Seconds are shown below one minute, whole minutes below one hour, and formatarDuracao takes over
// from 3600. Minutes round down: 60 and 119 both give "1 min", and 3599 gives "59 min".
std::string remainingTimeText(std::int64_t seconds) {
  std::string inner;
  if (seconds >= 3600) {
    inner = shell::formatarDuracao(std::chrono::seconds(seconds));
  } else if (seconds < 60) {
    inner = std::to_string(seconds) + " s";
  } else {
    inner = std::to_string(seconds / 60) + " min";
  }
  return localizedText([&](const AppLocalizations& m) { return m.timeRemaining(inner); }, "Restam " + inner);
}

// The order of the pushes is the order on screen. A downloading item can show percent, received of
// total, speed and time left; a paused one shows percent, sizes and then the paused caption; a
// pending one only the queued caption.
std::vector<std::string> taskRowInfoParts(const DownloadItem& item) {
  std::vector<std::string> parts;
  const bool active = item.status == Status::downloading || item.status == Status::paused;
  if (active) parts.push_back(std::to_string(rowPercent(item.progress)) + "%");
  if (item.status == Status::pending) parts.push_back(queuedLabel());
  if (active && item.totalBytes && *item.totalBytes > 0) {
    std::string received = sizeText(item.downloadedBytes.value_or(0));
    if (received.empty()) received = "0 B";  // formatarTamanho leaves zero empty
    const std::string total = sizeText(item.totalBytes);
    parts.push_back(localizedText([&](const AppLocalizations& m) { return m.downloadProgressOfTotal(received, total); },
                                  received + " de " + total));
  }
  if (item.status == Status::downloading) {
    if (item.speed && *item.speed > 0) parts.push_back(sizeText(static_cast<std::int64_t>(*item.speed)) + "/s");
    if (auto left = remainingSeconds(item)) parts.push_back(remainingTimeText(*left));
  }
  if (item.status == Status::paused) parts.push_back(pausedLabel());
  // Empty captions are dropped here because taskRowInfoLine relies on non-empty parts to place its
  // separators.
  std::erase_if(parts, [](const std::string& p) { return p.empty(); });
  return parts;
}

std::string taskRowInfoLine(const DownloadItem& item) {
  const auto parts = taskRowInfoParts(item);
  if (parts.empty())
    return localizedText([](const AppLocalizations& m) { return m.downloadStatusStarting(); }, "Iniciando...");
  std::string line;
  for (const auto& p : parts) {
    // The line is empty only before the first part, so the separator falls between parts and never
    // in front.
    if (!line.empty()) line += kSeparadorDeInfo;
    line += p;
  }
  return line;
}

// Returns a line for exactly the statuses that taskRowBar answers with statusLine. Change the two
// together, or a row could end up with neither bar nor text.
std::optional<TaskRowStatusLine> taskRowStatusLine(const DownloadItem& item) {
  if (item.status == Status::failed) {
    std::string text = item.errorMessage.value_or("");
    // An empty stored message is treated like a missing one, so the row still says that the
    // download failed.
    if (text.empty())
      text = localizedText([](const AppLocalizations& m) { return m.downloadFailedStatus(); }, "Download Falhou");
    return TaskRowStatusLine{"error_outline_rounded", text, kCorDeFalha};
  }
  if (item.status == Status::cancelled) {
    return TaskRowStatusLine{
        "block_rounded", localizedText([](const AppLocalizations& m) { return m.downloadStatusCancelled(); }, "Cancelado"),
        kCorSecundaria};
  }
  return std::nullopt;
}

// A paused item with a file path gets resume, show in folder and cancel; a failed one with a path
// gets retry, show in folder and remove.
std::vector<TaskRowButton> taskRowButtons(const DownloadItem& item) {
  std::vector<TaskRowButton> buttons;
  const Status s = item.status;
  if (s == Status::downloading || s == Status::pending)
    buttons.push_back({DownloadCommand::pause, "pause_rounded", pauseLabel()});
  if (s == Status::paused) buttons.push_back({DownloadCommand::resume, "play_arrow_rounded", resumeLabel()});
  if (s == Status::failed || s == Status::cancelled)
    buttons.push_back({DownloadCommand::retry, "refresh_rounded", retryLabel()});
  // Narrower than the context menu, which offers the folder for any status once a path is known.
  if (item.filePath && (s == Status::downloading || s == Status::paused || s == Status::failed))
    buttons.push_back({DownloadCommand::showInFolder, "folder_open_rounded", showInFolderLabel()});
  if (running(s))
    buttons.push_back({DownloadCommand::cancel, "close_rounded", cancelLabel()});
  else
    buttons.push_back({DownloadCommand::remove, "delete_outline_rounded", control_texts::remove()});
  return buttons;
}

// Mirrors the row's choices and adds play for completed items. The fields here are label then
// icon, the reverse of TaskRowButton; both are strings, so swapping them still compiles.
std::vector<DownloadMenuEntry> downloadMenuEntries(const DownloadItem& item) {
  std::vector<DownloadMenuEntry> entries;
  const Status s = item.status;
  if (s == Status::completed) entries.push_back({DownloadCommand::play, control_texts::play(), "play_arrow_rounded"});
  if (s == Status::downloading || s == Status::pending)
    entries.push_back({DownloadCommand::pause, pauseLabel(), "pause_rounded"});
  if (s == Status::paused) entries.push_back({DownloadCommand::resume, resumeLabel(), "play_arrow_rounded"});
  if (s == Status::failed || s == Status::cancelled)
    entries.push_back({DownloadCommand::retry, retryLabel(), "refresh_rounded"});
  if (item.filePath) entries.push_back({DownloadCommand::showInFolder, showInFolderLabel(), "folder_open_rounded"});
  if (running(s)) {
    // The trailing flags are destructive, dividerBefore and confirm, in that order. Entries above
    // leave them false, so the divider separates this last entry from the rest.
    entries.push_back({DownloadCommand::cancel, cancelLabel(), "close_rounded", true, true, true});
  } else {
    entries.push_back({DownloadCommand::remove, control_texts::remove(), "delete_outline_rounded", true, true,
                       s == Status::completed});
  }
  return entries;
}

ConfirmationTexts cancelConfirmation(const DownloadItem& item) {
  ConfirmationTexts t;
  t.title = localizedText([](const AppLocalizations& m) { return m.cancelDownloadQuestion(); }, "Cancelar download?");
  // Progress and not status picks the message: at 0.01 the text speaks of the partial file, at 0
  // only of leaving the queue.
  if (item.progress > 0) {
    t.message = localizedText([](const AppLocalizations& m) { return m.cancelDownloadWarning(); },
                              "O download será interrompido e o arquivo parcial removido.");
  } else {
    t.message = localizedText([](const AppLocalizations& m) { return m.removeQueuedDownloadNotice(); },
                              "Este download será removido da fila.");
  }
  // Repeats the caption of the control that leads here, so the confirming button names the same
  // action.
  t.confirmLabel = cancelLabel();
  return t;
}

ConfirmationTexts deleteConfirmation(const std::string& name) {
  ConfirmationTexts t;
  t.title = localizedText([](const AppLocalizations& m) { return m.deleteDownloadQuestion(); }, "Apagar este download?");
  t.message = localizedText([&](const AppLocalizations& m) { return m.downloadWillBeDeleted(name); },
                            name + " será apagado deste computador.");
  t.confirmLabel = control_texts::remove();
  return t;
}

namespace control_texts {
std::string play() {
  return localizedText([](const AppLocalizations& m) { return m.playAction(); }, "Reproduzir");
}
std::string remove() {
  return localizedText([](const AppLocalizations& m) { return m.removeMenuItem(); }, "Remover");
}
// Makes the caption from the unnamed namespace available to the widgets, so they show the same
// words as the tables.
std::string showInFolder() { return showInFolderLabel(); }
std::string notFound() { return download_texts::notFound(); }
}  // namespace control_texts

}  // namespace narvo::library
