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

double distancia(Ponto a, Ponto b);

}  // namespace narvo::ui_kit
