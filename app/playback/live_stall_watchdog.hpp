#pragma once
// Decides once a second, from numbers the live channel player hands in, whether a live stream is
// healthy, should be reopened or given up. Pure: no timer, no input or output; times are the
// player's monotonic clock in milliseconds. Any thread, one owner.
#include <cstdint>
#include <string_view>

namespace narvo::playback {

namespace test {
struct LiveStallWatchdogTestAccess;
}

enum class StallAction { none, reconnect, giveUp };
enum class LivePlaybackState { idle, buffering, ready, ended };

std::string_view name(StallAction value);
std::string_view name(LivePlaybackState value);

class LiveStallWatchdog {
 public:
  static constexpr std::int64_t kFrozenPositionMs = 5000;
  static constexpr std::int64_t kBufferingMs = 6000;
  static constexpr std::int64_t kBufferingWhileGrowingMs = 20000;
  static constexpr std::int64_t kStartGraceMs = 4000;
  static constexpr std::int64_t kCalmPeriodMs = 30000;
  static constexpr std::int64_t kJumpBackToleranceMs = 1000;
  static constexpr int kMaxEscalations = 4;
  // Grace after escalation 1, 2, 3 and 4.
  static constexpr std::int64_t kBackoffMs[kMaxEscalations] = {8000, 15000, 25000, 40000};

  // Forgets the progress of the stream (after every open).
  void reset(std::int64_t now);
  // reset, then quiet for kStartGraceMs (error retry, back from the background).
  void resetWithGrace(std::int64_t now);
  // A new source or a reconnect: the escalations start again, and the source waits for its
  // first data: a source that stalls before any data came in is given up at its first stall
  // (reopening a server that accepts and sends nothing only keeps the user waiting).
  void start(std::int64_t now);
  // bufferAhead: buffered time ahead of the position (ms, never negative); active: a source is
  // loaded and not stopped; bufferedEnd: the stream time the buffered data reaches (ms; -1 when
  // not known). While it stands still no data arrives: a buffering period that follows counts
  // from the last check that saw data come in, not from when the picture ran out, so a
  // connection that went silent is reopened before the reader's own 8 s time-out.
  StallAction evaluate(std::int64_t now, std::int64_t bufferAhead, bool active, std::int64_t position,
                       LivePlaybackState state, std::int64_t bufferedEnd = -1);

 private:
  friend struct test::LiveStallWatchdogTestAccess;

  StallAction escalate(std::int64_t now);
  void calmCheck(std::int64_t now);

  int escalationCount_ = 0;
  std::int64_t lastPosition_ = -1;
  std::int64_t lastProgressTime_ = 0;
  // -1: no buffering period runs (a period may start at time 0).
  std::int64_t stallStart_ = -1;
  std::int64_t lastBufferAhead_ = -1;
  std::int64_t lastBufferedEnd_ = -1;
  std::int64_t lastDataTime_ = -1;
  std::int64_t lastEscalationTime_ = -1;
  std::int64_t graceUntil_ = 0;
  bool waitingForFirstData_ = false;
};

}  // namespace narvo::playback
