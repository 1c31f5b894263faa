/*
 * Builds a scrolling page around one column: the headings first, then whatever append() adds, with
 * the column's natural width as the cap on how wide it grows. append() also records each child in
 * children_, so clear() can drop exactly those and leave the headings alone. A rebuild takes
 * focusedName() before clear() and passes it to focusNamed() once the new widgets are in, so focus
 * is carried over by widget name, not by pointer.
 */
#include "app/settings/ui/settings_page.hpp"

#include <gtkmm/viewport.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/settings/ui/blocos_das_configuracoes.hpp"
#include "app/ui_kit/ui/descarte_de_filhos.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/rolagem_suave_desktop.hpp"

namespace narvo::settings {

namespace pal = ui_kit::paleta;
using core::scaledPx;

SettingsPage::SettingsPage(std::string title, std::optional<std::string> subtitle) : title_(std::move(title)) {
  get_style_context()->add_class("pagina-de-configuracoes");
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_hexpand(true);
  set_vexpand(true);
  scroll_ = std::make_unique<ui_kit::RolagemSuaveDesktop>(*this);
  column_.set_halign(Gtk::ALIGN_START);
  column_.set_valign(Gtk::ALIGN_START);
  column_.set_hexpand(true);
  column_.set_margin_start(scaledPx(40));
  column_.set_margin_end(scaledPx(40));
  column_.set_margin_top(scaledPx(36));
  column_.set_margin_bottom(scaledPx(48));
  auto* heading = ui_kit::rotuloComEstilo(title_, pal::textoClaro, 28, 700);
  heading->set_name("titulo_da_pagina");
  // The kit's 28 characters, at this size and zoom, would be the page's minimum width (504 px at
  // 100%, more zoomed in) and widen the window; a title wraps instead.
  heading->set_width_chars(10);
  column_.pack_start(*heading, Gtk::PACK_SHRINK);
  if (subtitle) {
    auto* sub = ui_kit::rotuloComEstilo(*subtitle, pal::textoSuave, 14);
    sub->set_name("subtitulo_da_pagina");
    sub->set_margin_top(scaledPx(6));
    column_.pack_start(*sub, Gtk::PACK_SHRINK);
  }
  add(column_);
  // GTK wraps a child that cannot scroll by itself in a Gtk::Viewport, so get_child() gives that
  // viewport, not column_.
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(get_child())) viewport->set_shadow_type(Gtk::SHADOW_NONE);
  show_all();
}

SettingsPage::~SettingsPage() = default;

SettingsPage& SettingsPage::append(Gtk::Widget* child) {
  if (!child) return *this;
  child->set_margin_top(scaledPx(28));
  column_.pack_start(*child, Gtk::PACK_SHRINK);
  child->show();
  children_.push_back(child);
  return *this;
}

void SettingsPage::clear() {
  for (auto* f : children_) {
    ui_kit::discardChild(column_, *f);
  }
  children_.clear();
}

namespace {

// Searches depth first, a widget before its children, and returns the first match; a name used
// twice on a page leads to the earlier widget.
Gtk::Widget* findByName(Gtk::Widget* w, const std::string& name) {
  if (!w) return nullptr;
  if (w->get_name() == name) return w;
  if (auto* c = dynamic_cast<Gtk::Container*>(w))
    for (auto* f : c->get_children())
      if (auto* a = findByName(f, name)) return a;
  return nullptr;
}

}  // namespace

std::string SettingsPage::focusedName() {
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  Gtk::Widget* focus = window ? window->get_focus() : nullptr;
  // Focus held elsewhere in the same window, such as in a sidebar, counts as none here, so a
  // rebuild does not pull it into the page.
  if (!focus || !focus->is_ancestor(*this)) return {};
  return focus->get_name();
}

void SettingsPage::focusNamed(const std::string& name) {
  if (name.empty()) return;
  if (auto* w = findByName(&content(), name); w && w->get_can_focus()) w->grab_focus();
}

using core::scaledPx;

ColunaDaPagina::ColunaDaPagina() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {}

void ColunaDaPagina::get_preferred_width_vfunc(int& minimo, int& natural) const {
  Gtk::Box::get_preferred_width_vfunc(minimo, natural);
  // GTK needs a natural width no smaller than the minimum: with a cap of 820, children needing 900
  // give 900.
  natural = std::max(minimo, scaledPx(kLarguraMaximaDaPagina));
}

void ColunaDaPagina::get_preferred_width_for_height_vfunc(int altura, int& minimo, int& natural) const {
  Gtk::Box::get_preferred_width_for_height_vfunc(altura, minimo, natural);
  natural = std::max(minimo, scaledPx(kLarguraMaximaDaPagina));
}

}  // namespace narvo::settings
