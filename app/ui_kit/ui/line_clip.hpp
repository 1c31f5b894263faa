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

// Shows its label from the top-left, cut to at most `limite` lines, and glides to a new
// height over 200 ms when the limit changes (the child keeps its full height and is clipped).
// After each allocation it reports how many lines the text takes at the allocated width.
class LineClip : public Gtk::Bin {
  // The tests reach its state through it.
  friend struct test::LineClipTestAccess;

 public:
  explicit LineClip(Gtk::Label& texto);
  ~LineClip() override;

  void setLimit(std::optional<int> limite, bool animar);
  bool animating() const { return ticker_.running(); }
  int linesHeight(int linhas, int largura) const;
  void onMeasured(std::function<void(int linhas)> f) { onMeasured_ = std::move(f); }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimo, int& natural) const override;
  void get_preferred_height_vfunc(int& minimo, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int largura, int& minimo, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& a) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  // Lines of the text at `largura` px, and the height of the first `linhas` of them.
  int linesAtWidth(int largura) const;
  int targetHeight(int largura) const;
  void stopAnimation();

  Gtk::Label& label_;
  std::optional<int> limit_;
  int startHeight_ = 0;
  double progress_ = 1.0;
  FrameTicker ticker_{*this};
  std::function<void(int)> onMeasured_;
};

}  // namespace narvo::ui_kit
