#pragma once
// The sports agenda page's loading, headless: the cached games first, then the fetch, and a
// forced fetch every 120 s that runs only while the page's section is the current one. Results
// reach the state only while the owner lives (the loader ends with it). Main thread.
#include <chrono>
#include <functional>
#include <memory>

#include "app/browse/estado_da_agenda.hpp"
#include "app/browse/regras_da_agenda.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/periodic_timer.hpp"
#include "app/core/async/task.hpp"

namespace narvo::browse {

inline constexpr auto kIntervaloDaAgenda = std::chrono::seconds(120);

class CargaDaAgenda {
 public:
  struct Dependencias {
    std::shared_ptr<catalogue_data::AgendaDeJogos> agenda;
    core::Clock* clock = nullptr;          // defaultClock()
    std::function<bool()> secaoAtual;      // the page's section is the shell's current one
    std::function<void()> mudou;           // after every change of the state
  };
  explicit CargaDaAgenda(Dependencias dependencias);

  // The page was first shown: loadCached and reloadGames (neither awaited), then the timer.
  void iniciar();
  core::Task<void> loadCached();
  core::Task<void> reloadGames(bool force = false);

  EstadoDaAgenda& estado() { return estado_; }
  const EstadoDaAgenda& estado() const { return estado_; }
  core::Clock& clock() const { return *deps_.clock; }
  bool iniciada() const { return iniciada_; }
  std::size_t buscas() const { return buscas_; }

 private:
  Dependencias deps_;
  EstadoDaAgenda estado_;
  bool iniciada_ = false;
  std::size_t buscas_ = 0;
  core::PeriodicTimer timer_;
  core::LifetimeGuard vivo_;
};

}  // namespace narvo::browse
