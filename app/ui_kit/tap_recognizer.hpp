#pragma once
#include <cstdint>
#include <optional>

#include "app/ui_kit/regras_de_toque.hpp"

namespace narvo::ui_kit {

// One per target. Main thread.
class TapRecognizer {
 public:
  // Returns true when the target shows pressed now.
  bool press(const Contato& contato, bool habilitado);
  // Forgets the press; returns whether pressed changed.
  bool cancel();
  // The release: which callback to run (onTap/onDoubleTap are already chosen by the double-tap
  // rule). `agora` is a monotonic time in microseconds.
  Reacao release(const Contato& contato, bool habilitado, HandlersDisponiveis handlers, std::int64_t agora);

  bool pressed() const { return pressionado_; }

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

}  // namespace narvo::ui_kit
