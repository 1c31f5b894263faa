/*
 * Keeps generated CSS on the screen in step with two inputs, the UI zoom and the platform's text
 * factor. install loads a sheet and enters it in a process-wide list; zoom changes then reach each
 * sheet through its own listener on the binding, while one shared handler on the DPI setting walks
 * the list and calls regenerate.
 */
#include "app/ui_kit/ui/zoom_following_style_sheet.hpp"

#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/text_scale.hpp"

namespace narvo::ui_kit {

namespace {
std::vector<ZoomFollowingStyleSheet*>& installedSheets() {
  // Lives for the run: the sheets are function statics made before it, so at exit their
  // destructors would run after a static list's own and take themselves out of freed memory.
  static auto* sheets = new std::vector<ZoomFollowingStyleSheet*>();
  return *sheets;
}

// The setting counts 1024ths of a dot per inch: 122880 is 120 dpi and gives 1.25.
double dpiFactor(int dpi) { return dpi > 0 ? dpi / (96.0 * 1024.0) : 1.0; }
}  // namespace

void seguirFatorDeTextoDaPlataforma() {
  static bool following = false;
  auto settings = Gtk::Settings::get_default();
  // Without settings nothing is marked as followed, so a later call tries again.
  if (following || !settings) return;
  following = true;
  definirFatorDeTextoDaPlataforma(dpiFactor(settings->property_gtk_xft_dpi().get_value()));
  // The handler captures a plain pointer; a RefPtr held by the object's own signal would keep the
  // object alive through itself.
  settings->property_gtk_xft_dpi().signal_changed().connect([settings = settings.operator->()] {
    const double factor = dpiFactor(settings->property_gtk_xft_dpi().get_value());
    if (factor == fatorDeTextoDaPlataforma()) return;
    definirFatorDeTextoDaPlataforma(factor);
    // Iterates over a copy, so a sheet installed during the loop cannot invalidate it.
    auto sheets = installedSheets();
    for (auto* sheet : sheets) sheet->regenerate();
  });
}

ZoomFollowingStyleSheet::ZoomFollowingStyleSheet(std::string (*generate)(double zoom), int priority)
    : generate_(generate), priority_(priority) {}

ZoomFollowingStyleSheet::~ZoomFollowingStyleSheet() {
  auto& sheets = installedSheets();
  sheets.erase(std::remove(sheets.begin(), sheets.end(), this), sheets.end());
}

void ZoomFollowingStyleSheet::regenerate() {
  // Before install there is no provider to load into. The zoom is not compared here, because a new
  // text factor changes the CSS at an unchanged zoom.
  if (!installed_) return;
  appliedZoom_ = core::currentUiScale();
  provider_->load_from_data(generate_(appliedZoom_));
}

void ZoomFollowingStyleSheet::install() {
  if (!installed_) {
    // Comes before the first generation, so that the CSS is already built with the platform's
    // factor.
    seguirFatorDeTextoDaPlataforma();
    installedSheets().push_back(this);
    installed_ = true;
    provider_ = Gtk::CssProvider::create();
    appliedZoom_ = core::currentUiScale();
    provider_->load_from_data(generate_(appliedZoom_));
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider_, priority_);
  }
  // Outside the first-install block on purpose: each later call retries until a binding exists,
  // and following_ keeps the listener from being added twice.
  if (auto* binding = core::ScaledAppBinding::instanceOrNull(); binding && !following_) {
    following_ = true;
    binding->addMetricsListener([this](const core::ViewConfiguration&) {
      double zoom = core::currentUiScale();
      // Metrics can change without the zoom, and reloading the CSS would restyle the widgets for
      // nothing.
      if (std::abs(zoom - appliedZoom_) < 1e-9) return;
      appliedZoom_ = zoom;
      provider_->load_from_data(generate_(zoom));
    });
  }
}

}  // namespace narvo::ui_kit
