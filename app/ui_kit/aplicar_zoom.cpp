/*
 * Divides sizes and margins by the zoom and multiplies the pixel ratio by it, so the device pixels
 * covered stay the same: 1280 wide at ratio 1 and zoom 1.25 becomes 1024 at 1.25.
 */
#include "app/ui_kit/aplicar_zoom.hpp"

#include <cmath>

#include "app/ui_kit/escala_de_texto_desktop.hpp"
#include "app/ui_kit/linear_scale.hpp"

namespace narvo::ui_kit {

namespace {
MediaMargins dividir(const MediaMargins& m, double z) { return {m.left / z, m.top / z, m.right / z, m.bottom / z}; }
}  // namespace

MediaMetrics aplicarZoom(const MediaMetrics& envolvente, double zoom) {
  // Infinity falls back to 1.0 too; as a divisor it would turn sizes into 0.
  const double z = std::isfinite(zoom) && zoom > 0 ? zoom : 1.0;
  MediaMetrics m;
  m.width = envolvente.width / z;
  m.height = envolvente.height / z;
  m.padding = dividir(envolvente.padding, z);
  m.viewPadding = dividir(envolvente.viewPadding, z);
  m.viewInsets = dividir(envolvente.viewInsets, z);
  m.devicePixelRatio = envolvente.devicePixelRatio * z;
  auto base = envolvente.textScaler ? envolvente.textScaler : std::make_shared<const LinearScale>(1.0);
  m.textScaler = std::make_shared<const EscalaDeTextoDesktop>(std::move(base));
  return m;
}

}  // namespace narvo::ui_kit
