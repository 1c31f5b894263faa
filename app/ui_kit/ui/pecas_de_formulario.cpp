/*
 * Holds what the form pieces share: a helper that sets a label's line height through Pango
 * attributes, and a function that returns their stylesheet for one zoom. The helper acts on a
 * single label, while the stylesheet reaches widgets through their classes.
 */
#include "app/ui_kit/ui/pecas_de_formulario.hpp"

#include <pango/pango.h>

#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"

namespace narvo::ui_kit {

void definirAlturaDaLinha(Gtk::Label& rotulo, double fator) {
  PangoAttrList* lista = pango_attr_list_new();
  // The list takes ownership of the attribute, so only the list is released below.
  pango_attr_list_insert(lista, pango_attr_line_height_new(fator));
  // Replaces any attribute list set on the label before. The label keeps its own reference, which
  // is why ours is dropped next.
  gtk_label_set_attributes(rotulo.gobj(), lista);
  pango_attr_list_unref(lista);
}

std::string cssDePecasDeFormulario(double z) {
  auto p = [z](double l) { return cssPx(l, z); };
  auto t = [z](double l) { return cssPxDeTexto(l, z); };
  std::string css;
  css += ".nv-aviso-em-linha { padding: " + p(10) + " " + p(12) + "; border-radius: " + p(9) + "; border: " + p(1) +
         " solid; }\n";
  css += ".nv-aviso-em-linha label.mensagem { font-size: " + t(13) + "; color: " + hex(0xF5F5F7, 0.95).css() + "; }\n";
  css += ".nv-link-de-texto label { font-size: " + t(12) + "; color: " + paleta::textoSuave.css() +
         "; text-decoration-line: none; transition: color 120ms linear; }\n";
  // Only the colour has a transition, so the underline appears at once while the text brightens
  // over 120 ms.
  css += ".nv-link-de-texto.hover label, .nv-link-de-texto.foco label { color: " + branco(1).css() +
         "; text-decoration-line: underline; text-decoration-color: " + branco(1).css() + "; }\n";
  // The 11 px radius is half of 20 + 2 × 1 px, which makes the box a circle.
  css += ".nv-passo-numerado .circulo { background-color: " + branco(0.09).css() + "; border: " + p(1) + " solid " +
         branco(0.08).css() + "; border-radius: " + p(11) + "; min-width: " + p(20) + "; min-height: " + p(20) +
         "; }\n";
  css += ".nv-passo-numerado label.numero { font-size: " + t(11.5) + "; font-weight: 700; color: " +
         paleta::textoClaro.css() + "; }\n";
  css += ".nv-passo-numerado label.texto { font-size: " + t(13.5) + "; color: " + paleta::textoSuave.css() + "; }\n";
  return css;
}

}  // namespace narvo::ui_kit
