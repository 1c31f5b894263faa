#include "app/settings/ui/rebuildable_section.hpp"

#include <gtkmm/window.h>

namespace narvo::settings {

namespace {

// The focused widget's name inside `raiz`, if any.
std::string focoNaSecao(Gtk::Widget& raiz) {
  auto* janela = dynamic_cast<Gtk::Window*>(raiz.get_toplevel());
  Gtk::Widget* foco = janela ? janela->get_focus() : nullptr;
  if (!foco || !foco->is_ancestor(raiz)) return {};
  return foco->get_name();
}

Gtk::Widget* acharNaSecao(Gtk::Widget* w, const std::string& nome) {
  if (!w) return nullptr;
  if (w->get_name() == nome) return w;
  if (auto* c = dynamic_cast<Gtk::Container*>(w))
    for (auto* f : c->get_children())
      if (auto* a = acharNaSecao(f, nome)) return a;
  return nullptr;
}

}  // namespace

RebuildableSection::RebuildableSection(AbaDeConfiguracoes aba, std::optional<std::string> subtitulo)
    : SettingsPage(legendaDaAba(aba), std::move(subtitulo)) {
  set_name(nomeDaSecao(aba));
}

RebuildableSection::~RebuildableSection() { vida_.revoke(); }

void RebuildableSection::ouvir(core::ChangeNotifier* notificador) {
  if (!notificador) return;
  ligacoes_.emplace_back(*notificador, notificador->addListener([this] { reconstruir(); }));
}

void RebuildableSection::reconstruir() {
  const std::string foco = focoNaSecao(*this);
  limpar();
  construir();
  show_all_children();
  if (foco.empty()) return;
  if (auto* w = acharNaSecao(&conteudo(), foco)) w->grab_focus();
}

}  // namespace narvo::settings
