#include "app/ui_kit/aplicar_zoom.hpp"

#include <cmath>

#include "app/ui_kit/escala_de_texto_desktop.hpp"
#include "app/ui_kit/linear_scale.hpp"

namespace narvo::ui_kit {

namespace {
MediaMargins dividir(const MediaMargins& m, double z) { return {m.esquerda / z, m.topo / z, m.direita / z, m.base / z}; }
}  // namespace

MediaMetrics aplicarZoom(const MediaMetrics& envolvente, double zoom) {
  const double z = std::isfinite(zoom) && zoom > 0 ? zoom : 1.0;
  MediaMetrics m;
  m.largura = envolvente.largura / z;
  m.altura = envolvente.altura / z;
  m.preenchimento = dividir(envolvente.preenchimento, z);
  m.preenchimentoDaVista = dividir(envolvente.preenchimentoDaVista, z);
  m.recortesDaVista = dividir(envolvente.recortesDaVista, z);
  m.razaoDePixels = envolvente.razaoDePixels * z;
  auto base = envolvente.escalaDeTexto ? envolvente.escalaDeTexto : std::make_shared<const LinearScale>(1.0);
  m.escalaDeTexto = std::make_shared<const EscalaDeTextoDesktop>(std::move(base));
  return m;
}

}  // namespace narvo::ui_kit
