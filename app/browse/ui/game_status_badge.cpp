/*
 * Turns a game's state into a small label with a style class. The text and style are worked out
 * once, from the time passed in, and kept in selo_; the badge does not refresh itself as time
 * passes.
 */
#include "app/browse/ui/game_status_badge.hpp"

#include <gtkmm/label.h>

#include "app/browse/ui/pecas_da_agenda.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/cores.hpp"

namespace narvo::browse {

using detail::ponto;
using detail::textosDaAgendaAtual;

GameStatusBadge::GameStatusBadge(const Jogo& jogo, core::DateTime agora)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), selo_(gameStatusBadge(textosDaAgendaAtual(), jogo, agora)) {
  set_spacing(core::scaledPx(5));
  set_valign(Gtk::ALIGN_CENTER);
  auto ctx = get_style_context();
  ctx->add_class("nv-selo-do-jogo");
  switch (selo_.estilo) {
    case EstiloDoSelo::aoVivo: ctx->add_class("ao-vivo"); break;
    case EstiloDoSelo::emBreve: ctx->add_class("em-breve"); break;
    case EstiloDoSelo::horario: ctx->add_class("horario"); break;
    // Other styles keep just the base class.
    default: break;
  }
  // The live style alone gets a dot, packed first so it stands before the text.
  if (selo_.estilo == EstiloDoSelo::aoVivo) pack_start(*ponto(5, ui_kit::branco(1)), Gtk::PACK_SHRINK);
  auto* texto = Gtk::manage(new Gtk::Label(selo_.texto));
  pack_start(*texto, Gtk::PACK_SHRINK);
}

}  // namespace narvo::browse
