#pragma once
// The subtitle lines the engine reports, drawn over the picture: one box at the bottom centre,
// sized from the window's shorter side, coloured by the player's style list. Pointer input
// passes through. Main thread.
#include <gtkmm/drawingarea.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/core/async/change_notifier.hpp"
#include "app/core/async/value_notifier.hpp"

namespace narvo::playback {

namespace test {
struct SubtitleOverlayTestAccess;
}

class SubtitleOverlay : public Gtk::DrawingArea {
 public:
  using Lines = core::ValueNotifier<std::vector<std::string>>;
  using Style = core::ValueNotifier<std::optional<std::vector<std::int64_t>>>;

  // Both notifiers must outlive the overlay.
  SubtitleOverlay(Lines& lines, Style& style);
  ~SubtitleOverlay() override;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_realize() override;

 private:
  friend struct test::SubtitleOverlayTestAccess;

  // The text now shown ("" when none).
  std::string shownText() const;

  Lines& lines_;
  Style& style_;
  core::ChangeNotifier::ListenerId linesListener_ = 0, styleListener_ = 0;
};

}  // namespace narvo::playback
