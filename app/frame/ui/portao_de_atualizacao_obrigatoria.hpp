#pragma once
// While the backend demands a newer build, only the forced-update screen shows: the gate swaps
// its content for a navigator of its own whose first page the builder makes, one per demanded
// build (a different demand starts a fresh screen), and swaps back when the demand clears.
#include <gtkmm/stack.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/core/async/value_notifier.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"

namespace narvo::frame {

using ConstrutorDaTelaObrigatoria = std::function<std::unique_ptr<Gtk::Widget>()>;
using BuildExigido = core::ValueNotifier<std::optional<std::int64_t>>;

namespace test {
struct PortaoDeAtualizacaoObrigatoriaTestAccess;
}

// Main thread. The content stays alive (hidden) while the screen shows; the caller owns it and
// it must outlive the gate's use of it. `exigida` (VersaoExigida's demanded build) must outlive
// the gate.
class PortaoDeAtualizacaoObrigatoria : public Gtk::Stack {
  // The tests reach its state through it.
  friend struct test::PortaoDeAtualizacaoObrigatoriaTestAccess;

 public:
  PortaoDeAtualizacaoObrigatoria(Gtk::Widget& conteudo, ConstrutorDaTelaObrigatoria construtor, BuildExigido& exigida);

  bool mostrandoTela() const { return tela_ != nullptr; }
  // Builds the screen again (fresh state) when one shows, e.g. after its action became known.
  void reconstruirTela();
  // The screen's own navigator while it shows, else null.
  ui_kit::DesktopNavigator* navegadorDaTela() const { return tela_.get(); }

 private:
  void aoMudar(bool mesmoIgual = false);

  Gtk::Widget& conteudo_;
  ConstrutorDaTelaObrigatoria construtor_;
  BuildExigido& exigida_;
  std::unique_ptr<ui_kit::DesktopNavigator> tela_;
  std::optional<std::int64_t> buildDaTela_;
  ui_kit::NotifierConnection ligacao_;
};

}  // namespace narvo::frame
