/*
 * Static accessors take the dialog by const reference and return its current buttons, texts, bar
 * value and which of its parts are switched on, so a test can check a phase without driving the
 * dialog through them.
 */
#pragma once
// What the tests read of DialogoDeAtualizacaoDoApp: test support, outside the product class.
#include "app/frame/ui/dialogo_de_atualizacao_do_app.hpp"

namespace narvo::frame::test {

struct DialogoDeAtualizacaoDoAppTestAccess {
  // Null in a phase that has no such button, so check it before use and read it again after a
  // phase change.
  static ui_kit::BotaoDesktop* primaryButton(const DialogoDeAtualizacaoDoApp& t) { return t.primario_; }
  static ui_kit::BotaoDesktop* secondaryButton(const DialogoDeAtualizacaoDoApp& t) { return t.secundario_; }
  static shell::UpdateButtons buttons(const DialogoDeAtualizacaoDoApp& t) { return t.botoes_; }
  // The widget's own visible flag, which stays true even if a parent is hidden.
  static bool showsNotes(const DialogoDeAtualizacaoDoApp& t) { return t.c_->caixa.get_visible(); }
  static const CaixaDeNotas& notesBox(const DialogoDeAtualizacaoDoApp& t) { return t.c_->caixa; }
  static bool showsDownload(const DialogoDeAtualizacaoDoApp& t) { return t.c_->download.get_visible(); }
  static bool showsInstall(const DialogoDeAtualizacaoDoApp& t) { return t.c_->instalacao.get_visible(); }
  static std::string progressText(const DialogoDeAtualizacaoDoApp& t) { return t.c_->progresso.get_text(); }
  // Empty when the bar holds no value.
  static std::optional<double> barValue(const DialogoDeAtualizacaoDoApp& t) { return t.valorDaBarra_; }
  static bool showsFailure(const DialogoDeAtualizacaoDoApp& t) { return t.c_->falha.get_visible(); }
  static std::string failureText(const DialogoDeAtualizacaoDoApp& t) { return t.c_->falha.get_text(); }
};

}  // namespace narvo::frame::test
