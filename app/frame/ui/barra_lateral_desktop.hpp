#pragma once
// The main shell's sidebar of sections, which animates its width at the breakpoint. Main thread
// only.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/frame/regras_da_casca.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::frame {

namespace test {
struct SidebarEntryTestAccess;
}

// One entry of the sidebar (42 px high). Main thread only.
class SidebarEntry : public ui_kit::AreaInterativaDesktop {
  // The tests reach its state through it.
  friend struct test::SidebarEntryTestAccess;

 public:
  SidebarEntry(const shell::ItemDaBarraLateral& item, std::function<void()> onPick);
  void setState(bool selected, bool expanded);
  // The downloads badge (0: hidden).
  void setCount(int count);
  shell::SecaoDesktop section() const { return item_.secao; }
  int count() const { return count_; }

 private:
  bool showsLabel() const;
  void redraw(const ui_kit::EstadoDaInteracao& state);
  shell::ItemDaBarraLateral item_;
  std::string label_;
  bool selected_ = false;
  bool expanded_ = true;
  int count_ = 0;
  Gtk::Overlay overlay_;
  Gtk::Box background_;
  Gtk::Box bar_;
  Gtk::Box row_;
  Gtk::Overlay iconBox_;
  Gtk::Label* icon_ = nullptr;
  Gtk::Label badge_;
  Gtk::Label text_;
  Gtk::Label hint_;
  ui_kit::FrameTicker barTicker_{bar_};
  double barOpacity_ = 0;
};

}  // namespace narvo::frame

namespace narvo::shell {
class PreferenciasDesktop;
}

namespace narvo::frame {

namespace test {
struct BarraLateralDesktopTestAccess;
}

class BarraLateralDesktop : public Gtk::Box {
  // The tests reach its state through it.
  friend struct test::BarraLateralDesktopTestAccess;

 public:
  BarraLateralDesktop(shell::NavegacaoDesktop& navegacao, std::shared_ptr<shell::PreferenciasDesktop> preferencias);
  // The window's logical width (the breakpoint).
  void definirLargura(double larguraLogica);
  int larguraAlvo() const;
  std::vector<SidebarEntry*> entradas() const { return entradas_; }
  SidebarEntry* entrada(shell::SecaoDesktop secao) const;
  void definirContagemDeDownloads(int quantidade);

 private:
  void atualizar();
  void animarLargura(int de, int para);

  shell::NavegacaoDesktop& navegacao_;
  std::shared_ptr<shell::PreferenciasDesktop> preferencias_;
  double largura_ = 0;
  bool expandida_ = true;
  bool primeira_ = true;
  int larguraMostrada_ = kLateralExpandida;
  Gtk::Box conteudo_;
  Gtk::ScrolledWindow rolagem_;
  Gtk::Box coluna_;
  Gtk::Box separador_;
  std::vector<SidebarEntry*> entradas_;
  ui_kit::FrameTicker tique_{*this};
  ui_kit::NotifierConnection ligacaoDaNavegacao_, ligacaoDasPreferencias_;
};

}  // namespace narvo::frame
