#pragma once
#include <gtkmm/cssprovider.h>

#include <string>

namespace narvo::ui_kit {

// A screen-wide stylesheet generated from the UI zoom: installed once, then generated again
// whenever the scaled binding lays the interface out with another zoom (GTK re-lays every styled
// widget out), and when the platform's text factor changes. The binding may appear after the
// first call; later calls start following it. Main thread.
class ZoomFollowingStyleSheet {
 public:
  ZoomFollowingStyleSheet(std::string (*generate)(double zoom), int priority);
  ~ZoomFollowingStyleSheet();
  ZoomFollowingStyleSheet(const ZoomFollowingStyleSheet&) = delete;
  ZoomFollowingStyleSheet& operator=(const ZoomFollowingStyleSheet&) = delete;
  void install();
  // Generates the sheet again at the current zoom (after a change the binding does not report).
  void regenerate();
  bool installed() const { return installed_; }
  double appliedZoom() const { return appliedZoom_; }

 private:
  std::string (*generate_)(double);
  int priority_;
  bool installed_ = false;
  bool following_ = false;
  double appliedZoom_ = 1.0;
  Glib::RefPtr<Gtk::CssProvider> provider_;  // kept for the run
};

// Reads the toolkit's "gtk-xft-dpi" (÷ 96 × 1024; 1.0 when unset) into
// definirFatorDeTextoDaPlataforma now and on every change, regenerating every installed
// ZoomFollowingStyleSheet on a change. Once per process; install() calls it. Main thread.
void seguirFatorDeTextoDaPlataforma();

}  // namespace narvo::ui_kit
