/*
 * Draws one row whose mark, name and count follow a download state. The constructor and definir
 * store the state and count, and pintar derives the whole look from those two fields, so a new
 * visual rule belongs there. Icon and spinner share one cell and swap by visibility.
 */
#include "app/frame/ui/linha_do_catalogo.hpp"

#include <utility>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/frame/ui/dialogo_de_sincronizacao.hpp"
#include "app/shell/formatadores_de_exibicao.hpp"
#include "app/ui_kit/formatar_tamanho.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"

namespace narvo::frame {

using catalogue_data::EstadoDoCatalogo;
using ui_kit::paleta::textoApagado;
using ui_kit::paleta::textoClaro;

LinhaDoCatalogo::LinhaDoCatalogo(std::string rotulo, EstadoDoCatalogo estado, std::optional<std::int64_t> itens)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(12)), estado_(estado), itens_(itens), rotulo_(rotulo) {
  set_margin_top(core::scaledPx(7));
  set_margin_bottom(core::scaledPx(7));
  marca_.set_size_request(core::scaledPx(20), core::scaledPx(20));
  marca_.set_valign(Gtk::ALIGN_CENTER);
  icone_ = ui_kit::criarIcone("radio_button_unchecked", 20);
  marca_.pack_start(*icone_, true, true);
  giro_.set_margin_start(core::scaledPx(2));
  giro_.set_margin_end(core::scaledPx(2));
  giro_.set_margin_top(core::scaledPx(2));
  giro_.set_margin_bottom(core::scaledPx(2));
  // 16 plus a margin of 2 on both sides fills the same 20 units as the icon, so swapping the two
  // does not shift the name.
  giro_.set_size_request(core::scaledPx(16), core::scaledPx(16));
  ui_kit::estiloProprio(giro_, "color: " + textoClaro.css() + ";");
  marca_.pack_start(giro_, true, true);
  pack_start(marca_, Gtk::PACK_SHRINK);
  rotulo_.set_xalign(0);
  rotulo_.set_line_wrap(true);
  rotulo_.set_lines(2);
  rotulo_.set_ellipsize(Pango::ELLIPSIZE_END);
  // A tiny natural width keeps a long name from widening the dialog: the label takes the space the
  // row gives it, wraps to two lines and then ends in an ellipsis.
  rotulo_.set_max_width_chars(1);
  pack_start(rotulo_, true, true);
  ui_kit::estiloProprio(contagem_, "color: " + textoApagado.css() + "; font-size: " +
                                       ui_kit::cssPxDeTexto(12, core::currentUiScale()) +
                                       "; font-feature-settings: \"tnum\";");
  pack_start(contagem_, Gtk::PACK_SHRINK);
  show_all();
  // The route's show_all must not bring back what pintar hid.
  icone_->set_no_show_all(true);
  giro_.set_no_show_all(true);
  contagem_.set_no_show_all(true);
  // Called directly because definir would return early: the fields already hold the initial
  // values.
  pintar();
}

void LinhaDoCatalogo::definir(EstadoDoCatalogo estado, std::optional<std::int64_t> itens) {
  if (estado == estado_ && itens == itens_) return;
  estado_ = estado;
  itens_ = itens;
  pintar();
}

// While downloading, the hidden icon label still holds the previous state's name, so the state is
// checked before the label is read.
std::string LinhaDoCatalogo::marca() const { return estado_ == EstadoDoCatalogo::baixando ? "spinner" : icone_->get_text(); }

void LinhaDoCatalogo::pintar() {
  ++repinturas_;
  const bool baixando = estado_ == EstadoDoCatalogo::baixando;
  icone_->set_visible(!baixando);
  giro_.set_visible(baixando);
  if (baixando) giro_.start();
  else giro_.stop();
  switch (estado_) {
    case EstadoDoCatalogo::aguardando:
      icone_->set_text("radio_button_unchecked");
      ui_kit::estiloDoTexto(*icone_, textoApagado);
      break;
    case EstadoDoCatalogo::pronto:
      icone_->set_text("check");
      ui_kit::estiloDoTexto(*icone_, ui_kit::paleta::verdeDeSucesso);
      break;
    case EstadoDoCatalogo::falhou:
      icone_->set_text("error_outline");
      ui_kit::estiloDoTexto(*icone_, ui_kit::paleta::vermelhoDePerigo);
      break;
    case EstadoDoCatalogo::baixando: break;
  }
  ui_kit::estiloDoTexto(rotulo_, estado_ == EstadoDoCatalogo::aguardando ? textoApagado : textoClaro, 13.5);
  // An absent count hides the label, while a count of 0 is known and is shown.
  contagem_.set_visible(itens_.has_value());
  if (itens_) {
    auto t = textosDaSincronizacao();
    contagem_.set_text(shell::formatarNumero(double(*itens_), 0, t->localeName()));
  }
}

}  // namespace narvo::frame
