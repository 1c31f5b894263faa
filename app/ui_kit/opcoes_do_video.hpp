#pragma once
// The mpv options a video surface sets on its core: the fit, low filter quality and the
// subtitle look. Plain data, no GTK; the live player's surface and the full-window player's
// engine share it. Any thread.
#include <string>
#include <vector>

namespace narvo::ui_kit {

struct MpvOption {
  std::string name;
  std::string value;
};

// `escala` is the device pixels per logical pixel (UI zoom times the display's scale), since
// mpv sizes subtitles in output pixels.
std::vector<MpvOption> opcoesDaSuperficieDeVideo(double escala);

// Only the options that do not concern subtitles (fit, filters, background).
std::vector<MpvOption> opcoesDaImagemDoVideo();

}  // namespace narvo::ui_kit
