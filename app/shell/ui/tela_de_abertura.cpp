#include "app/shell/ui/tela_de_abertura.hpp"

namespace narvo::shell {

TelaDeAbertura::TelaDeAbertura() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 18) {
  set_name("tela-de-abertura");
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  marca_.set_text("Narvo");
  marca_.set_name("marca-da-abertura");
  roda_.set_size_request(28, 28);
  roda_.start();
  pack_start(marca_, Gtk::PACK_SHRINK);
  pack_start(roda_, Gtk::PACK_SHRINK);
  show_all_children();
}

}  // namespace narvo::shell
