#pragma once
#include <gtkmm/bin.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>

#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::ui_kit {

namespace test {
struct LineClipTestAccess;
}

// Shows its label from the top-left, cut to at most `limit` lines, and glides to a new
// height over 200 ms when the limit changes (the child keeps its full height and is clipped).
// After each allocation it reports how many lines the text takes at the allocated width.
class LineClip : public Gtk::Bin {
  // The tests reach its state through it.
  friend struct test::LineClipTestAccess;

 public:
  explicit LineClip(Gtk::Label& label);
  ~LineClip() override;

  void setLimit(std::optional<int> limit, bool animate);
  int linesHeight(int lines, int width) const;
  void onMeasured(std::function<void(int lines)> f) { onMeasured_ = std::move(f); }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& a) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  // Lines of the text at `width` px, and the height of the first `lines` of them.
  int linesAtWidth(int width) const;
  int targetHeight(int width) const;
  void stopAnimation();

  Gtk::Label& label_;
  std::optional<int> limit_;
  int startHeight_ = 0;
  double progress_ = 1.0;
  FrameTicker ticker_{*this};
  std::function<void(int)> onMeasured_;
};

}  // namespace narvo::ui_kit
