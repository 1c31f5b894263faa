#pragma once
// The main shell's sidebar of sections, which animates its width at the breakpoint. Main thread
// only.
#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <string>
#include <vector>

#include "app/frame/regras_da_casca.hpp"
#include "app/frame/ui/sidebar_entry.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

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
