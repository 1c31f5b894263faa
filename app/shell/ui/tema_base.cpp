#include "app/shell/ui/tema_base.hpp"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <cmath>
#include <cstdio>

#include "app/core/binding/scaled_app_binding.hpp"

namespace narvo::shell {

namespace {
std::string px(double logical, double zoom) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2fpx", logical * zoom);
  return buf;
}
}  // namespace

std::string cssDoTemaBase(double zoom) {
  return "#raiz-do-aplicativo, #raiz-do-aplicativo > * { background-color: #0B0B0D; color: #F2F2F5; }\n"
         "#raiz-do-aplicativo label { font-size: " + px(14, zoom) + "; }\n"
         "#raiz-do-aplicativo #marca-da-abertura { font-size: " + px(32, zoom) + "; font-weight: 700; }\n"
         "#raiz-do-aplicativo #titulo-do-erro { font-size: " + px(20, zoom) + "; font-weight: 700; }\n";
}

void instalarTemaBase() {
  static Glib::RefPtr<Gtk::CssProvider> provedor;
  static double zoomAplicado = 1.0;
  static bool acompanhando = false;
  if (!provedor) {
    provedor = Gtk::CssProvider::create();
    zoomAplicado = core::currentUiScale();
    provedor->load_from_data(cssDoTemaBase(zoomAplicado));
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provedor,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  // The binding may come into being after the first install (it is the start-up's first step,
  // but screens can be built without it); follow it as soon as it exists.
  if (auto* binding = core::ScaledAppBinding::instanceOrNull(); binding && !acompanhando) {
    acompanhando = true;
    binding->addMetricsListener([](const core::ViewConfiguration&) {
      double zoom = core::currentUiScale();
      if (std::abs(zoom - zoomAplicado) < 1e-9) return;
      zoomAplicado = zoom;
      provedor->load_from_data(cssDoTemaBase(zoom));  // GTK re-lays every styled widget out
    });
  }
}

}  // namespace narvo::shell
