#include "app/shell/ui/content_navigator_mount.hpp"

#include <gtkmm/box.h>

#include <algorithm>
#include <memory>

#include "app/shell/pagina_desktop.hpp"
#include "app/ui_kit/curva.hpp"
#include "app/ui_kit/rolagem_suave.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::shell {

namespace {

// The route of a page (rotaDePaginaDesktop): the page's view fades in and slides up from 1.5 % of
// its height on the frame clock. Main thread only.
constexpr int kEntradaDaPaginaMs = 160;
constexpr ui_kit::Curva kCurvaDeEntradaDaPagina{0.215, 0.61, 0.355, 1.0};
constexpr ui_kit::Curva kCurvaDeSaidaDaPagina{0.55, 0.055, 0.675, 0.19};
constexpr double kDeslocamentoDaPagina = 0.015;  // of the page's height

// The view of a page route: the page built with `contexto`, faded and slid in once mapped.
class DesktopPageRoute : public Gtk::Box {
 public:
  DesktopPageRoute(const PaginaPtr& pagina, Gtk::Widget& contexto);

 protected:
  void on_map() override;

 private:
  std::unique_ptr<Gtk::Widget> conteudo_;
  ui_kit::FrameTicker tique_{*this};
};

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
  if (tique_.running() || get_opacity() >= 1) return;
  // The margin moves the page and its hit area together.
  tique_.start([this](gint64 decorrido) {
    double t = std::min(1.0, decorrido / (kEntradaDaPaginaMs * 1000.0));
    double v = kCurvaDeEntradaDaPagina.transformar(t);
    set_opacity(v);
    if (conteudo_) conteudo_->set_margin_top(int((1 - v) * kDeslocamentoDaPagina * get_allocated_height()));
    return t < 1;
  });
}

std::unique_ptr<Gtk::Widget> rotaDePaginaDesktop(const PaginaPtr& pagina, Gtk::Widget& contexto) {
  return std::make_unique<DesktopPageRoute>(pagina, contexto);
}

}  // namespace

ContentNavigatorMount::ContentNavigatorMount(NavegacaoDesktop& navegacao,
                                                             ui_kit::DesktopNavigator& navegador)
    : navegacao_(navegacao), navegador_(navegador), adaptador_(navegador) {
  navegador_.addObserver(&navegacao_.observador());
  navegacao_.chaveDoNavegador.current = &adaptador_;
}

ContentNavigatorMount::~ContentNavigatorMount() {
  // Its pages go with it and are not offered to forward.
  if (navegacao_.chaveDoNavegador.current == &adaptador_) navegacao_.fecharPaginas();
  if (navegacao_.chaveDoNavegador.current == &adaptador_) navegacao_.chaveDoNavegador.current = nullptr;
  navegador_.removeObserver(&navegacao_.observador());
}

core::Task<std::any> DesktopContentNavigator::pushPage(PaginaPtr page) {
  ui_kit::PageOptions options;
  options.transition = ui_kit::PageTransition::none;  // the route animates itself
  options.enterDurationMs = kEntradaDaPaginaMs;
  // The mirror of the route's rise: it fades out over the section while sliding back down.
  options.exitTransition = ui_kit::PageTransition::fadeAndSlideDown;
  options.exitDurationMs = kSaidaDaPaginaMs;
  options.exitCurve = kCurvaDeSaidaDaPagina;
  options.exitSlide = kDeslocamentoDaPagina;
  options.arguments = page;
  auto route = rotaDePaginaDesktop(page, navegador_);
  return navegador_.openPage(page->chave, std::move(route), std::move(options));
}

}  // namespace narvo::shell
