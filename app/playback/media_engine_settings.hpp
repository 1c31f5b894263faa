#pragma once
// Process-wide engine settings, kept in step with the desktop preferences by the bootstrap.
// Each player reads its switch when it is created, so a change applies to the next player.
// Main thread only.

namespace narvo::playback {

struct MediaEngineSettings {
  // Hardware decoding of the full-window player's engine ("desktop.hardware").
  static inline bool hardwareDecoding = false;
  // The same preference, for the live channel player.
  static inline bool liveHardwareDecoding = false;
  // Upper bound of the subtitle font size the player view draws.
  static inline double subtitleMaxFontSize = 64.0;
};

}  // namespace narvo::playback
