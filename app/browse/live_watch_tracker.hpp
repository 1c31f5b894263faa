#pragma once
// One watch period of the live channel a screen shows. start records the channel at once as
// watched (it heads the recent channels and is pre-selected next time) and opens a period; end
// closes it and reports periods of 10 s or more to analytics ("tempo_assistido": the category
// and the whole minutes). The live page and the full-screen view each own one, so a viewing is
// never counted twice. No GTK; main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/catalogue/content_item.hpp"
#include "app/core/async/clock.hpp"

namespace narvo::library {
class ContentProgressProvider;
}

namespace narvo::browse {

inline constexpr std::int64_t kMinimoDoPeriodoAssistido = 10;  // seconds

namespace test {
struct LiveWatchTrackerTestAccess;
}

class LiveWatchTracker {
  // The tests read the running period through it.
  friend struct test::LiveWatchTrackerTestAccess;

 public:
  // Where a closed period goes: the channel's category label and the whole seconds watched.
  using Registro = std::function<void(const std::string& categoria, std::int64_t segundos)>;

  // progresso may be null (nothing is recorded as watched); registro defaults to
  // AnalyticsService.registrarTempoAssistido; clock to defaultClock().
  explicit LiveWatchTracker(std::shared_ptr<library::ContentProgressProvider> progresso,
                            core::Clock* clock = nullptr, Registro registro = {});
  ~LiveWatchTracker();
  LiveWatchTracker(const LiveWatchTracker&) = delete;
  LiveWatchTracker& operator=(const LiveWatchTracker&) = delete;

  // Ends the open period, opens one for the channel now and records it with position and
  // duration 0 (not awaited).
  void start(const catalogue::ContentItem& canal);
  // Closes the open period, if any.
  void end();


 private:
  std::shared_ptr<library::ContentProgressProvider> progresso_;
  core::Clock& clock_;
  Registro registro_;
  std::optional<catalogue::ContentItem> canalAssistido_;
  std::optional<core::TimePoint> inicio_;
};

}  // namespace narvo::browse
