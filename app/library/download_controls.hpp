#pragma once
// What the download controls show and do for one item, as tables of plain functions: the movie
// and episode buttons, the task row (bar, info line, status line, buttons) and the download's
// context menu. Captions come from the current message set, else the built-in Portuguese.
// The widgets in ui/ only apply these. Main thread (the size and date texts read the locale).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/library/download_item.hpp"

namespace narvo::library {

// State colours, 0xRRGGBB.
inline constexpr std::uint32_t kCorDeFalha = 0xFF453A;
inline constexpr std::uint32_t kCorDeDownload = 0x60A5FA;
inline constexpr std::uint32_t kCorDePausa = 0xF5A524;
inline constexpr std::uint32_t kCorDaBarra = 0xE50914;
inline constexpr std::uint32_t kCorSecundaria = 0x7C7C88;

// " · " with two spaces each side, between the parts of info lines.
inline constexpr const char* kSeparadorDeInfo = "  \u00B7  ";

// The button's percent (nearest) and the row's (rounded down), of a progress in 0..1.
int buttonPercent(double progress);
int rowPercent(double progress);

// What a control's click does.
enum class DownloadClick { start, enqueue, cancel, deleteFile, resume };

struct MovieDownloadButtonState {
  std::string label;
  std::string icon;
  DownloadClick click = DownloadClick::start;
  bool progressLine = false;  // the thin line over the bottom (downloading only)
  double lineValue = 0;
};
// By the item of the movie's download id; none counts like failed.
MovieDownloadButtonState movieDownloadButtonState(const std::optional<DownloadItem>& item);

struct EpisodeDownloadButtonState {
  std::string icon;
  std::optional<std::uint32_t> colour;  // none: the default icon colour
  std::string tooltip;
  DownloadClick click = DownloadClick::enqueue;
};
EpisodeDownloadButtonState episodeDownloadButtonState(const std::optional<DownloadItem>& item);

enum class RowBarMode {
  determinate,    // animates to `value`
  indeterminate,  // a running red bar
  trackOnly,
  statusLine,  // failed or cancelled: no bar, the status line instead
};
struct TaskRowBar {
  RowBarMode mode = RowBarMode::trackOnly;
  double value = 0;
  std::uint32_t colour = kCorDaBarra;  // grey for a paused item
};
TaskRowBar taskRowBar(const DownloadItem& item);

// Seconds left, rounded up; none unless sizes and speed are known, the speed is above 0 and
// bytes are missing.
std::optional<std::int64_t> remainingSeconds(const DownloadItem& item);
// The localized remaining-time text for that many seconds ("1h 2min", "45 s", "10 min" inside it).
std::string remainingTimeText(std::int64_t seconds);
// The info line's non-empty parts, in order.
std::vector<std::string> taskRowInfoParts(const DownloadItem& item);
// The parts joined by kSeparadorDeInfo, or the waiting text when there is none.
std::string taskRowInfoLine(const DownloadItem& item);

struct TaskRowStatusLine {
  std::string icon;
  std::string text;
  std::uint32_t colour = kCorSecundaria;
};
// For failed and cancelled items only.
std::optional<TaskRowStatusLine> taskRowStatusLine(const DownloadItem& item);

enum class DownloadCommand { play, pause, resume, retry, showInFolder, cancel, remove };

struct TaskRowButton {
  DownloadCommand command;
  std::string icon;
  std::string tooltip;
};
// In order; the last one cancels (with confirmation) or removes (without).
std::vector<TaskRowButton> taskRowButtons(const DownloadItem& item);

struct DownloadMenuEntry {
  DownloadCommand command;
  std::string label;
  std::string icon;
  bool destructive = false;
  bool dividerBefore = false;
  bool confirm = false;  // remove: ask first (completed items only); cancel always asks
};
std::vector<DownloadMenuEntry> downloadMenuEntries(const DownloadItem& item);

// The texts of the two confirmations.
struct ConfirmationTexts {
  std::string title;
  std::string message;
  std::string confirmLabel;
};
ConfirmationTexts cancelConfirmation(const DownloadItem& item);
// `name`: the item's display name, or a series title for a whole group.
ConfirmationTexts deleteConfirmation(const std::string& name);

// Texts the controls show besides the tables.
namespace control_texts {
std::string play();
std::string remove();
std::string showInFolder();
std::string notFound();
}  // namespace control_texts

// The locale sizes and dates are written in: the current message set's, else "pt_BR".
std::string displayLocale();
// formatarTamanho of bytes in displayLocale(); empty for none, 0 or less.
std::string sizeText(std::optional<std::int64_t> bytes);

}  // namespace narvo::library
