/*
 * Stacks the logo and two fixed text lines in one vertical column, each packed to keep its own
 * height and named so that CSS can select it.
 */
#include "app/frame/ui/bloco_da_marca.hpp"

namespace narvo::frame {

BlocoDaMarca::BlocoDaMarca(bool anel) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), logo_(112, anel) {
  set_name("bloco-da-marca");
  logo_.set_halign(Gtk::ALIGN_CENTER);
  marca_.set_name("marca-narvo");
  marca_.set_text("NARVO");
  subtitulo_.set_name("marca-player");
  subtitulo_.set_text("PLAYER");
  pack_start(logo_, Gtk::PACK_SHRINK);
  pack_start(marca_, Gtk::PACK_SHRINK);
  pack_start(subtitulo_, Gtk::PACK_SHRINK);
}

}  // namespace narvo::frame
