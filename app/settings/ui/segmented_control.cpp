/*
 * Draws a row of labelled segments with at most one highlighted, and reports the index of the one
 * tapped. The constructor builds everything: each segment is an interactive area around a fill box
 * around a label. A tap only calls escolher; the highlight is fixed at construction, so showing
 * another choice takes a new control.
 */
#include "app/settings/ui/segmented_control.hpp"

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/settings/ui/blocos_das_configuracoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::settings {

namespace pal = ui_kit::paleta;
using core::scaledPx;

// An index outside the labels counts as no highlight: with three labels, 2 marks the last one and
// 3 marks none.
SegmentosDeAjuste::SegmentosDeAjuste(std::vector<std::string> rotulos, std::optional<std::size_t> destacado,
                                     std::function<void(std::size_t)> escolher)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, scaledPx(2)),
      destacado_(destacado && *destacado < rotulos.size() ? destacado : std::nullopt) {
  get_style_context()->add_class("segmentos-de-configuracoes");
  set_name("segmentos");
  set_valign(Gtk::ALIGN_CENTER);
  set_halign(Gtk::ALIGN_END);
  ui_kit::estiloProprio(*this, "background-color: " + ui_kit::branco(0.05).css() + "; border: " + ui_kit::cssLength(1) +
                                   " solid " + ui_kit::branco(0.1).css() + "; border-radius: " + ui_kit::cssLength(9) +
                                   "; padding: " + ui_kit::cssLength(3) + ";");
  for (std::size_t i = 0; i < rotulos.size(); ++i) {
    ui_kit::InteractiveAreaOptions a;
    // Each handler keeps its own copy of the callback and index, as both outlive the loop only
    // that way. An empty callback makes taps do nothing.
    a.onTap = [escolher, i] {
      if (escolher) escolher(i);
    };
    a.semanticLabel = rotulos[i];
    auto* segmento = Gtk::make_managed<ui_kit::AreaInterativaDesktop>(std::move(a));
    segmento->set_size_request(scaledPx(40), -1);
    // An empty optional equals no index, so without a highlight every segment takes the plain
    // name.
    segmento->set_name(destacado_ == i ? "segmento_destacado" : "segmento");
    // The fill lies on a box of its own: a widget keeps one look of its own, so a fill set on
    // the label would replace the label's dark text colour (white on white).
    auto* fundo = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    fundo->set_name("fundo_do_segmento");
    auto* rotulo = Gtk::make_managed<Gtk::Label>(rotulos[i]);
    rotulo->set_name("rotulo_do_segmento");
    rotulo->set_xalign(0.5);
    fundo->set_center_widget(*rotulo);
    segmento->add(*fundo);
    const bool cheio = destacado_ == i;
    ui_kit::estiloDoTexto(*rotulo, cheio ? pal::textoQuasePreto : pal::textoSuave, 13, 700);
    segmento->definirAnel(ui_kit::AnelDeFocoDesktop{7, 1, 2});
    // Chooses the fill from the interaction state: a highlighted segment stays solid white, and
    // hovering tints only the others.
    segmento->definirConstrutor([fundo, cheio](const ui_kit::EstadoDaInteracao& e) {
      const auto cor = cheio ? ui_kit::branco(1) : e.hovered ? ui_kit::branco(0.08) : ui_kit::transparente();
      ui_kit::estiloProprio(*fundo, "background-color: " + cor.css() + "; border-radius: " + ui_kit::cssLength(7) +
                                        "; padding: " + ui_kit::cssLength(6) + " " + ui_kit::cssLength(12) + ";");
    });
    pack_start(*segmento, Gtk::PACK_SHRINK);
    // The box owns the managed segments; this list only points to them.
    segmentos_.push_back(segmento);
  }
  show_all();
}

}  // namespace narvo::settings
