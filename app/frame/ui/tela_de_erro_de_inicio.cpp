/*
 * Lays out the start-up error once, in the constructor, as a centred column of title-bar slot,
 * icon, title and message; the class has no code that changes it afterwards.
 */
#include "app/frame/ui/tela_de_erro_de_inicio.hpp"

#include "app/ui_kit/ui/botoes.hpp"

namespace narvo::frame {

TelaDeErroDeInicio::TelaDeErroDeInicio(const std::string& titulo, const std::string& texto, int larguraMaxima)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), texto_(larguraMaxima) {
  set_name("tela-de-erro-de-inicio");
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);

  icone_ = ui_kit::criarIcone("error_outline", 56);  // the rounded variant is not in the icon font
  icone_->set_name("icone-do-erro");
  titulo_.set_text(titulo);
  titulo_.set_name("titulo-do-erro");
  titulo_.set_justify(Gtk::JUSTIFY_CENTER);

  texto_.set_text(texto);
  texto_.set_name("texto-do-erro");
  texto_.set_selectable(true);
  texto_.set_can_focus(false);  // selectable without grabbing the focus ring at start
  texto_.set_line_wrap(true);
  // Breaks inside a word when it has to, so a long path or identifier without spaces still wraps
  // within the label's maximum width.
  texto_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  texto_.set_justify(Gtk::JUSTIFY_CENTER);
  texto_.set_halign(Gtk::ALIGN_CENTER);

  pack_start(barra_, Gtk::PACK_SHRINK);
  pack_start(*icone_, Gtk::PACK_SHRINK);
  pack_start(titulo_, Gtk::PACK_SHRINK);
  pack_start(texto_, Gtk::PACK_SHRINK);
  show_all_children();
}

}  // namespace narvo::frame
