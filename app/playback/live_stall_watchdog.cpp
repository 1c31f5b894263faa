/*
 * Judges the health of a live stream from successive readings and answers none, reconnect or
 * giveUp. start prepares for a new source, evaluate runs on each check, and its stall branches end
 * in escalate, which sets a longer grace each time. evaluate remembers earlier readings, so times
 * must come from one clock and not run backwards.
 */
#include "app/playback/live_stall_watchdog.hpp"

#include <algorithm>

namespace narvo::playback {

std::string_view name(StallAction value) {
  switch (value) {
    case StallAction::none: return "none";
    case StallAction::reconnect: return "reconnect";
    case StallAction::giveUp: return "giveUp";
  }
  return "none";
}

std::string_view name(LivePlaybackState value) {
  switch (value) {
    case LivePlaybackState::idle: return "idle";
    case LivePlaybackState::buffering: return "buffering";
    case LivePlaybackState::ready: return "ready";
    case LivePlaybackState::ended: return "ended";
  }
  return "idle";
}

void LiveStallWatchdog::reset(std::int64_t now) {
  lastPosition_ = -1;
  lastProgressTime_ = now;
  stallStart_ = -1;
  lastBufferAhead_ = -1;
  lastBufferedEnd_ = -1;
  lastDataTime_ = -1;
}

void LiveStallWatchdog::resetWithGrace(std::int64_t now) {
  reset(now);
  graceUntil_ = now + kStartGraceMs;
}

void LiveStallWatchdog::start(std::int64_t now) {
  escalationCount_ = 0;
  lastEscalationTime_ = -1;
  waitingForFirstData_ = true;
  resetWithGrace(now);
}

void LiveStallWatchdog::calmCheck(std::int64_t now) {
  // Runs only when the position moves forward. After an escalation at 10000, progress at 40000
  // still keeps the count; at 40001 it is cleared.
  if (escalationCount_ > 0 && (lastEscalationTime_ < 0 || now - lastEscalationTime_ > kCalmPeriodMs)) {
    escalationCount_ = 0;
    lastEscalationTime_ = -1;
  }
}

StallAction LiveStallWatchdog::escalate(std::int64_t now) {
  ++escalationCount_;
  lastEscalationTime_ = now;
  reset(now);
  if (waitingForFirstData_) escalationCount_ = std::max(escalationCount_, kMaxEscalations + 1);
  // Must come before the table lookup: it keeps the index within 0 to 3. Four escalations
  // reconnect, and the fifth gives up.
  if (escalationCount_ > kMaxEscalations) return StallAction::giveUp;
  graceUntil_ = now + kBackoffMs[escalationCount_ - 1];
  return StallAction::reconnect;
}

StallAction LiveStallWatchdog::evaluate(std::int64_t now, std::int64_t bufferAhead, bool active, std::int64_t position,
                                        LivePlaybackState state, std::int64_t bufferedEnd) {
  // Anything buffered, a picture or an end: the source has sent data.
  if (active && (bufferAhead > 0 || bufferedEnd >= 0 || state == LivePlaybackState::ready || state == LivePlaybackState::ended))
    waitingForFirstData_ = false;
  if (now < graceUntil_ || !active) {
    reset(now);
    return StallAction::none;
  }
  if (bufferedEnd >= 0) {
    // Any change counts: the end also moves back where a looped or restarted stream begins again.
    if (bufferedEnd != lastBufferedEnd_) lastDataTime_ = now;
    lastBufferedEnd_ = bufferedEnd;
  }
  switch (state) {
    case LivePlaybackState::ended:
      return escalate(now);
    case LivePlaybackState::ready:
      stallStart_ = -1;
      lastBufferAhead_ = -1;
      // The first reading after a reset only sets the baseline and counts as progress.
      if (lastPosition_ < 0 || position > lastPosition_) {
        lastPosition_ = position;
        lastProgressTime_ = now;
        calmCheck(now);
      } else if (position < lastPosition_ - kJumpBackToleranceMs) {
        // A clear jump back is a new start: from 20000, a reading of 18500 is accepted, while
        // 19500 counts as no progress.
        lastPosition_ = position;
        lastProgressTime_ = now;
      } else if (now - lastProgressTime_ > kFrozenPositionMs) {
        return escalate(now);
      }
      break;
    case LivePlaybackState::buffering: {
      // Compares with the previous check only. Seven seconds into a stall, growth from 1000 to
      // 1500 is tolerated, but a next reading of 1500 again falls under the 6-second limit and
      // escalates.
      const bool growing = bufferAhead >= 0 && lastBufferAhead_ >= 0 && bufferAhead > lastBufferAhead_;
      lastBufferAhead_ = bufferAhead;
      // The period began when the data stopped, if that is known.
      if (stallStart_ < 0) stallStart_ = lastDataTime_ >= 0 ? lastDataTime_ : now;
      if (now - stallStart_ > (growing ? kBufferingWhileGrowingMs : kBufferingMs)) return escalate(now);
      break;
    }
    case LivePlaybackState::idle:
      // Idle time must not count as a frozen picture once the stream is ready again.
      lastProgressTime_ = now;
      stallStart_ = -1;
      lastBufferAhead_ = -1;
      break;
  }
  return StallAction::none;
}

}  // namespace narvo::playback
