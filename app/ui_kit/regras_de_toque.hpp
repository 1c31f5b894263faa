#pragma once
// The tap target's pointer rules, free of any toolkit: press, cancel and release go in, the
// callback to run comes out. Positions are global and in logical pixels; times in microseconds.
#include <cstdint>
#include <optional>

namespace narvo::ui_kit {

struct Ponto {
  double x = 0;
  double y = 0;
};

// Button set of a press, as bits.
enum BotoesDoPonteiro : unsigned {
  botaoPrimario = 1u << 0,
  botaoSecundario = 1u << 1,
  botaoDoMeio = 1u << 2,
};

struct Contato {
  std::int64_t ponteiro = 0;  // identifier of the pointer contact
  Ponto posicao;
  unsigned botoes = 0;
  bool toque = false;  // a touch or stylus contact
};

enum class Reacao { nenhuma, toque, toqueDuplo, toqueSecundario };

struct HandlersDisponiveis {
  bool onTap = false;
  bool onDoubleTap = false;
  bool onSecondaryTap = false;
};

// The id of the last contact that a tap target turned into a tap, shared by every target so that
// only the innermost one reacts (the innermost sees the release first). Main thread.
std::optional<std::int64_t>& ultimoPonteiroTratado();

constexpr double limiteDeArrasto = 10;           // logical px; exactly 10 still taps
constexpr std::int64_t janelaDoToqueDuplo = 340000;  // microseconds, exclusive
constexpr double raioDoToqueDuplo = 20;          // logical px, exclusive

// One per target. Main thread.
class TapRecognizer {
 public:
  // Returns true when the target shows pressed now.
  bool pressionar(const Contato& contato, bool habilitado);
  // Forgets the press; returns whether pressed changed.
  bool cancelar();
  // The release: which callback to run (onTap/onDoubleTap are already chosen by the double-tap
  // rule). `agora` is a monotonic time in microseconds.
  Reacao soltar(const Contato& contato, bool habilitado, HandlersDisponiveis handlers, std::int64_t agora);

  bool pressionado() const { return pressionado_; }

  // The tap rule alone (a keyboard-free path for tests and for callers that synthesise taps).
  Reacao tratarToque(Ponto posicao, std::int64_t agora, HandlersDisponiveis handlers);

 private:
  struct Pressao {
    Ponto posicao;
    unsigned botoes;
  };
  struct UltimoToque {
    std::int64_t quando;
    Ponto posicao;
  };
  std::optional<Pressao> pressao_;
  std::optional<UltimoToque> ultimoToque_;
  bool pressionado_ = false;
};

double distancia(Ponto a, Ponto b);

}  // namespace narvo::ui_kit
