/*
 * Funnels next, previous, direct jumps and timer ticks through irPara, which ignores an
 * out-of-range or unchanged index, calls aoMudar and then restarts the timer, even one that parar
 * had stopped.
 */
#include "app/browse/estado_do_carrossel.hpp"

#include <utility>

namespace narvo::browse {

EstadoDoCarrossel::EstadoDoCarrossel(core::Clock& clock, std::function<void()> aoMudar)
    : timer_(clock), aoMudar_(std::move(aoMudar)) {}

EstadoDoCarrossel::~EstadoDoCarrossel() { timer_.cancel(); }

void EstadoDoCarrossel::definirQuantidade(std::size_t n) {
  quantidade_ = n;
  atual_ = 0;
}

void EstadoDoCarrossel::iniciar() {
  timer_.start(kAvancoDoCarrossel, [this] { aoTique(); });
}

void EstadoDoCarrossel::parar() { timer_.cancel(); }

void EstadoDoCarrossel::irPara(std::size_t i) {
  if (quantidade_ == 0 || i >= quantidade_ || i == atual()) return;
  atual_ = i;
  if (aoMudar_) aoMudar_();
  iniciar();
}

void EstadoDoCarrossel::proximo() {
  if (quantidade_ > 1) irPara((atual() + 1) % quantidade_);
}

void EstadoDoCarrossel::anterior() {
  // Adding quantidade_ before subtracting keeps the unsigned index from wrapping: from slide 0 of
  // 5, (0 + 5 - 1) % 5 gives 4.
  if (quantidade_ > 1) irPara((atual() + quantidade_ - 1) % quantidade_);
}

void EstadoDoCarrossel::aoTique() {
  if (pairado_ || !visivel_ || quantidade_ < 2) return;
  proximo();
}

}  // namespace narvo::browse
