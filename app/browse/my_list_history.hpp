#pragma once
// The favourites and history page's history, headless: loaded from the progress provider,
// reloaded 700 ms after the last progress change, removed one entry at a time. Main loop.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/async/clock.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"
#include "app/core/async/timer.hpp"
#include "app/library/content_progress.hpp"

namespace narvo::library {
class ContentProgressProvider;
}

namespace narvo::browse {

inline constexpr auto kEsperaDaRecargaDoHistorico = std::chrono::milliseconds(700);

namespace test {
struct MyListHistoryTestAccess;
}

class MyListHistory {
  // The tests count the loads and see the wait through it.
  friend struct test::MyListHistoryTestAccess;

 public:
  // mudou runs after the first load and after every load that changed the history.
  MyListHistory(std::shared_ptr<library::ContentProgressProvider> provedor, core::Clock* clock,
                        std::function<void()> mudou);
  ~MyListHistory();
  MyListHistory(const MyListHistory&) = delete;
  MyListHistory& operator=(const MyListHistory&) = delete;

  // Listens to the provider (each change restarts the 700 ms wait) and loads the history.
  void start();
  core::Task<void> reloadHistory();
  core::Task<void> removeHistoryEntry(std::string contentId);
  // Asks confirmar; when it answers yes, removes the entries one after the other, then reloads.
  core::Task<void> clearHistory(std::function<core::Task<bool>()> confirmar);

  const std::vector<library::ContentProgressModel>& history() const { return historico_; }

 private:
  void onProgressChanged();

  std::shared_ptr<library::ContentProgressProvider> provedor_;
  core::Clock* clock_;
  std::function<void()> mudou_;
  std::vector<library::ContentProgressModel> historico_;
  std::size_t recargas_ = 0;
  std::uint64_t ouvinte_ = 0;
  core::Timer espera_;
  core::LifetimeGuard vivo_;
};

}  // namespace narvo::browse
