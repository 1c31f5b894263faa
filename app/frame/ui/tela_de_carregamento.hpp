#pragma once
// The start-up loading screen of one account. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <string>

#include "app/catalogue/xtream_account.hpp"
#include "app/frame/loading_screen_state.hpp"
#include "app/ui_kit/ui/barra_de_progresso_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::frame {

namespace test {
struct TelaDeCarregamentoTestAccess;
}

// The loading screen of one account: the brand frame with the ring, a close button, and a card
// with the account's name, the progress bar, the progress text and the percentage.
class TelaDeCarregamento : public Gtk::Overlay {
  // The tests reach its state through it.
  friend struct test::TelaDeCarregamentoTestAccess;

 public:
  TelaDeCarregamento(LoadingDependencies deps, catalogue::XtreamAccount conta, bool temCache,
                     LoadingActions acoes);
  ~TelaDeCarregamento() override;
  LoadingScreenState& estado() { return estado_; }
  std::string textoMostrado() const { return texto_.get_text(); }

 protected:
  void on_map() override;

 private:
  void mostrar();
  void mostrarEsgotado();
  LoadingScreenState estado_;
  bool iniciado_ = false;
  Gtk::Label nome_, texto_, porcentagem_, avisoEsgotado_;
  Gtk::Box esgotada_{Gtk::ORIENTATION_VERTICAL};
  ui_kit::BarraDeProgressoDesktop* barra_ = nullptr;
  ui_kit::NotifierConnection ligacao_;
};

}  // namespace narvo::frame
