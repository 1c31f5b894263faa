/*
 * Keeps one text factor for the whole process, with 1.0 standing in for zero, negative or NaN
 * values, and multiplies scaled sizes by the zoom.
 */
#include "app/ui_kit/text_scale.hpp"

#include "app/ui_kit/escala_de_texto_desktop.hpp"

namespace narvo::ui_kit {

namespace {
double& fatorDaPlataforma() {
  static double f = 1.0;
  return f;
}
}  // namespace

double fatorDeTextoDaPlataforma() { return fatorDaPlataforma(); }
void definirFatorDeTextoDaPlataforma(double fator) { fatorDaPlataforma() = fator > 0 ? fator : 1.0; }

double tamanhoDeTexto(double logico, double zoom) { return escalaDeTextoAtual().scale(logico) * zoom; }

}  // namespace narvo::ui_kit
