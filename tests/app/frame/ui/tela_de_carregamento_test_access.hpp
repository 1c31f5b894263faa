#pragma once
// What the tests read of TelaDeCarregamento: test support, outside the product class.
#include "app/frame/ui/tela_de_carregamento.hpp"

namespace narvo::frame::test {

struct TelaDeCarregamentoTestAccess {
  static std::string shownPercentage(const TelaDeCarregamento& t) { return t.porcentagem_.get_text(); }
  // The gave-up box (its message and retry button), shown while the state is esgotado().
  static Gtk::Widget& timedOutBox(TelaDeCarregamento& t) { return t.esgotada_; }
};

}  // namespace narvo::frame::test
