
/*
 * Runs the desktop navigation state against a real navigator in a GTK window, joined by a mount
 * object. Pages are opened, closed and reopened through the state, and the tests check that the
 * navigator follows and that the lists of open and forward pages are updated in turn. Those
 * updates arrive through the main loop, so most steps wait for a condition before looking at the
 * result. One test samples the leaving animation frame by frame and compares it with the curve it
 * should follow; the last one removes the mount while a page is open.
 */
#include <gtest/gtest.h>

#include <gdkmm/frameclock.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include <cstdlib>

#include "app/shell/pagina_desktop.hpp"
#include "app/shell/ui/content_navigator_mount.hpp"
#include "app/ui_kit/curva.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/app/shell/navegacao_desktop_test_access.hpp"
#include "tests/app/ui_kit/ui/desktop_navigator_test_access.hpp"
#include "tests/support/screenshot.hpp"

using NavigatorAccess = narvo::ui_kit::test::DesktopNavigatorTestAccess;
using NavigationAccess = narvo::shell::test::NavegacaoDesktopTestAccess;

namespace narvo::shell {
namespace {

class NavegadorDeConteudoTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    Gtk::Main::init_gtkmm_internals();
    janela = std::make_unique<Gtk::Window>();
    janela->set_default_size(640, 400);
    navegador = std::make_unique<ui_kit::DesktopNavigator>();
    // The section page goes in before the mount exists, so it is the bottom page that pages opened
    // through the state lie on. It is what remains when a test expects a page count of 1.
    navegador->push("secao", std::make_unique<Gtk::Label>("raiz"), ui_kit::PageTransition::none);
    janela->add(*navegador);
    janela->show_all();
    montagem = std::make_unique<ContentNavigatorMount>(navegacao, *navegador);
  }
  void TearDown() override {
    // The mount was built on a reference to the navigator, so it goes first. The navigator is then
    // taken out of the window before it is destroyed, and the window goes last.
    montagem.reset();
    janela->remove();
    navegador.reset();
    janela.reset();
    AsyncTest::TearDown();
  }
  PaginaPtr pagina(std::string chave) {
    // The key is captured by copy because the builder outlives this call and can run again when
    // forward reopens the page. Each run records the widget it was given, which lets a test count
    // the builds and check the context.
    return std::make_shared<PaginaDesktop>(chave, [this, chave](Gtk::Widget& contexto) -> std::unique_ptr<Gtk::Widget> {
      contextos.push_back(&contexto);
      return std::make_unique<Gtk::Label>(chave);
    });
  }
  bool ate(const std::function<bool()>& f) { return narvo::test::runMainLoopUntil(f, std::chrono::seconds(5)); }

  NavegacaoDesktop navegacao;
  std::unique_ptr<Gtk::Window> janela;
  std::unique_ptr<ui_kit::DesktopNavigator> navegador;
  std::unique_ptr<ContentNavigatorMount> montagem;
  std::vector<Gtk::Widget*> contextos;
};

TEST_F(NavegadorDeConteudoTest, PagesPushedThroughTheStateAreRecordedClosedWithTheirValueAndReopenedByForward) {
  auto filme = pagina("filme:1");
  auto primeiro = watch(navegacao.abrirPagina(filme));
  ASSERT_TRUE(ate([&] { return NavigationAccess::paginasAbertas(navegacao).size() == 1; }));
  EXPECT_EQ(NavigatorAccess::currentRoute(*navegador), "filme:1");
  ASSERT_EQ(contextos.size(), 1u);
  EXPECT_EQ(contextos[0], navegador.get());

  ASSERT_TRUE(navegacao.voltar());
  ASSERT_TRUE(ate([&] { return primeiro->done && NavigationAccess::paginasParaAvancar(navegacao).size() == 1; }));
  // Going back completes the opening task with an empty value, which sets it apart from a page
  // that closes itself with a result.
  EXPECT_FALSE(primeiro->value->has_value());
  EXPECT_EQ(NavigatorAccess::currentRoute(*navegador), "secao");

  ASSERT_TRUE(navegacao.avancar());
  ASSERT_TRUE(ate([&] { return NavigationAccess::paginasAbertas(navegacao).size() == 1; }));
  // Forward brings back the same page object, not an equal copy: the comparison is between shared
  // pointers.
  EXPECT_EQ(NavigationAccess::paginasAbertas(navegacao)[0], filme);
  // A second page closes itself with a value.
  auto serie = pagina("serie:2");
  auto segundo = watch(navegacao.abrirPagina(serie));
  ASSERT_TRUE(ate([&] { return NavigationAccess::paginasAbertas(navegacao).size() == 2; }));
  // Closing through the navigator rather than the state shows that the mount carries the result
  // back: the 42 must come out of the task that opened the page.
  ASSERT_TRUE(navegador->closePage(NavigatorAccess::currentPage(*navegador), std::any(42)));
  ASSERT_TRUE(ate([&] { return segundo->done; }));
  EXPECT_EQ(std::any_cast<int>(*segundo->value), 42);

  // A section change closes the rest without offering it to forward.
  navegacao.selecionarSecao(SecaoDesktop::filmes);
  // The loop runs for a fixed time because the point is what must not happen: a late close could
  // still put the page on the forward list, and no condition could be waited for.
  narvo::test::runMainLoopFor(std::chrono::milliseconds(50));
  EXPECT_EQ(navegador->pageCount(), 1u);
  EXPECT_TRUE(navegacao.semPaginas());
  EXPECT_TRUE(NavigationAccess::paginasParaAvancar(navegacao).empty());
}

TEST_F(NavegadorDeConteudoTest, APoppedPageFadesOutOverTheSectionSlidingBackDownFor220Ms) {
  auto* pilha = dynamic_cast<Gtk::Stack*>(navegador->get_child());
  ASSERT_NE(pilha, nullptr);
  // Taken before a page is opened, while the section is still the current page, so it can be
  // recognised after going back.
  Gtk::Widget* secao = NavigatorAccess::currentPage(*navegador);
  auto aberta = watch(navegacao.abrirPagina(pagina("filme:1")));
  ASSERT_TRUE(ate([&] { return NavigationAccess::paginasAbertas(navegacao).size() == 1; }));
  // The route animates its own entry; the stack only switches.
  EXPECT_EQ(pilha->get_transition_type(), Gtk::STACK_TRANSITION_TYPE_NONE);
  janela->present();
  // The simulated key press goes to the focused window, so the test must not send it before the
  // focus has arrived.
  ASSERT_TRUE(ate([&] { return janela->has_toplevel_focus(); }));
  // Gives the entry animation time to end, so the height is read and the way back starts from a
  // page at rest.
  narvo::test::runMainLoopFor(std::chrono::milliseconds(300));
  const int alturaDaPagina = NavigatorAccess::currentPage(*navegador)->get_allocated_height();

  struct Amostra {
    gint64 decorrido;
    double opacidade, deslocamento;
  };
  std::vector<Amostra> amostras;
  using LeavingAccess = ui_kit::test::LeavingPageTestAccess;
  // Frame times of the first frame with the leaving picture and of the first without it.
  gint64 primeiro = -1, fim = -1;
  // The callback runs once per frame on the navigator's own frame clock, so samples match what is
  // drawn. It returns true to stay installed until it is removed below.
  guint tique = navegador->add_tick_callback([&](const Glib::RefPtr<Gdk::FrameClock>& relogio) {
    if (auto* l = NavigatorAccess::leavingPage(*navegador)) {
      EXPECT_EQ(LeavingAccess::height(*l), alturaDaPagina);
      if (primeiro < 0) primeiro = relogio->get_frame_time();
      amostras.push_back({LeavingAccess::elapsedUs(*l), LeavingAccess::opacity(*l), LeavingAccess::offset(*l)});
      const char* dir = std::getenv("NARVO_SCREENSHOT_DIR");
      if (dir && amostras.size() == 3) narvo::test::saveWidgetScreenshot(GTK_WIDGET(janela->gobj()), std::filesystem::path(dir) / "saida_da_pagina.png");
    } else if (primeiro >= 0 && fim < 0) {
      fim = relogio->get_frame_time();
    }
    return true;
  });
  // Back as a user goes back: Alt+Left.
  ASSERT_EQ(std::system("xdotool key --clearmodifiers alt+Left"), 0);
  ASSERT_TRUE(ate([&] { return aberta->done; }));
  // The section is there at once, under the leaving picture; the stack itself does not animate.
  EXPECT_EQ(pilha->get_visible_child(), secao);
  EXPECT_FALSE(pilha->get_transition_running());
  ASSERT_TRUE(ate([&] { return fim >= 0; }));
  navegador->remove_tick_callback(tique);

  // The reverse run of the entrance: 220 ms, the value through (0.55, 0.055, 0.675, 0.19) from 1
  // down to 0, the page 1.5 % of its height below its place at 0.
  const ui_kit::Curva reversa{0.55, 0.055, 0.675, 0.19};
  ASSERT_GE(amostras.size(), 4u);
  bool meio = false;
  for (std::size_t i = 0; i < amostras.size(); ++i) {
    const auto& a = amostras[i];
    // Halfway, at 110000 us, t is 0.5 and the expected opacity is the curve at 0.5. From 220000 us
    // on it is 0, and a page 400 px high then sits 0.015 * 400 = 6 px below its place.
    const double t = std::min(1.0, a.decorrido / 220000.0);
    const double esperada = t >= 1 ? 0.0 : reversa.transformar(1 - t);
    EXPECT_NEAR(a.opacidade, esperada, 1e-6) << i << " at " << a.decorrido << " us";
    EXPECT_NEAR(a.deslocamento, (1 - esperada) * 0.015 * alturaDaPagina, 1e-6) << i;
    if (i) EXPECT_LE(a.opacidade, amostras[i - 1].opacidade) << i;
    // Without a sample well inside the range, a page that jumped straight from 1 to 0 could
    // satisfy the curve check at both ends.
    meio = meio || (a.opacidade > 0.05 && a.opacidade < 0.95);
  }
  EXPECT_DOUBLE_EQ(amostras.front().opacidade, 1.0);
  EXPECT_TRUE(meio) << "no frame between the ends";
  // Gone once its 220 ms are over, within a few frames.
  EXPECT_GE(fim - primeiro, 220000);
  // The upper bound is loose, 370 ms in all, because frames may come late on a busy machine.
  EXPECT_LT(fim - primeiro, 220000 + 150000);
}

TEST_F(NavegadorDeConteudoTest, UnmountingClosesThePagesAndEmptiesTheSlot) {
  auto aberta = watch(navegacao.abrirPagina(pagina("categoria:1")));
  ASSERT_TRUE(ate([&] { return NavigationAccess::paginasAbertas(navegacao).size() == 1; }));
  montagem.reset();
  // Removing the mount takes effect on the state at once; only the page's own task needs the main
  // loop to finish.
  EXPECT_EQ(navegacao.estadoDoNavegador(), nullptr);
  EXPECT_TRUE(navegacao.semPaginas());
  ASSERT_TRUE(ate([&] { return aberta->done; }));
  EXPECT_FALSE(aberta->value->has_value());
  narvo::test::runMainLoopFor(std::chrono::milliseconds(20));
  EXPECT_TRUE(NavigationAccess::paginasParaAvancar(navegacao).empty());
  EXPECT_EQ(navegador->pageCount(), 1u);
  // Later pushes answer at once.
  auto depois = watch(navegacao.abrirPagina(pagina("categoria:2")));
  ASSERT_TRUE(ate([&] { return depois->done; }));
  EXPECT_EQ(navegador->pageCount(), 1u);
}

}  // namespace
}  // namespace narvo::shell
