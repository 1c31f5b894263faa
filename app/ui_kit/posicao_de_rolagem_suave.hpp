#pragma once
// Wheel steps that glide: the target of a step builds on the pending target of the previous one.
// The widget drives `valorEm` from its frame clock and reports other scroll activity.
#include <cstdint>
#include <optional>

namespace narvo::ui_kit {

namespace test {
struct PosicaoDeRolagemSuaveTestAccess;
}

// One scroll position. Times are monotonic microseconds. Main thread.
class PosicaoDeRolagemSuave {
  // The tests reach its state through it.
  friend struct test::PosicaoDeRolagemSuaveTestAccess;

 public:
  static constexpr std::int64_t duracao = 280000;

  explicit PosicaoDeRolagemSuave(double fatorDeVelocidade = 1.0) : fator_(fatorDeVelocidade) {}

  void definirExtensao(double minimo, double maximo) {
    minimo_ = minimo;
    maximo_ = maximo;
  }
  double deslocamento() const { return deslocamento_; }
  int contador() const { return contador_; }
  bool animando() const { return animacao_.has_value(); }

  // A wheel step of `delta` logical pixels (positive towards the end) at time `agora`.
  void passoDaRoda(double delta, std::int64_t agora);
  // Advances the wheel animation to `agora`; returns the offset to show.
  double avancar(std::int64_t agora);
  // Someone else moved the list (a drag, a fling, keys): the next step starts from here.
  void outraAtividade(double novoDeslocamento);

 private:
  struct Animacao {
    double de, para;
    std::int64_t inicio;
    int passo;
  };
  double fator_;
  double minimo_ = 0, maximo_ = 0;
  double deslocamento_ = 0;
  std::optional<double> alvo_;
  int contador_ = 0;
  std::optional<Animacao> animacao_;
};

}  // namespace narvo::ui_kit
