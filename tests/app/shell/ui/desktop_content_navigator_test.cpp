
#include <gtest/gtest.h>

#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include "app/shell/pagina_desktop.hpp"
#include "app/shell/ui/content_navigator_mount.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/app/shell/navegacao_desktop_test_access.hpp"
#include "tests/app/ui_kit/ui/desktop_navigator_test_access.hpp"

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
    navegador->push("secao", std::make_unique<Gtk::Label>("raiz"), ui_kit::PageTransition::none);
    janela->add(*navegador);
    janela->show_all();
    montagem = std::make_unique<ContentNavigatorMount>(navegacao, *navegador);
  }
  void TearDown() override {
    montagem.reset();
    janela->remove();
    navegador.reset();
    janela.reset();
    AsyncTest::TearDown();
  }
  PaginaPtr pagina(std::string chave) {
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
  EXPECT_FALSE(primeiro->value->has_value());
  EXPECT_EQ(NavigatorAccess::currentRoute(*navegador), "secao");

  ASSERT_TRUE(navegacao.avancar());
  ASSERT_TRUE(ate([&] { return NavigationAccess::paginasAbertas(navegacao).size() == 1; }));
  EXPECT_EQ(NavigationAccess::paginasAbertas(navegacao)[0], filme);
  // A second page closes itself with a value.
  auto serie = pagina("serie:2");
  auto segundo = watch(navegacao.abrirPagina(serie));
  ASSERT_TRUE(ate([&] { return NavigationAccess::paginasAbertas(navegacao).size() == 2; }));
  ASSERT_TRUE(navegador->closePage(NavigatorAccess::currentPage(*navegador), std::any(42)));
  ASSERT_TRUE(ate([&] { return segundo->done; }));
  EXPECT_EQ(std::any_cast<int>(*segundo->value), 42);

  // A section change closes the rest without offering it to forward.
  navegacao.selecionarSecao(SecaoDesktop::filmes);
  narvo::test::runMainLoopFor(std::chrono::milliseconds(50));
  EXPECT_EQ(navegador->pageCount(), 1u);
  EXPECT_TRUE(navegacao.semPaginas());
  EXPECT_TRUE(NavigationAccess::paginasParaAvancar(navegacao).empty());
}

TEST_F(NavegadorDeConteudoTest, APageLeavesSlidingDownOffTheSectionFor220Ms) {
  auto* pilha = dynamic_cast<Gtk::Stack*>(navegador->get_child());
  ASSERT_NE(pilha, nullptr);
  auto filme = pagina("filme:1");
  auto aberta = watch(navegacao.abrirPagina(filme));
  ASSERT_TRUE(ate([&] { return NavigationAccess::paginasAbertas(navegacao).size() == 1; }));
  // The route animates its own entry; the stack only switches.
  EXPECT_EQ(pilha->get_transition_type(), Gtk::STACK_TRANSITION_TYPE_NONE);
  narvo::test::runMainLoopFor(std::chrono::milliseconds(300));
  ASSERT_TRUE(navegacao.voltar());
  EXPECT_EQ(pilha->get_transition_type(), Gtk::STACK_TRANSITION_TYPE_UNDER_DOWN);
  EXPECT_EQ(pilha->get_transition_duration(), 220u);
  EXPECT_EQ(NavigatorAccess::currentRoute(*navegador), "secao");
  ASSERT_TRUE(ate([&] { return aberta->done && !pilha->get_transition_running(); }));
}

TEST_F(NavegadorDeConteudoTest, UnmountingClosesThePagesAndEmptiesTheSlot) {
  auto aberta = watch(navegacao.abrirPagina(pagina("categoria:1")));
  ASSERT_TRUE(ate([&] { return NavigationAccess::paginasAbertas(navegacao).size() == 1; }));
  montagem.reset();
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
