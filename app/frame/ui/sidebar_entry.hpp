#pragma once
// One entry of the main shell's sidebar. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <string>

#include "app/frame/regras_da_casca.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::frame {

namespace test {
struct SidebarEntryTestAccess;
}

// One sidebar entry (42 px high).
class SidebarEntry : public ui_kit::AreaInterativaDesktop {
  // The tests reach its state through it.
  friend struct test::SidebarEntryTestAccess;

 public:
  SidebarEntry(const ItemDaBarraLateral& item, std::function<void()> aoEscolher);
  void definir(bool selecionada, bool expandida);
  // The downloads badge (0: hidden).
  void definirContagem(int quantidade);
  shell::SecaoDesktop secao() const { return item_.secao; }
  const std::string& rotulo() const { return rotulo_; }
  int contagem() const { return contagem_; }

 private:
  bool mostraRotulo() const;
  void redesenhar(const ui_kit::EstadoDaInteracao& estado);
  ItemDaBarraLateral item_;
  std::string rotulo_;
  bool selecionada_ = false;
  bool expandida_ = true;
  int contagem_ = 0;
  Gtk::Overlay sobreposicao_;
  Gtk::Box fundo_;
  Gtk::Box barra_;
  Gtk::Box linha_;
  Gtk::Overlay caixaDoIcone_;
  Gtk::Label* icone_ = nullptr;
  Gtk::Label selo_;
  Gtk::Label texto_;
  Gtk::Label dica_;
  ui_kit::FrameTicker tiqueDaBarra_{barra_};
  double opacidadeDaBarra_ = 0;
};

}  // namespace narvo::frame
