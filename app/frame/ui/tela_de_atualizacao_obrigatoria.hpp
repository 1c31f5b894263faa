#pragma once
// The screen shown instead of everything while the backend demands a newer build: the
// system-update icon, the title, a notice after a check that found nothing, and one primary
// "Update now" button running the injected check.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>

#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/lifetime_token.hpp"
#include "app/core/async/task.hpp"
#include "app/frame/ui/rotulo_com_largura_maxima.hpp"
#include "app/frame/ui/tela_de_erro_de_inicio.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"

namespace narvo::frame {

// Checks for the update and offers it; true when an update was offered, false when none was
// (the notice then shows). Runs on the main thread; a failure counts as false.
using AcaoDeAtualizar = std::function<core::Task<bool>()>;

inline constexpr int kLarguraMaximaDaAtualizacao = 520;

namespace test {
struct TelaDeAtualizacaoObrigatoriaTestAccess;
}

// Main thread. Texts come from the current message set (the built-in texts without one).
class TelaDeAtualizacaoObrigatoria : public Gtk::Box {
  // The tests reach its state through it.
  friend struct test::TelaDeAtualizacaoObrigatoriaTestAccess;

 public:
  // Without an action the button is disabled. verificarAoAbrir runs the check once after the
  // first frame, as the update service's own check wants; an action that opens something
  // outside the program should wait for the press.
  // textoDoAviso gives the notice's text after each check (the failure kind's after a failed
  // one); without it the notice says the update could not be downloaded.
  explicit TelaDeAtualizacaoObrigatoria(AcaoDeAtualizar acao, bool verificarAoAbrir = false,
                                        std::function<std::string()> textoDoAviso = {});
  ~TelaDeAtualizacaoObrigatoria() override;

  // The check: nothing while one runs or without an action.
  void verificar();
  const Gtk::Label& titulo() const { return titulo_; }
  ui_kit::BotaoDesktop& botao() { return *botao_; }

 protected:
  void on_map() override;

 private:
  static core::Task<void> executar(TelaDeAtualizacaoObrigatoria* tela, core::LifetimeToken viva);
  void aplicarEstado();

  AcaoDeAtualizar acao_;
  bool verificarAoAbrir_;
  std::function<std::string()> textoDoAviso_;
  bool ocupada_ = false;
  core::LifetimeGuard vida_;
  Gtk::Label* icone_;
  Gtk::Label titulo_;
  RotuloComLarguraMaxima aviso_{kLarguraMaximaDaAtualizacao};
  ui_kit::BotaoDesktop* botao_;
};

}  // namespace narvo::frame
