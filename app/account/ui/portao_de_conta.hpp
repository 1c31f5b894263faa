#pragma once
// The home view of the desktop frame: between the account session and the rest of the interface.
// While the session starts it shows the splash, without a user the sign-in screen, with one the
// signed-in view. It rebuilds only when (user present, initialized) changes, cross-fades over
// 320 ms and destroys the outgoing view when the fade ends, so a sign-out always gives a fresh
// sign-in screen. The frame hands it the splash and the signed-in view (the account screens never
// link the shell's screens). Main thread only.
#include <gtkmm/grid.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/account/auth_provider.hpp"
#include "app/shell/acoes_desktop.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::account {

enum class VistaDoPortao { abertura, entrada, conta };

// First match wins: not initialized (even with a restored user), no user, a user.
VistaDoPortao vistaDoPortao(bool temUsuario, bool inicializado);
// "abertura", "entrada", "conta".
const char* chaveDaVista(VistaDoPortao vista);

inline constexpr gint64 kDuracaoDaTrocaUs = 320'000;

struct ConstrutoresDoPortao {
  std::function<std::unique_ptr<Gtk::Widget>()> abertura;
  // The signed-in view, given the shell actions unchanged.
  std::function<std::unique_ptr<Gtk::Widget>(std::shared_ptr<shell::AcoesDesktop>)> conta;
  // TelaDeEntrada when empty.
  std::function<std::unique_ptr<Gtk::Widget>()> entrada;
};

namespace test {
struct PortaoDeContaTestAccess;
}

class PortaoDeConta : public Gtk::Grid {
  // The tests reach its state through it.
  friend struct test::PortaoDeContaTestAccess;

 public:
  PortaoDeConta(std::shared_ptr<shell::AcoesDesktop> acoes, ConstrutoresDoPortao construtores);
  ~PortaoDeConta() override;


 private:
  void reler();
  void passo(gint64 decorridoUs);
  void terminarTroca();

  std::shared_ptr<shell::AcoesDesktop> acoes_;
  ConstrutoresDoPortao construtores_;
  std::shared_ptr<AuthProvider> auth_;
  std::optional<VistaDoPortao> vista_;
  std::unique_ptr<Gtk::Widget> entrando_, saindo_;
  int construcoes_ = 0;
  ui_kit::NotifierConnection ligacao_;
  ui_kit::FrameTicker tique_{*this};
};

}  // namespace narvo::account
