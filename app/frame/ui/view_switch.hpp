#pragma once
// One view at a time, for the start-up flow and the gate. Main thread only.
#include <gtkmm/grid.h>

#include <memory>
#include <string>

#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::frame {

// One view at a time, swapped with a 320 ms cross-fade (in along the ease-out curve, out
// linearly); the outgoing view is freed on the next turn, so a view may cause its own swap.
class ViewSwitch : public Gtk::Grid {
 public:
  ViewSwitch();
  ~ViewSwitch() override;
  void switchTo(std::string key, std::unique_ptr<Gtk::Widget> view);
  const std::string& key() const { return key_; }
  Gtk::Widget* view() const { return incoming_.get(); }
  bool switching() const { return ticker_.running(); }

 protected:
  // Frees both views now (before a derived view's own state goes).
  void clearViews();

 private:
  void finish();
  std::string key_;
  std::unique_ptr<Gtk::Widget> incoming_, outgoing_;
  ui_kit::FrameTicker ticker_{*this};
};

}  // namespace narvo::frame
