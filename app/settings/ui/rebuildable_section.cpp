#include "app/settings/ui/rebuildable_section.hpp"

#include <gtkmm/window.h>

namespace narvo::settings {

namespace {

// The focused widget's name inside `root`, if any.
std::string focusedName(Gtk::Widget& root) {
  auto* window = dynamic_cast<Gtk::Window*>(root.get_toplevel());
  Gtk::Widget* focus = window ? window->get_focus() : nullptr;
  if (!focus || !focus->is_ancestor(root)) return {};
  return focus->get_name();
}

Gtk::Widget* findByName(Gtk::Widget* w, const std::string& name) {
  if (!w) return nullptr;
  if (w->get_name() == name) return w;
  if (auto* c = dynamic_cast<Gtk::Container*>(w))
    for (auto* f : c->get_children())
      if (auto* a = findByName(f, name)) return a;
  return nullptr;
}

}  // namespace

RebuildableSection::RebuildableSection(AbaDeConfiguracoes tab, std::optional<std::string> subtitle)
    : SettingsPage(legendaDaAba(tab), std::move(subtitle)) {
  set_name(nomeDaSecao(tab));
}

RebuildableSection::~RebuildableSection() { lifetime_.revoke(); }

void RebuildableSection::listenTo(core::ChangeNotifier* notifier) {
  if (!notifier) return;
  connections_.emplace_back(*notifier, notifier->addListener([this] { rebuild(); }));
}

void RebuildableSection::rebuild() {
  const std::string focus = focusedName(*this);
  clear();
  build();
  show_all_children();
  if (focus.empty()) return;
  if (auto* w = findByName(&content(), focus)) w->grab_focus();
}

}  // namespace narvo::settings
