#pragma once
// Window rectangles and the display test the window service applies to saved bounds. Plain logic.
#include <optional>
#include <vector>

#include "app/shell/monitor_area.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::shell {

inline constexpr double kLarguraMinima = 980, kAlturaMinima = 620;
inline constexpr double kLarguraPadrao = 1360, kAlturaPadrao = 820;
// The part of the window the user grabs to move it: its top 48 px over the whole width.
inline constexpr double kAlturaDaFaixaDoTitulo = 48;
inline constexpr double kSobreposicaoMinimaLargura = 120, kSobreposicaoMinimaAltura = 24;

struct Bordas {
  double esquerda = 0, topo = 0, direita = 0, base = 0;
};

// Bounds in logical pixels.
struct RetanguloDaJanela {
  double esquerda = 0, topo = 0, largura = 0, altura = 0;

  // From edges; none unless left, top, width and height are finite and the size is at least
  // the window's minimum (980 x 620).
  static std::optional<RetanguloDaJanela> deRetangulo(double esquerda, double topo, double direita, double base);
  // From the window manager's {"x", "y", "width", "height"}; none when a member is missing.
  static std::optional<RetanguloDaJanela> deLimites(const engine::EncodableValue& limites);
  Bordas comoRetangulo() const { return {esquerda, topo, esquerda + largura, topo + altura}; }
  bool operator==(const RetanguloDaJanela&) const = default;
};

// A display as the screen-information plug-in describes it: its visible position (0, 0 when
// not reported) and visible size (the full size when not reported).
MonitorArea areaVisivel(const engine::EncodableValue& monitor);

// Accepts when some display overlaps the window's title strip by at least 120 x 24, or when
// there is no display at all.
bool tituloVisivelEmAlgumMonitor(const RetanguloDaJanela& janela, const std::vector<MonitorArea>& monitores);

}  // namespace narvo::shell
