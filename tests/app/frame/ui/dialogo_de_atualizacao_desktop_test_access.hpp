#pragma once
// What the tests read of DialogoDeAtualizacaoDesktop: test support, outside the product class.
#include "app/frame/ui/dialogo_de_atualizacao_desktop.hpp"

namespace narvo::frame::test {

struct DialogoDeAtualizacaoDesktopTestAccess {
  static double shownProgress(const DialogoDeAtualizacaoDesktop& t) { return t.progresso_; }
  static bool showsHint(const DialogoDeAtualizacaoDesktop& t) { return t.c_->dica.get_visible(); }
  static ui_kit::BotaoDesktop* primaryButton(const DialogoDeAtualizacaoDesktop& t) { return t.primario_; }
  static int barRepaints(const DialogoDeAtualizacaoDesktop& t) { return t.repinturasDaBarra_; }
};

}  // namespace narvo::frame::test
