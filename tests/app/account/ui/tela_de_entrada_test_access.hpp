#pragma once
// What the tests read of TelaDeEntrada: test support, outside the product class.
#include "app/account/ui/tela_de_entrada.hpp"

namespace narvo::account::test {

struct TelaDeEntradaTestAccess {
  static ui_kit::CampoDeTextoDesktop& emailField(TelaDeEntrada& t) { return *t.email_; }
  static ui_kit::CampoDeTextoDesktop& passwordField(TelaDeEntrada& t) { return *t.senha_; }
  static ui_kit::CampoDeTextoDesktop& confirmationField(TelaDeEntrada& t) { return *t.confirmacao_; }
  static PainelDeLoginPorQr& qrPanel(TelaDeEntrada& t) { return *t.qr_; }
  // The QR panel is on screen (wide window, sign-in mode).
  static bool qrPanelVisible(const TelaDeEntrada& t) { return t.painelDeQrVisivel(); }
};

}  // namespace narvo::account::test
