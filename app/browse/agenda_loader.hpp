#pragma once
// The sports agenda page's loading, headless: the cached games first, then the fetch, and a
// forced fetch every 120 s that runs only while the page's section is the current one. Results
// reach the state only while the owner lives (the loader ends with it). Main thread.
#include <chrono>
#include <functional>
#include <memory>

#include "app/browse/agenda_state.hpp"
#include "app/browse/regras_da_agenda.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/periodic_timer.hpp"
#include "app/core/async/task.hpp"

namespace narvo::browse {

inline constexpr auto kIntervaloDaAgenda = std::chrono::seconds(120);

class AgendaLoader {
 public:
  struct Dependencies {
    std::shared_ptr<catalogue_data::AgendaDeJogos> agenda;
    core::Clock* clock = nullptr;            // defaultClock()
    std::function<bool()> isCurrentSection;  // the page's section is the shell's current one
    std::function<void()> changed;           // after every change of the state
  };
  explicit AgendaLoader(Dependencies dependencias);

  // The page was first shown: loadCached and reloadGames (neither awaited), then the timer.
  void start();
  core::Task<void> loadCached();
  core::Task<void> reloadGames(bool force = false);

  AgendaState& state() { return estado_; }
  const AgendaState& state() const { return estado_; }
  core::Clock& clock() const { return *deps_.clock; }

 private:
  Dependencies deps_;
  AgendaState estado_;
  bool iniciada_ = false;
  core::PeriodicTimer timer_;
  core::LifetimeGuard vivo_;
};

}  // namespace narvo::browse
