#pragma once
// What the tests read of TelaDeErroDeInicio: test support, outside the product class.
#include "app/frame/ui/tela_de_erro_de_inicio.hpp"

namespace narvo::frame::test {

struct TelaDeErroDeInicioTestAccess {
  static const Gtk::Label& titleLabel(const TelaDeErroDeInicio& t) { return t.titulo_; }
  static const Gtk::Label& textLabel(const TelaDeErroDeInicio& t) { return t.texto_; }
};

}  // namespace narvo::frame::test
