#pragma once
// What the tests read of TelaDeAtualizacaoObrigatoria: test support, outside the product class.
#include "app/frame/ui/tela_de_atualizacao_obrigatoria.hpp"

namespace narvo::frame::test {

struct TelaDeAtualizacaoObrigatoriaTestAccess {
  static bool busy(const TelaDeAtualizacaoObrigatoria& t) { return t.ocupada_; }
  static bool showsNotice(const TelaDeAtualizacaoObrigatoria& t) { return t.aviso_.get_visible(); }
  static const Gtk::Label& notice(const TelaDeAtualizacaoObrigatoria& t) { return t.aviso_; }
};

}  // namespace narvo::frame::test
