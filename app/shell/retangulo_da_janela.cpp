/*
 * Decides whether window bounds are usable. Two factories turn edges or a map into a rectangle, or
 * into nothing, and a separate test asks whether the strip used for dragging is still reachable on
 * some display.
 */
#include "app/shell/retangulo_da_janela.hpp"

#include <algorithm>
#include <cmath>

namespace narvo::shell {

std::optional<RetanguloDaJanela> RetanguloDaJanela::deRetangulo(double esquerda, double topo, double direita,
                                                                 double base) {
  double largura = direita - esquerda, altura = base - topo;
  // Needed before the size test: comparisons with NaN are false, so a NaN width would pass it. An
  // infinite right or bottom edge shows up as an infinite size.
  for (double v : {esquerda, topo, largura, altura})
    if (!std::isfinite(v)) return std::nullopt;
  if (largura < kLarguraMinima || altura < kAlturaMinima) return std::nullopt;
  return RetanguloDaJanela{esquerda, topo, largura, altura};
}

std::optional<RetanguloDaJanela> RetanguloDaJanela::deLimites(const engine::EncodableValue& limites) {
  const char* chaves[] = {"x", "y", "width", "height"};
  double v[4];
  for (int i = 0; i < 4; ++i) {
    const engine::EncodableValue* m = limites.find(chaves[i]);
    if (!m || !(m->is<double>() || m->is<std::int64_t>())) return std::nullopt;
    v[i] = m->asDouble();
  }
  return deRetangulo(v[0], v[1], v[0] + v[2], v[1] + v[3]);
}

MonitorArea areaVisivel(const engine::EncodableValue& monitor) {
  MonitorArea area;
  area.x = monitor.doubleOr("visibleX", 0);
  area.y = monitor.doubleOr("visibleY", 0);
  area.width = monitor.doubleOr("visibleWidth", monitor.doubleOr("width", 0));
  area.height = monitor.doubleOr("visibleHeight", monitor.doubleOr("height", 0));
  return area;
}

bool tituloVisivelEmAlgumMonitor(const RetanguloDaJanela& janela, const std::vector<MonitorArea>& monitores) {
  if (monitores.empty()) return true;
  Bordas b = janela.comoRetangulo();
  for (const auto& m : monitores) {
    // Negative when the two do not meet. With a display from 0 to 1920, a window at x = 1800
    // overlaps by 120 and passes; at 1801 it overlaps by 119 and fails.
    double largura = std::min(b.direita, m.right()) - std::max(b.esquerda, m.x);
    double altura = std::min(b.topo + kAlturaDaFaixaDoTitulo, m.bottom()) - std::max(b.topo, m.y);
    if (largura >= kSobreposicaoMinimaLargura && altura >= kSobreposicaoMinimaAltura) return true;
  }
  return false;
}

}  // namespace narvo::shell
