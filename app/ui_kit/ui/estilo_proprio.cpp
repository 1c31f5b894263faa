#include "app/ui_kit/ui/estilo_proprio.hpp"

#include <gtkmm/cssprovider.h>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"

namespace narvo::ui_kit {

namespace {
const char* const kChaveDoEstilo = "nv-estilo-proprio";
void soltarProvedor(gpointer p) { g_object_unref(p); }
}  // namespace

void estiloProprio(Gtk::Widget& widget, const std::string& declaracoes) {
  // One provider per widget, reloaded, so a later call replaces the earlier look.
  auto* existente = static_cast<GtkCssProvider*>(g_object_get_data(G_OBJECT(widget.gobj()), kChaveDoEstilo));
  if (!existente) {
    existente = gtk_css_provider_new();
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget.gobj()), GTK_STYLE_PROVIDER(existente),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
    g_object_set_data_full(G_OBJECT(widget.gobj()), kChaveDoEstilo, existente, soltarProvedor);
  }
  std::string css = "* { " + declaracoes + " }";
  gtk_css_provider_load_from_data(existente, css.c_str(), gssize(css.size()), nullptr);
}

void estiloDoTexto(Gtk::Label& rotulo, std::optional<Cor> cor, double tamanho, int peso) {
  std::string css;
  if (cor) css += "color: " + cor->css() + "; ";
  if (tamanho > 0) css += "font-size: " + cssPxDeTexto(tamanho, core::currentUiScale()) + "; ";
  if (peso > 0) css += "font-weight: " + std::to_string(peso) + "; ";
  if (!css.empty()) estiloProprio(rotulo, css);
}

Gtk::Label* rotuloComEstilo(const std::string& texto, std::optional<Cor> cor, double tamanho, int peso) {
  auto* r = Gtk::manage(new Gtk::Label(texto));
  r->set_xalign(0);
  r->set_line_wrap(true);
  r->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  // Narrow but not one character: the height asked before the width is known stays sane.
  r->set_width_chars(28);
  r->set_max_width_chars(1);
  estiloDoTexto(*r, cor, tamanho, peso);
  return r;
}

void fundoArredondado(Gtk::Widget& widget, const Cor& cor, double raio) {
  estiloProprio(widget, "background-color: " + cor.css() + "; border-radius: " + std::to_string(core::scaledPx(raio)) + "px;");
}

}  // namespace narvo::ui_kit
