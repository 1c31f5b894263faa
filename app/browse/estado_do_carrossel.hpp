#pragma once
// The featured carousel's current slide and its 9 s auto-advance on an injected clock (restarted
// by every move; a tick does nothing while the carousel is hovered, hidden or has fewer than two
// slides). Main loop.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>

#include "app/core/async/clock.hpp"
#include "app/core/async/timer.hpp"
#include "app/core/async/periodic_timer.hpp"

namespace narvo::browse {

inline constexpr auto kAvancoDoCarrossel = std::chrono::seconds(9);

// The current slide and the auto-advance.
namespace test {
struct EstadoDoCarrosselTestAccess;
}

class EstadoDoCarrossel {
  // The tests read the hover and the timer through it.
  friend struct test::EstadoDoCarrosselTestAccess;

 public:
  // aoMudar runs after every change of the current slide.
  EstadoDoCarrossel(core::Clock& clock, std::function<void()> aoMudar);
  ~EstadoDoCarrossel();

  // New slides: back to the first, the timer left as it is.
  void definirQuantidade(std::size_t n);
  // Starts (or restarts) the repeating timer.
  void iniciar();
  void parar();
  void irPara(std::size_t i);
  void proximo();
  void anterior();
  void definirPairado(bool pairado) { pairado_ = pairado; }
  // Shown on screen (the shell keeps hidden pages' widgets alive).
  void definirVisivel(bool visivel) { visivel_ = visivel; }

  std::size_t atual() const { return quantidade_ ? std::min(atual_, quantidade_ - 1) : 0; }
  std::size_t quantidade() const { return quantidade_; }

 private:
  void aoTique();

  core::PeriodicTimer timer_;
  std::function<void()> aoMudar_;
  std::size_t quantidade_ = 0;
  std::size_t atual_ = 0;
  bool pairado_ = false;
  bool visivel_ = true;
};

}  // namespace narvo::browse
