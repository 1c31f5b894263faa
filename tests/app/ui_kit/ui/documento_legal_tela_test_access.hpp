#pragma once
// What the tests read of DocumentoLegalTela: test support, outside the product class.
#include "app/ui_kit/ui/documento_legal_tela.hpp"

namespace narvo::ui_kit::test {

struct DocumentoLegalTelaTestAccess {
  static int readsStarted(const DocumentoLegalTela& t) { return t.leituras_; }
  // The error card's text; null unless the last read failed.
  static Gtk::Label* errorLabel(const DocumentoLegalTela& t) { return t.textoDoErro_; }
  static BotaoDesktop* backButton(const DocumentoLegalTela& t) { return t.voltar_; }
  static BotaoDesktop* footerButton(const DocumentoLegalTela& t) { return t.rodape_; }
  static BotaoDesktop* retryButton(const DocumentoLegalTela& t) { return t.tentar_; }
  static BotaoDesktop* reportButton(const DocumentoLegalTela& t) { return t.denunciar_; }
  static Gtk::Label* headerIcon(const DocumentoLegalTela& t) { return t.icone_; }
};

}  // namespace narvo::ui_kit::test
