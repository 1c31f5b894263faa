/*
 * Builds a page's view fully transparent and leaves its entrance to the first mapping, when a
 * ticker drives opacity and top margin together.
 */
#include "app/shell/ui/desktop_page_route.hpp"

#include <algorithm>


namespace narvo::shell {

DesktopPageRoute::DesktopPageRoute(const PaginaPtr& pagina, Gtk::Widget& contexto)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  if (pagina && pagina->construtor) conteudo_ = pagina->construtor(contexto);
  if (conteudo_) {
    conteudo_->set_hexpand(true);
    conteudo_->set_vexpand(true);
    pack_start(*conteudo_, true, true);
    conteudo_->show();
  }
  set_opacity(0);
}

void DesktopPageRoute::on_map() {
  Gtk::Box::on_map();
  // Opacity doubles as the state: once it reaches 1, mapping the view again does not replay the
  // entrance.
  if (tique_.running() || get_opacity() >= 1) return;
  // The margin moves the page and its hit area together.
  tique_.start([this](gint64 decorrido) {
    // decorrido is in microseconds: 80000 of 160000 gives t = 0.5.
    double t = std::min(1.0, decorrido / (kEntradaDaPaginaMs * 1000.0));
    double v = kCurvaDeEntradaDaPagina.transformar(t);
    set_opacity(v);
    // With v = 0.5 and a height of 900 the margin is 6.75, cut to 6.
    if (conteudo_) conteudo_->set_margin_top(int((1 - v) * kDeslocamentoDaPagina * get_allocated_height()));
    return t < 1;
  });
}

std::unique_ptr<Gtk::Widget> rotaDePaginaDesktop(const PaginaPtr& pagina, Gtk::Widget& contexto) {
  return std::make_unique<DesktopPageRoute>(pagina, contexto);
}

}  // namespace narvo::shell
