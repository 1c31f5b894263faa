/*
 * Writes the style sheet shared by the search dialog, the catalogue pages, the favourites and
 * history, and the sports agenda. One function turns a zoom factor into the whole CSS text, and
 * the installer hands that function, not a finished text, to a sheet that follows the zoom.
 * Widgets take part only by carrying the class names used here, so renaming one means changing
 * both sides. Rules of equal specificity are settled by their order, so the state rules must stay
 * after the base rules they alter.
 */
#include "app/browse/ui/estilo_do_catalogo.hpp"

#include <gtkmm/styleprovider.h>

#include <string>

#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "app/ui_kit/ui/zoom_following_style_sheet.hpp"

namespace narvo::browse {

namespace {

// Lengths other than zero go through px or tx, so that they scale with z; colours and transition
// times do not depend on it.
std::string cssDoCatalogo(double z) {
  using ui_kit::branco;
  const auto px = [z](double v) { return ui_kit::cssPx(v, z); };
  // Font sizes have their own conversion, apart from the one for paddings, borders and radii.
  // Letter spacing uses px.
  const auto tx = [z](double v) { return ui_kit::cssPxDeTexto(v, z); };
  std::string c;
  // Appends one rule as "selector { body }" and a line break, so the order of the calls is the
  // order in the sheet.
  const auto regra = [&c](const std::string& seletor, const std::string& corpo) { c += seletor + " { " + corpo + " }\n"; };
  // Search dialog.
  regra(".nv-busca", "background-color: #1B1B22; border: " + px(1) + " solid " + branco(0.18).css() +
                         "; border-radius: " + px(16) + "; box-shadow: 0 " + px(18) + " " + px(44) + " rgba(0,0,0,0.7);");
  // The divider is a box with no content, so its minimum height is what makes it visible.
  regra(".nv-busca .divisor", "background-color: " + branco(0.078).css() + "; min-height: " + px(1) + ";");
  regra(".nv-busca box.linha-da-busca", "border-radius: " + px(10) + "; padding: 0 " + px(12) +
                                          "; transition: background-color 120ms linear;");
  // The extra class outranks the rule above and changes the padding alone: 4 on the right instead
  // of 12, with 12 kept on the left.
  regra(".nv-busca box.linha-da-busca.recente", "padding: 0 " + px(4) + " 0 " + px(12) + ";");
  regra(".nv-busca box.linha-da-busca.selecionado", "background-color: " + branco(0.10).css() + ";");
  regra(".nv-busca label.titulo-da-linha", "color: #F5F5F7; font-size: " + tx(14.5) + "; font-weight: 600;");
  // Overrides only the colour; size and weight still come from the rule above.
  regra(".nv-busca .selecionado label.titulo-da-linha", "color: white;");
  regra(".nv-busca label.meta-da-linha", "color: #8E8E99; font-size: " + tx(12.5) + ";");
  regra(".nv-busca label.texto-recente", "color: #E6E6EB; font-size: " + tx(13.5) + "; font-weight: 500;");
  regra(".nv-busca label.legenda-da-secao", "color: #8E8E99; font-size: " + tx(12) + "; font-weight: 600; letter-spacing: " +
                                               px(1.1) + ";");
  regra(".nv-busca label.total-da-secao", "color: #6E6E78; font-size: " + tx(12) + ";");
  regra(".nv-busca label.vazio", "color: #8E8E99; font-size: " + tx(13.5) + ";");
  regra(".nv-busca .tecla", "background-color: #25252E; border: " + px(1) + " solid " + branco(0.18).css() +
                                "; border-radius: " + px(5) + "; padding: " + px(1) + " " + px(6) + ";");
  regra(".nv-busca .tecla label", "color: #A0A0AA; font-size: " + tx(10.5) + "; font-weight: 700;");
  regra(".nv-busca label.dica-da-tecla", "color: #8E8E99; font-size: " + tx(12) + ";");
  regra(".nv-busca label.icone-apagado", "color: #8E8E99;");
  // Catalogue pages.
  regra(".nv-catalogo-lateral", "background-color: #08080A;");
  // The scroller and its viewport would paint the theme's background over the sidebar's colour, so
  // both are cleared.
  regra(".nv-catalogo-lateral scrolledwindow, .nv-catalogo-lateral viewport", "background: none; border: none;");
  regra(".nv-linha-da-categoria", "border-radius: " + px(8) + "; transition: background-color 120ms linear;");
  regra(".nv-linha-da-categoria.hover", "background-color: " + branco(0.05).css() + ";");
  // Equal in specificity to the hover rule, so it must stay below it: a selected row under the
  // pointer then keeps 0.11 and does not drop to 0.05.
  regra(".nv-linha-da-categoria.selecionado", "background-color: " + branco(0.11).css() + ";");
  regra(".nv-linha-da-categoria label.rotulo", "color: #B4B4BD; font-size: " + tx(13.5) + ";");
  regra(".nv-linha-da-categoria.hover label.rotulo", "color: white;");
  regra(".nv-linha-da-categoria.selecionado label.rotulo", "color: white; font-weight: 700;");
  regra(".nv-linha-da-categoria label.contagem", "color: #7A7A84; font-size: " + tx(11.5) + ";");
  regra(".nv-linha-da-categoria label.icone", "color: #9A9AA4;");
  regra(".nv-catalogo-lateral .divisor", "background-color: " + branco(0.07).css() + "; min-height: " + px(1) + ";");
  regra("label.nv-titulo-da-pagina", "color: white; font-size: " + tx(26) + "; font-weight: 700;");
  regra("label.nv-contagem-da-pagina", "color: #8E8E99; font-size: " + tx(14) + ";");
  regra("label.nv-vazio-da-pagina", "color: #8E8E99; font-size: " + tx(15) + ";");
  // The favourites and agenda pages' headers.
  regra("label.nv-titulo-da-secao", "color: #F5F5F7; font-size: " + tx(28) + "; font-weight: 700; letter-spacing: " +
                                        px(-0.5) + ";");
  regra("label.nv-linha-da-secao", "color: #B4B4BD; font-size: " + tx(13.5) + ";");
  // Favourites and history.
  regra(".nv-tile-do-historico", "border-radius: " + px(12) + "; padding: " + px(12) + "; background-color: " +
                                     branco(0.03).css() + "; transition: background-color 120ms linear;");
  regra(".nv-tile-do-historico.hover", "background-color: " + branco(0.07).css() + ";");
  // Sports agenda.
  regra("spinner.nv-spinner-da-agenda", "color: #E50914;");
  // The border is there at rest too, so a live card only recolours it and its contents do not
  // shift.
  regra(".nv-cartao-do-jogo", "background-color: #131318; border-radius: " + px(14) + "; border: " + px(1) + " solid " +
                                  branco(0.08).css() + "; padding: " + px(12) + " " + px(16) +
                                  "; transition: background-color 120ms linear, border-color 120ms linear;");
  regra(".nv-cartao-do-jogo.hover", "background-color: #1B1B22;");
  // Touches only the border colour and the hover rule only the background, so a live card under
  // the pointer shows both.
  regra(".nv-cartao-do-jogo.ao-vivo", "border-color: rgba(229,9,20,0.5);");
  regra(".nv-cartao-do-jogo label.liga", "color: #7C7C88; font-size: " + tx(12) + ";");
  // Sets the size alone; colour and weight come from one of the two classes below.
  regra(".nv-cartao-do-jogo label.time", "font-size: " + tx(14.5) + ";");
  regra(".nv-cartao-do-jogo label.time.enfatizado", "color: #F5F5F7; font-weight: 700;");
  regra(".nv-cartao-do-jogo label.time.apagado", "color: #B4B4BD; font-weight: 600;");
  // Tabular digits share one width, so a score going from 1 to 8 does not move the text beside it.
  regra(".nv-cartao-do-jogo label.placar", "color: #B4B4BD; font-size: " + tx(17) +
                                               "; font-weight: 800; font-feature-settings: \"tnum\";");
  // Changes colour and size only; the weight and the tabular digits carry over from the rule
  // above.
  regra(".nv-cartao-do-jogo label.placar.ao-vivo", "color: white; font-size: " + tx(19) + ";");
  regra(".nv-selo-do-jogo", "border-radius: " + px(7) + "; padding: " + px(4) + " " + px(9) + "; background-color: " +
                                branco(0.08).css() + ";");
  regra(".nv-selo-do-jogo label", "color: #B4B4BD; font-size: " + tx(11) + "; font-weight: 800; letter-spacing: " +
                                      px(0.3) + ";");
  regra(".nv-selo-do-jogo.ao-vivo", "background-color: #E50914;");
  regra(".nv-selo-do-jogo.em-breve", "background-color: #1B5E20;");
  // Needed because the base label colour is set on the label itself, so a colour on the badge
  // would not reach it.
  regra(".nv-selo-do-jogo.ao-vivo label, .nv-selo-do-jogo.em-breve label", "color: white;");
  regra(".nv-selo-do-jogo.horario label", "color: #F5F5F7;");
  // The minimum height excludes the border, so the chip is 34 + 2 * 1 = 36 high at zoom 1, and a
  // radius of 18 rounds its ends fully.
  regra(".nv-chip-da-competicao", "border-radius: " + px(18) + "; padding: 0 " + px(12) + "; min-height: " + px(34) +
                                      "; background-color: " + branco(0.06).css() + "; border: " + px(1) + " solid " +
                                      branco(0.08).css() + "; transition: background-color 120ms linear;");
  regra(".nv-chip-da-competicao.hover", "background-color: " + branco(0.12).css() + ";");
  // Placed after the hover rule, which has the same specificity, so a selected chip stays white
  // under the pointer.
  regra(".nv-chip-da-competicao.selecionado", "background-color: white; border-color: white;");
  regra(".nv-chip-da-competicao label.nome", "color: #B4B4BD; font-size: " + tx(12.5) + "; font-weight: 600;");
  regra(".nv-chip-da-competicao label.contagem", "color: rgba(180,180,189,0.6); font-size: " + tx(11.5) + ";");
  regra(".nv-chip-da-competicao.selecionado label.nome", "color: #0B0B0D;");
  // The count is the name's colour at 60 % in both states, so it has to turn dark along with the
  // name on the white chip.
  regra(".nv-chip-da-competicao.selecionado label.contagem", "color: rgba(11,11,13,0.6);");
  return c;
}

}  // namespace

void instalarEstiloDoCatalogo() {
  // Made on the first call and kept until the program ends; later calls use the same sheet. The
  // priority puts it above providers added at the plain application level and still below the
  // user's own style.
  static ui_kit::ZoomFollowingStyleSheet folha(cssDoCatalogo, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  folha.install();
}

}  // namespace narvo::browse
