#include "app/ui_kit/aplicar_zoom.hpp"

#include <cmath>

namespace narvo::ui_kit {

namespace {
MargensDaMidia dividir(const MargensDaMidia& m, double z) { return {m.esquerda / z, m.topo / z, m.direita / z, m.base / z}; }
}  // namespace

MetricasDaMidia aplicarZoom(const MetricasDaMidia& envolvente, double zoom) {
  const double z = std::isfinite(zoom) && zoom > 0 ? zoom : 1.0;
  MetricasDaMidia m;
  m.largura = envolvente.largura / z;
  m.altura = envolvente.altura / z;
  m.preenchimento = dividir(envolvente.preenchimento, z);
  m.preenchimentoDaVista = dividir(envolvente.preenchimentoDaVista, z);
  m.recortesDaVista = dividir(envolvente.recortesDaVista, z);
  m.razaoDePixels = envolvente.razaoDePixels * z;
  auto base = envolvente.escalaDeTexto ? envolvente.escalaDeTexto : std::make_shared<const EscalaLinear>(1.0);
  m.escalaDeTexto = std::make_shared<const EscalaDeTextoDesktop>(std::move(base));
  return m;
}

}  // namespace narvo::ui_kit
