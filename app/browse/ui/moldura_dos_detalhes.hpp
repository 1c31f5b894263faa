#pragma once
// The movie and series pages' frame: the scroll view on the page colour with the back button over
// it. Main thread.
#include <gtkmm/box.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/core/async/lifetime_guard.hpp"
#include "app/ui_kit/ui/rolagem_suave_desktop.hpp"

namespace narvo::ui_kit {
class BotaoDeIconeDesktop;
}

namespace narvo::browse {

// The page: a vertical scroll view holding `conteudo()` (56 px free at the bottom) on #0B0B0D,
// and the back button 24 px from the left and 18 px from the top. `voltar` runs the shell's back.
// Sizes set in code are taken at build time: a zoom change builds the back button again and then
// calls aoMudarDeEscala, on the next idle turn, for the page to build its content at the new zoom.
class MolduraDosDetalhes : public Gtk::Overlay {
 public:
  MolduraDosDetalhes(std::string nome, std::function<void()> voltar);
  ~MolduraDosDetalhes() override;
  Gtk::Box& conteudo() { return conteudo_; }
  Gtk::ScrolledWindow& rolagem() { return rolagem_; }
  ui_kit::BotaoDeIconeDesktop& botaoDeVoltar() { return *voltar_; }

 protected:
  virtual void aoMudarDeEscala() {}

 private:
  void construirVoltar();
  void seguirAEscala();
  Gtk::ScrolledWindow rolagem_;
  Gtk::Box conteudo_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<ui_kit::RolagemSuaveDesktop> suave_;
  std::function<void()> acaoDeVoltar_;
  ui_kit::BotaoDeIconeDesktop* voltar_ = nullptr;
  double escala_ = 1;
  bool reconstrucaoPendente_ = false;
  std::uint64_t ouvinteDaEscala_ = 0;
  core::LifetimeGuard vidaDaMoldura_;
};

}  // namespace narvo::browse
