#pragma once
// What the tests read of PortaoDeConta: test support, outside the product class.
#include "app/account/ui/portao_de_conta.hpp"

namespace narvo::account::test {

struct PortaoDeContaTestAccess {
  static std::optional<VistaDoPortao> currentView(const PortaoDeConta& t) { return t.vista_; }
  static Gtk::Widget* view(const PortaoDeConta& t) { return t.entrando_.get(); }
  static Gtk::Widget* leavingView(const PortaoDeConta& t) { return t.saindo_.get(); }
  static bool switching(const PortaoDeConta& t) { return t.tique_.running(); }
  // How many views were built: a notification that keeps the pair builds none.
  static int builds(const PortaoDeConta& t) { return t.construcoes_; }
};

}  // namespace narvo::account::test
