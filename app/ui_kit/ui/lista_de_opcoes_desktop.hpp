#pragma once
// The body of context menus and pickers: a floating panel inside the screen, sized to its widest
// entry, highlighted by the pointer or the arrow keys (with wrap-around); it closes before it runs
// the chosen entry's action. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/fixed.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <vector>

#include "app/core/async/task.hpp"
#include "app/ui_kit/item_de_menu_desktop.hpp"
#include "app/ui_kit/regras_do_menu.hpp"
#include "app/ui_kit/regras_de_toque.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::ui_kit {

class DesktopNavigator;

namespace test {
struct ListaDeOpcoesDesktopTestAccess;
}

// Fills the menu route: the panel placed at the anchor inside the route's area.
class ListaDeOpcoesDesktop : public Gtk::Fixed {
  // The tests reach its state through it.
  friend struct test::ListaDeOpcoesDesktopTestAccess;

 public:
  // `fechar` closes the route (without a value) and runs the chosen action, if any, once the
  // route has gone.
  using Fechar = std::function<void(std::function<void()> acao)>;
  ListaDeOpcoesDesktop(Ponto ancora, std::vector<ItemDeMenuDesktop> itens, double larguraPedida,
                       Alinhamento alinhamento, Fechar fechar);
  ~ListaDeOpcoesDesktop() override;

  Gtk::Widget& painel() { return painel_; }
  // Logical placement of the panel in the last layout.
  Retangulo posicao() const { return posicao_; }

  bool tratarTecla(GdkEventKey* ev);
  void mover(int passo);
  void escolher(int indice);

 protected:
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  void destacar(int indice);
  void rolarPara(int indice, bool bordaDeBaixo);
  double medirTexto(const std::string& texto, MenuTextStyle estilo);

  Ponto ancora_;
  std::vector<ItemDeMenuDesktop> itens_;
  double larguraPedida_;
  Alinhamento alinhamento_;
  Fechar fechar_;
  double larguraMedida_ = 0;
  int destaque_ = -1;
  bool escolhido_ = false;
  Retangulo posicao_;
  Gtk::EventBox painel_;
  Gtk::ScrolledWindow rolagem_;
  Gtk::Box coluna_;
  std::vector<Gtk::EventBox*> linhas_;
  FrameTicker tique_{rolagem_};  // the glide of rolarPara
};

// Opens the option list at `posicao` (the toplevel window's coordinates, as the tap targets'
// secondary action gives) over every page; completes when the menu closes.
core::Task<void> showContextMenu(Gtk::Widget* contexto, std::vector<ItemDeMenuDesktop> itens, Ponto posicao,
                                 double largura = 236, Alinhamento alinhamento = {});

}  // namespace narvo::ui_kit
