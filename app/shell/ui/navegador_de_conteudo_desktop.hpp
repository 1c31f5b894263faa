#pragma once
// The navigation state's navigator interface over the kit's NavegadorDesktop, and the route of a
// page (rotaDePaginaDesktop): the page's view fades in and slides up from 1.5 % of its height on
// the frame clock. While a MontagemDoNavegadorDeConteudo lives, the navigator it was given is the
// content navigator of NavegacaoDesktop (chaveDoNavegador) and reports to its observer.
#include <gtkmm/box.h>

#include <memory>

#include "app/shell/navegacao_desktop.hpp"
#include "app/ui_kit/ui/navegador_desktop.hpp"
#include "app/ui_kit/ui/tique_de_quadros.hpp"

namespace narvo::shell {

inline constexpr int kEntradaDaPaginaMs = 160;
inline constexpr int kSaidaDaPaginaMs = 220;

// The view of a page route: the page built with `contexto`, faded and slid in once mapped.
class RotaDePaginaDesktop : public Gtk::Box {
 public:
  RotaDePaginaDesktop(const PaginaPtr& pagina, Gtk::Widget& contexto);

 protected:
  void on_map() override;

 private:
  std::unique_ptr<Gtk::Widget> conteudo_;
  ui_kit::TiqueDeQuadros tique_{*this};
};

std::unique_ptr<Gtk::Widget> rotaDePaginaDesktop(const PaginaPtr& pagina, Gtk::Widget& contexto);

class NavegadorDeConteudoDesktop final : public NavegadorDePaginas {
 public:
  explicit NavegadorDeConteudoDesktop(ui_kit::NavegadorDesktop& navegador) : navegador_(navegador) {}
  core::Task<std::any> empurrarPagina(PaginaPtr pagina) override;
  void desempilhar() override { navegador_.desempilhar(); }
  void desempilharAtePrimeira() override { navegador_.voltarAtePrimeira(); }

 private:
  ui_kit::NavegadorDesktop& navegador_;
};

// Held beside the navigator and destroyed before it; unmounting closes the pages over the section.
class MontagemDoNavegadorDeConteudo {
 public:
  MontagemDoNavegadorDeConteudo(NavegacaoDesktop& navegacao, ui_kit::NavegadorDesktop& navegador);
  ~MontagemDoNavegadorDeConteudo();
  MontagemDoNavegadorDeConteudo(const MontagemDoNavegadorDeConteudo&) = delete;
  MontagemDoNavegadorDeConteudo& operator=(const MontagemDoNavegadorDeConteudo&) = delete;

 private:
  NavegacaoDesktop& navegacao_;
  ui_kit::NavegadorDesktop& navegador_;
  NavegadorDeConteudoDesktop adaptador_;
};

}  // namespace narvo::shell
