#include "app/ui_kit/ui/estilo_proprio.hpp"

#include <gtkmm/cssprovider.h>

#include <string>
#include <unordered_map>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"

namespace narvo::ui_kit {

namespace {
const char* const kChaveDoEstilo = "nv-estilo-proprio";
void soltarProvedor(gpointer p) { g_object_unref(p); }

// One parsed provider per distinct look, shared by every widget that asks for it: a grid's cards
// ask the same few looks dozens of times, and a hover swaps between two of them. The table holds
// no reference; a provider leaves it when its last widget lets go.
using TabelaDeProvedores = std::unordered_map<std::string, GtkCssProvider*>;
TabelaDeProvedores& provedores() {
  static auto* tabela = new TabelaDeProvedores;  // never destroyed: widgets may outlive static teardown
  return *tabela;
}

void aoLiberarProvedor(gpointer chave, GObject*) {
  const std::string css = *static_cast<const std::string*>(chave);  // a copy: erasing frees the key
  provedores().erase(css);
}

// A new reference to the provider of `css`.
GtkCssProvider* provedorPara(const std::string& css) {
  auto& tabela = provedores();
  if (auto it = tabela.find(css); it != tabela.end()) return GTK_CSS_PROVIDER(g_object_ref(it->second));
  GtkCssProvider* provedor = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provedor, css.c_str(), gssize(css.size()), nullptr);
  auto it = tabela.emplace(css, provedor).first;
  g_object_weak_ref(G_OBJECT(provedor), aoLiberarProvedor, const_cast<std::string*>(&it->first));
  return provedor;
}
}  // namespace

void estiloProprio(Gtk::Widget& widget, const std::string& declaracoes) {
  // The widget holds the provider it shows; another call puts the new look in its place.
  GtkCssProvider* novo = provedorPara("* { " + declaracoes + " }");
  auto* atual = static_cast<GtkCssProvider*>(g_object_get_data(G_OBJECT(widget.gobj()), kChaveDoEstilo));
  if (atual == novo) {
    g_object_unref(novo);
    return;
  }
  GtkStyleContext* contexto = gtk_widget_get_style_context(widget.gobj());
  if (atual) gtk_style_context_remove_provider(contexto, GTK_STYLE_PROVIDER(atual));
  gtk_style_context_add_provider(contexto, GTK_STYLE_PROVIDER(novo), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  g_object_set_data_full(G_OBJECT(widget.gobj()), kChaveDoEstilo, novo, soltarProvedor);  // lets go of the old one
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

std::string cssLength(double logico) { return std::to_string(core::scaledPx(logico)) + "px"; }

void addStyleClass(Gtk::Widget& widget, const std::string& name) { widget.get_style_context()->add_class(name); }

}  // namespace narvo::ui_kit
