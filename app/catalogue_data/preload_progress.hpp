#pragma once
#include <string>

namespace narvo::catalogue_data {

inline constexpr int kPreloadLastStep = 8;

// Immutable.
struct PreloadProgress {
  int step = 0;  // 0..8
  std::string text;
  bool done = false;

  // 1.0 when done, else step / 8 within 0..1.
  double fraction() const;
  // fraction x 100, halves away from zero.
  int percent() const;
  friend bool operator==(const PreloadProgress&, const PreloadProgress&) = default;
};

}  // namespace narvo::catalogue_data
