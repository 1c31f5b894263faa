/*
 * Times one live channel at a time: start remembers the channel and the clock's reading, and end
 * turns the pair into whole seconds for registro_. Opening a channel first closes the one before
 * it, so switching channels yields a separate period for each.
 */
#include "app/browse/live_watch_tracker.hpp"

#include "app/core/reporting/analytics_service.hpp"
#include "app/library/content_progress_provider.hpp"

namespace narvo::browse {

LiveWatchTracker::LiveWatchTracker(std::shared_ptr<library::ContentProgressProvider> progresso, core::Clock* clock,
                                   Registro registro)
    : progresso_(std::move(progresso)),
      clock_(clock ? *clock : core::defaultClock()),
      registro_(registro ? std::move(registro) : Registro([](const std::string& categoria, std::int64_t segundos) {
        core::AnalyticsService::instance().registrarTempoAssistido(categoria, segundos);
      })) {}

// Reports nothing: a period still open here is dropped unless end ran first.
LiveWatchTracker::~LiveWatchTracker() = default;

void LiveWatchTracker::start(const catalogue::ContentItem& canal) {
  end();
  canalAssistido_ = canal;
  inicio_ = clock_.now();
  // The period is already open at this point, so its time is still reported without a provider.
  if (!progresso_) return;
  library::ProgressUpdate u;
  u.contentId = std::string(canal.id());
  u.contentType = library::ContentType::channel;
  u.positionSeconds = 0;
  u.durationSeconds = 0;
  u.contentTitle = std::string(canal.displayName());
  u.contentThumbnail = canal.posterUrl();
  // Failures are logged by the provider.
  core::detach(progresso_->updateProgress(std::move(u)), "LiveWatchTracker.start");
}

void LiveWatchTracker::end() {
  // Moving out of an optional leaves it engaged, hence the resets below; a second end then finds
  // no period and returns.
  auto canal = std::move(canalAssistido_);
  auto inicio = inicio_;
  canalAssistido_.reset();
  inicio_.reset();
  if (!canal || !inicio) return;
  const auto segundos = std::chrono::duration_cast<std::chrono::seconds>(clock_.now() - *inicio).count();
  // The seconds were truncated, so 9.9 s counts as 9 and is not reported.
  if (segundos >= kMinimoDoPeriodoAssistido) registro_(std::string(canal->categoryDisplayName()), segundos);
}

}  // namespace narvo::browse
