#pragma once
// One view at a time, for the start-up flow and the gate. Main thread only.
#include <gtkmm/grid.h>

#include <memory>
#include <string>

#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::frame {

// One view at a time, swapped with a 320 ms cross-fade (in along the ease-out curve, out
// linearly); the outgoing view is freed on the next turn, so a view may cause its own swap.
class ViewSwitch : public Gtk::Grid {
 public:
  ViewSwitch();
  ~ViewSwitch() override;
  void trocar(std::string chave, std::unique_ptr<Gtk::Widget> vista);
  const std::string& chave() const { return chave_; }
  Gtk::Widget* vista() const { return entrando_.get(); }
  bool trocando() const { return tique_.running(); }

 protected:
  // Frees both views now (before a derived view's own state goes).
  void limpar();

 private:
  void terminar();
  std::string chave_;
  std::unique_ptr<Gtk::Widget> entrando_, saindo_;
  ui_kit::FrameTicker tique_{*this};
};

}  // namespace narvo::frame
