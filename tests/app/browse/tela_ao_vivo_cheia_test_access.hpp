#pragma once
// The live view's layers as the window tests reach them: test support, outside the product class.
#include "app/browse/ui/tela_ao_vivo_cheia.hpp"
#include "app/playback/ui/player_auto_hide.hpp"
#include "app/playback/ui/player_icon_button.hpp"

namespace narvo::browse::test {

struct TelaAoVivoCheiaTestAccess {
  static playback::PlayerVideoView& video(TelaAoVivoCheia& t) { return *t.video_; }
  static Gtk::Widget& painel(TelaAoVivoCheia& t) { return *t.painel_; }
  static playback::PlayerAutoHide& ocultarTopo(TelaAoVivoCheia& t) { return *t.ocultarTopo_; }
  static Gtk::Widget& caixaDoNumero(TelaAoVivoCheia& t) { return t.caixaDoNumero_; }
  static playback::PlayerIconButton& botaoRestaurar(TelaAoVivoCheia& t) { return *t.restaurar_; }
  static Gtk::EventBox& camadaDeCliques(TelaAoVivoCheia& t) { return t.cliques_; }
  // 0 closed … 1 open, as drawn now.
  static double aberturaDoPainel(const TelaAoVivoCheia& t) { return t.abertura_; }
};

}  // namespace narvo::browse::test
