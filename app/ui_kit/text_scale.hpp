#pragma once
// Text scaling of the interface. The desktop draws every text 7 % smaller than the platform's
// text scale asks (EscalaDeTextoDesktop); stylesheets take their text sizes through
// tamanhoDeTexto(), so a change of either factor re-lays the interface out with the stylesheet.
#include <cstddef>

namespace narvo::ui_kit {

// A text scaler: maps a nominal font size to the size drawn.
class TextScale {
 public:
  virtual ~TextScale() = default;
  virtual double scale(double tamanho) const = 0;
  // The factor applied to a size of 1.
  double factor() const { return scale(1.0); }
  virtual bool equals(const TextScale& outra) const = 0;
  virtual std::size_t hash() const = 0;
};

inline bool operator==(const TextScale& a, const TextScale& b) { return a.equals(b); }

// Mixes b into a, for the scales' hash().
inline std::size_t combineHashes(std::size_t a, std::size_t b) { return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2)); }

// The platform's text factor as last read from the toolkit settings (1.0 until set). Main thread.
double fatorDeTextoDaPlataforma();
void definirFatorDeTextoDaPlataforma(double fator);

// The drawn size of a text of `logico` logical px at the interface zoom.
double tamanhoDeTexto(double logico, double zoom);

}  // namespace narvo::ui_kit
