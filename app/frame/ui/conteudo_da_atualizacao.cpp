/*
 * Lays out the body of the app-update dialog as four stacked parts: notes, download, installation
 * and failure. The constructor only styles and packs them; texts, bar values and the choice of
 * visible parts are left to the code that holds the public members.
 */
#include "app/frame/ui/conteudo_da_atualizacao.hpp"

#include <initializer_list>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::frame {

using ui_kit::paleta::textoApagado;
using ui_kit::paleta::textoClaro;

ConteudoDaAtualizacao::ConteudoDaAtualizacao() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("conteudo-da-atualizacao");
  ui_kit::estiloDoTexto(baixando, textoClaro, 13.5, 500);
  textoQueQuebra(baixando);
  baixando.set_margin_bottom(core::scaledPx(12));
  progresso.set_xalign(0);
  progresso.set_margin_top(core::scaledPx(8));
  ui_kit::estiloDoTexto(progresso, textoApagado, 12);
  download.pack_start(baixando, Gtk::PACK_SHRINK);
  download.pack_start(barraDoDownload, Gtk::PACK_SHRINK);
  download.pack_start(progresso, Gtk::PACK_SHRINK);

  ui_kit::estiloDoTexto(instalando, textoClaro, 13.5, 500);
  textoQueQuebra(instalando);
  instalando.set_margin_bottom(core::scaledPx(12));
  notaDaInstalacao.set_margin_top(core::scaledPx(8));
  textoQueQuebra(notaDaInstalacao);
  ui_kit::estiloDoTexto(notaDaInstalacao, textoApagado, 12);
  instalacao.pack_start(instalando, Gtk::PACK_SHRINK);
  instalacao.pack_start(barraDaInstalacao, Gtk::PACK_SHRINK);
  instalacao.pack_start(notaDaInstalacao, Gtk::PACK_SHRINK);

  textoQueQuebra(falha);
  falha.set_name("falha-da-atualizacao");
  ui_kit::estiloDoTexto(falha, ui_kit::paleta::vermelhoDePerigo, 13.5);

  // show_all has to run first: once no_show_all is set, the part ignores show_all and its children
  // would stay hidden. The flag then keeps a later show_all on a parent from bringing back a part
  // the dialog has hidden.
  for (Gtk::Widget* parte : std::initializer_list<Gtk::Widget*>{&caixa, &download, &instalacao, &falha}) {
    pack_start(*parte, Gtk::PACK_SHRINK);
    parte->show_all();
    parte->set_no_show_all(true);
  }
}

}  // namespace narvo::frame
