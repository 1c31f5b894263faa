#pragma once
// Text scaling of the interface. The desktop draws every text 7 % smaller than the platform's
// text scale asks (EscalaDeTextoDesktop); stylesheets take their text sizes through
// tamanhoDeTexto(), so a change of either factor re-lays the interface out with the stylesheet.
#include <cstddef>
#include <memory>

namespace narvo::ui_kit {

// A text scaler: maps a nominal font size to the size drawn.
class TextScale {
 public:
  virtual ~TextScale() = default;
  virtual double escalar(double tamanho) const = 0;
  // The factor applied to a size of 1.
  double fator() const { return escalar(1.0); }
  virtual bool igual(const TextScale& outra) const = 0;
  virtual std::size_t hash() const = 0;
};

// The platform's scaler: a plain factor (1.0 when the platform asks for no scaling).
class LinearScale final : public TextScale {
 public:
  explicit LinearScale(double fator = 1.0);
  double escalar(double tamanho) const override { return tamanho * fator_; }
  bool igual(const TextScale& outra) const override;
  std::size_t hash() const override;

 private:
  double fator_;
};

// The platform's scaler times 0.93. Two are equal when their bases are.
class EscalaDeTextoDesktop final : public TextScale {
 public:
  static constexpr double kFatorDesktop = 0.93;
  explicit EscalaDeTextoDesktop(std::shared_ptr<const TextScale> base);
  double escalar(double tamanho) const override { return base_->escalar(tamanho) * kFatorDesktop; }
  bool igual(const TextScale& outra) const override;
  std::size_t hash() const override;
  const TextScale& base() const { return *base_; }

 private:
  std::shared_ptr<const TextScale> base_;
};

inline bool operator==(const TextScale& a, const TextScale& b) { return a.igual(b); }

// The platform's text factor as last read from the toolkit settings (1.0 until set). Main thread.
double fatorDeTextoDaPlataforma();
void definirFatorDeTextoDaPlataforma(double fator);

// The desktop scaler over the platform's current factor.
EscalaDeTextoDesktop escalaDeTextoAtual();

// The drawn size of a text of `logico` logical px at the interface zoom.
double tamanhoDeTexto(double logico, double zoom);

}  // namespace narvo::ui_kit
