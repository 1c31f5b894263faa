#pragma once
// A content row's arrows, see-all button, title and options as the window tests reach them:
// test support, outside the product class.
#include <gtkmm/label.h>

#include "app/browse/ui/content_row.hpp"

namespace narvo::browse::test {

struct ContentRowTestAccess {
  static bool hovered(const ContentRow& r) { return r.hovered_; }
  static SetasDaFileira arrows(const ContentRow& r) { return r.setas_; }
  // Times the arrow flags changed.
  static int arrowChanges(const ContentRow& r) { return r.mudancasDasSetas_; }
  static bool animating(const ContentRow& r) { return r.tique_.running(); }
  static double buttonOpacity(const ContentRow& r) { return r.opacidadeDoBotao_; }
  static ui_kit::SetaDaFileira& leftArrow(ContentRow& r) { return *r.esquerda_; }
  static ui_kit::SetaDaFileira& rightArrow(ContentRow& r) { return *r.direita_; }
  static ui_kit::BotaoDesktop* actionButton(ContentRow& r) { return r.acao_; }
  static const Gtk::Label& title(const ContentRow& r) { return r.titulo_; }
  static const OpcoesDaFileira& options(const ContentRow& r) { return r.opcoes_; }
};

}  // namespace narvo::browse::test
