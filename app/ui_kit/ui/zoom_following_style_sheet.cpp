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
std::vector<ZoomFollowingStyleSheet*>& folhasInstaladas() {
  // Lives for the run: the sheets are function statics made before it, so at exit their
  // destructors would run after a static list's own and take themselves out of freed memory.
  static auto* folhas = new std::vector<ZoomFollowingStyleSheet*>();
  return *folhas;
}

double fatorDoDpi(int dpi) { return dpi > 0 ? dpi / (96.0 * 1024.0) : 1.0; }
}  // namespace

void seguirFatorDeTextoDaPlataforma() {
  static bool seguindo = false;
  auto ajustes = Gtk::Settings::get_default();
  if (seguindo || !ajustes) return;
  seguindo = true;
  definirFatorDeTextoDaPlataforma(fatorDoDpi(ajustes->property_gtk_xft_dpi().get_value()));
  ajustes->property_gtk_xft_dpi().signal_changed().connect([ajustes = ajustes.operator->()] {
    const double fator = fatorDoDpi(ajustes->property_gtk_xft_dpi().get_value());
    if (fator == fatorDeTextoDaPlataforma()) return;
    definirFatorDeTextoDaPlataforma(fator);
    auto folhas = folhasInstaladas();
    for (auto* folha : folhas) folha->regenerate();
  });
}

ZoomFollowingStyleSheet::ZoomFollowingStyleSheet(std::string (*gerar)(double zoom), int prioridade)
    : generate_(gerar), priority_(prioridade) {}

ZoomFollowingStyleSheet::~ZoomFollowingStyleSheet() {
  auto& folhas = folhasInstaladas();
  folhas.erase(std::remove(folhas.begin(), folhas.end(), this), folhas.end());
}

void ZoomFollowingStyleSheet::regenerate() {
  if (!installed_) return;
  appliedZoom_ = core::currentUiScale();
  provider_->load_from_data(generate_(appliedZoom_));
}

void ZoomFollowingStyleSheet::install() {
  if (!installed_) {
    seguirFatorDeTextoDaPlataforma();
    folhasInstaladas().push_back(this);
    installed_ = true;
    provider_ = Gtk::CssProvider::create();
    appliedZoom_ = core::currentUiScale();
    provider_->load_from_data(generate_(appliedZoom_));
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider_, priority_);
  }
  if (auto* binding = core::ScaledAppBinding::instanceOrNull(); binding && !following_) {
    following_ = true;
    binding->addMetricsListener([this](const core::ViewConfiguration&) {
      double zoom = core::currentUiScale();
      if (std::abs(zoom - appliedZoom_) < 1e-9) return;
      appliedZoom_ = zoom;
      provider_->load_from_data(generate_(zoom));
    });
  }
}

}  // namespace narvo::ui_kit
