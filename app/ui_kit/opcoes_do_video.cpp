#include "app/ui_kit/opcoes_do_video.hpp"

#include <cmath>
#include <cstdio>

namespace narvo::ui_kit {

namespace {
std::string numeroDoMpv(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}
}  // namespace

std::vector<MpvOption> opcoesDaSuperficieDeVideo(double escala) {
  return {
      // Fit inside the area without cropping, centred; the rest is black.
      {"keepaspect", "yes"},
      {"panscan", "0"},
      {"video-unscaled", "no"},
      {"video-zoom", "0"},
      {"video-align-x", "0"},
      {"video-align-y", "0"},
      {"background", "#000000"},
      // Low filter quality.
      {"scale", "bilinear"},
      {"dscale", "bilinear"},
      {"cscale", "bilinear"},
      // Subtitles: visible, 32 px white normal-weight text on black at 67 %, centred, 16 px
      // from the sides and 24 px from the bottom. Sizes are output pixels, not scaled by the
      // window or the video.
      {"sub-visibility", "yes"},
      {"sub-scale-by-window", "no"},
      {"sub-scale-with-window", "no"},
      {"sub-font-size", numeroDoMpv(32 * escala)},
      {"sub-color", "#FFFFFFFF"},
      {"sub-bold", "no"},
      {"sub-back-color", "#AB000000"},
      {"sub-border-size", "0"},
      {"sub-shadow-offset", "0"},
      {"sub-align-x", "center"},
      {"sub-align-y", "bottom"},
      {"sub-justify", "center"},
      {"sub-margin-x", std::to_string(std::lround(16 * escala))},
      {"sub-margin-y", std::to_string(std::lround(24 * escala))},
  };
}

std::vector<MpvOption> opcoesDaImagemDoVideo() {
  std::vector<MpvOption> todas = opcoesDaSuperficieDeVideo(1.0);
  std::erase_if(todas, [](const MpvOption& o) { return o.name.starts_with("sub-"); });
  return todas;
}

}  // namespace narvo::ui_kit
