#pragma once
// What the tests and the sync dialog benchmark read of DialogoDeAtualizacaoDesktop and its list
// rows: test support, outside the product classes.
#include <string>

#include "app/frame/ui/dialogo_de_atualizacao_desktop.hpp"

namespace narvo::frame::test {

struct DialogoDeAtualizacaoDesktopTestAccess {
  static double shownProgress(const DialogoDeAtualizacaoDesktop& t) { return t.progresso_; }
  static bool showsHint(const DialogoDeAtualizacaoDesktop& t) { return t.c_->dica.get_visible(); }
  static ui_kit::BotaoDesktop* primaryButton(const DialogoDeAtualizacaoDesktop& t) { return t.primario_; }
  static int barRepaints(const DialogoDeAtualizacaoDesktop& t) { return t.repinturasDaBarra_; }
};

struct LinhaDoCatalogoTestAccess {
  static std::string countText(const LinhaDoCatalogo& t) { return t.contagem_.get_visible() ? t.contagem_.get_text() : ""; }
  static int repaints(const LinhaDoCatalogo& t) { return t.repinturas_; }
};

}  // namespace narvo::frame::test
