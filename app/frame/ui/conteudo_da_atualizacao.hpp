#pragma once
// The app-update dialog's content under its header. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <optional>

#include "app/frame/ui/caixa_de_notas.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/barra_de_progresso_desktop.hpp"

namespace narvo::frame {

// The dialog's content under its header; made before the frame, which holds it.
class ConteudoDaAtualizacao : public Gtk::Box {
 public:
  ConteudoDaAtualizacao();
  CaixaDeNotas caixa{"", ""};
  Gtk::Box download{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label baixando, progresso;
  ui_kit::BarraDeProgressoDesktop barraDoDownload{0.0, false};
  Gtk::Box instalacao{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label instalando, notaDaInstalacao;
  ui_kit::BarraDeProgressoDesktop barraDaInstalacao{std::nullopt, false};
  Gtk::Label falha;
};

}  // namespace narvo::frame
