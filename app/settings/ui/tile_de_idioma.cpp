/*
 * Builds one selectable row of the language list: a label that takes the free width and a check
 * icon at its end. The constructor sets up everything that stays fixed, including the selection,
 * which has no setter, so a new choice needs new tiles. Hover and focus reach aplicarEstado
 * through the callback registered last, and it restyles only the inner box.
 */
#include "app/settings/ui/tile_de_idioma.hpp"

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/ui_language.hpp"
#include "app/settings/regras_das_secoes.hpp"
#include "app/settings/ui/blocos_das_configuracoes.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::settings {

namespace pal = ui_kit::paleta;
using core::scaledPx;

TileDeIdioma::TileDeIdioma(const l10n::UiLanguage& idioma, bool selecionado, std::function<void()> escolher)
    : selecionado_(selecionado), linha_(Gtk::ORIENTATION_HORIZONTAL, scaledPx(10)) {
  set_name("idioma_" + idioma.code);
  ui_kit::InteractiveAreaOptions o;
  o.onTap = std::move(escolher);
  o.semanticLabel = rotuloDoIdioma(idioma);
  o.cursor = "pointer";
  definirOpcoes(std::move(o));
  definirAnel({.raio = 12});
  set_size_request(-1, scaledPx(52));
  rotulo_.set_text(rotuloDoIdioma(idioma));
  rotulo_.set_name("rotulo_do_idioma");
  rotulo_.set_ellipsize(Pango::ELLIPSIZE_END);
  rotulo_.set_lines(1);
  rotulo_.set_xalign(0);
  rotulo_.set_hexpand(true);
  // The label runs in its own direction; the tile's layout stays left-to-right.
  rotulo_.set_direction(idioma.isRtl ? Gtk::TEXT_DIR_RTL : Gtk::TEXT_DIR_LTR);
  ui_kit::estiloDoTexto(rotulo_, selecionado ? pal::textoClaro : pal::textoSuave, 15, selecionado ? 700 : 500);
  linha_.pack_start(rotulo_, Gtk::PACK_EXPAND_WIDGET);
  check_ = ui_kit::criarIcone("check_circle", 20);
  ui_kit::estiloDoTexto(*check_, pal::verdeDeSucesso);
  // An unselected tile keeps its icon and makes it transparent, so the label gets the same width
  // and ellipsis point in both states.
  check_->set_opacity(selecionado ? 1.0 : 0.0);
  linha_.pack_start(*check_, Gtk::PACK_SHRINK);
  add(linha_);
  definirConstrutor([this](const ui_kit::EstadoDaInteracao& e) { aplicarEstado(e); });
}

void TileDeIdioma::aplicarEstado(const ui_kit::EstadoDaInteracao& e) {
  // Selection wins over interaction: a selected tile stays at 0.10 under the pointer, while an
  // unselected one goes from 0.035 to 0.07 on hover or focus. The border ignores both.
  const double fundo = selecionado_ ? 0.10 : (e.hovered || e.focused ? 0.07 : 0.035);
  const double borda = selecionado_ ? 0.42 : 0.08;
  const double espessura = selecionado_ ? 1.5 : 1.0;
  ui_kit::estiloProprio(linha_, "background-color: " + ui_kit::branco(fundo).css() + "; border: " + ui_kit::cssLength(espessura) +
                                    " solid " + ui_kit::branco(borda).css() + "; border-radius: " + ui_kit::cssLength(12) +
                                    "; padding: 0 " + ui_kit::cssLength(14) + " 0 " + ui_kit::cssLength(16) + ";");
}

}  // namespace narvo::settings
