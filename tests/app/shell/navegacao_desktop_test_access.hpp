#pragma once
// What the tests read of NavegacaoDesktop: test support, outside the product class.
#include "app/shell/navegacao_desktop.hpp"

namespace narvo::shell::test {

struct NavegacaoDesktopTestAccess {
  static const std::vector<SecaoDesktop>& historicoDeVolta(const NavegacaoDesktop& t) { return t.historicoDeVolta_; }
  static const std::vector<SecaoDesktop>& historicoDeAvanco(const NavegacaoDesktop& t) { return t.historicoDeAvanco_; }
  static const std::vector<PaginaPtr>& paginasAbertas(const NavegacaoDesktop& t) { return t.paginasAbertas_; }
  static const std::vector<PaginaPtr>& paginasParaAvancar(const NavegacaoDesktop& t) { return t.paginasParaAvancar_; }
};

}  // namespace narvo::shell::test
