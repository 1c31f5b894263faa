/*
 * A container that flows its children into rows and wraps them at the width it is given. dispor
 * measures the visible children and has disporEmLinhas place them; both the height request and the
 * allocation go through it, so they agree for the same width. filhos_ holds the children in layout
 * order, kept by on_add and on_remove.
 */
#include "app/ui_kit/ui/linha_de_metadados.hpp"

#include <algorithm>
#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"

namespace narvo::ui_kit {

LinhaDeMetadados::LinhaDeMetadados(const std::vector<Gtk::Widget*>& itens, MetadataRowOptions opcoes)
    : opcoes_(opcoes) {
  set_has_window(false);
  set_redraw_on_allocate(false);
  set_hexpand(true);
  // Each item must be non-null and have no parent yet.
  for (auto* item : itens) add(*item);
}

LinhaDeMetadados::~LinhaDeMetadados() {
  // Children still here when the C++ object goes first.
  auto filhos = filhos_;
  // Emptied before unparenting, so a call that comes back into this container meanwhile finds no
  // children.
  filhos_.clear();
  for (auto* f : filhos) f->unparent();
}

Gtk::SizeRequestMode LinhaDeMetadados::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void LinhaDeMetadados::get_preferred_width_vfunc(int& minimo, int& natural) const {
  minimo = natural = 0;
  int visiveis = 0;
  for (auto* f : filhos_) {
    if (!f->get_visible()) continue;
    int m = 0, n = 0;
    f->get_preferred_width(m, n);
    // Items can wrap down to one per row, so the widest minimum is enough.
    minimo = std::max(minimo, m);
    natural += n;
    ++visiveis;
  }
  if (visiveis > 1) natural += (visiveis - 1) * core::scaledPx(14);
}

DisposicaoEmLinhas LinhaDeMetadados::dispor(int largura) const {
  std::vector<TamanhoDoItem> tamanhos;
  for (auto* f : filhos_) {
    if (!f->get_visible()) continue;
    int m = 0, n = 0, hm = 0, hn = 0;
    f->get_preferred_width(m, n);
    // The natural width, cut to the row but never below the item's minimum. In a row of 200 px, an
    // item with natural 300 and minimum 80 gets 200; with minimum 250 it gets 250 and sticks out.
    const int w = std::max(m, std::min(n, largura));
    f->get_preferred_height_for_width(w, hm, hn);
    tamanhos.push_back({double(w), double(hn)});
  }
  return disporEmLinhas(tamanhos, largura, core::scaledPx(opcoes_.spacing), core::scaledPx(opcoes_.lineSpacing),
                        opcoes_.centered);
}

void LinhaDeMetadados::get_preferred_height_for_width_vfunc(int largura, int& minimo, int& natural) const {
  minimo = natural = int(std::ceil(dispor(largura).altura));
}

void LinhaDeMetadados::get_preferred_height_vfunc(int& minimo, int& natural) const {
  int m = 0, n = 0;
  get_preferred_width_vfunc(m, n);
  get_preferred_height_for_width_vfunc(n, minimo, natural);
}

void LinhaDeMetadados::get_preferred_width_for_height_vfunc(int, int& minimo, int& natural) const {
  get_preferred_width_vfunc(minimo, natural);
}

void LinhaDeMetadados::on_size_allocate(Gtk::Allocation& alocacao) {
  set_allocation(alocacao);
  const auto d = dispor(alocacao.get_width());
  linhas_ = d.linhas;
  std::size_t i = 0;
  for (auto* f : filhos_) {
    if (!f->get_visible()) continue;
    // d.itens has entries for visible children only, so i advances past them alone; this loop must
    // skip exactly the children that dispor skips. Positions are relative to the container, and
    // its origin is added because it has no window of its own.
    const auto& p = d.itens[i++];
    Gtk::Allocation a(alocacao.get_x() + int(std::lround(p.x)), alocacao.get_y() + int(std::lround(p.y)),
                      int(std::lround(p.largura)), int(std::lround(p.altura)));
    f->size_allocate(a);
  }
}

void LinhaDeMetadados::forall_vfunc(gboolean, GtkCallback callback, gpointer dados) {
  // A callback may remove the child it is given.
  auto filhos = filhos_;
  for (auto* f : filhos) callback(f->gobj(), dados);
}

void LinhaDeMetadados::on_add(Gtk::Widget* filho) {
  filhos_.push_back(filho);
  filho->set_parent(*this);
}

void LinhaDeMetadados::on_remove(Gtk::Widget* filho) {
  auto it = std::find(filhos_.begin(), filhos_.end(), filho);
  if (it == filhos_.end()) return;
  // Read before unparent, which may drop the last reference to the child. A hidden child took no
  // space, so its removal needs no new layout.
  const bool visivel = filho->get_visible();
  filhos_.erase(it);
  filho->unparent();
  if (visivel && get_visible()) queue_resize();
}

GType LinhaDeMetadados::child_type_vfunc() const { return Gtk::Widget::get_type(); }

}  // namespace narvo::ui_kit
