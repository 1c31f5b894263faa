#include "app/shell/ui/desktop_content_navigator.hpp"

#include <algorithm>

#include "app/ui_kit/curva.hpp"

namespace narvo::shell {

namespace {
constexpr ui_kit::Curva kCurvaDeEntradaDaPagina{0.215, 0.61, 0.355, 1.0};
constexpr double kDeslocamentoDaPagina = 0.015;  // of the page's height
}  // namespace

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
  if (tique_.ativo() || get_opacity() >= 1) return;
  // The margin moves the page and its hit area together.
  tique_.iniciar([this](gint64 decorrido) {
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

core::Task<std::any> DesktopContentNavigator::empurrarPagina(PaginaPtr pagina) {
  ui_kit::PageOptions opcoes;
  opcoes.transicao = ui_kit::PageTransition::nenhuma;  // the route animates itself
  opcoes.duracaoDeEntradaMs = kEntradaDaPaginaMs;
  // The reverse of the route's own rise, as far as the stack goes: it slides the page down off the
  // section for 220 ms (its whole height, on the stack's own ease-out curve, without a fade).
  opcoes.transicaoDeSaida = ui_kit::PageTransition::deslizarParaBaixo;
  opcoes.duracaoDeSaidaMs = kSaidaDaPaginaMs;
  opcoes.argumentos = pagina;
  auto rota = rotaDePaginaDesktop(pagina, navegador_);
  return navegador_.abrirPagina(pagina->chave, std::move(rota), std::move(opcoes));
}

ContentNavigatorMount::ContentNavigatorMount(NavegacaoDesktop& navegacao,
                                                             ui_kit::DesktopNavigator& navegador)
    : navegacao_(navegacao), navegador_(navegador), adaptador_(navegador) {
  navegador_.adicionarObservador(&navegacao_.observador());
  navegacao_.chaveDoNavegador.atual = &adaptador_;
}

ContentNavigatorMount::~ContentNavigatorMount() {
  // Its pages go with it and are not offered to forward.
  if (navegacao_.chaveDoNavegador.atual == &adaptador_) navegacao_.fecharPaginas();
  if (navegacao_.chaveDoNavegador.atual == &adaptador_) navegacao_.chaveDoNavegador.atual = nullptr;
  navegador_.removerObservador(&navegacao_.observador());
}

}  // namespace narvo::shell
