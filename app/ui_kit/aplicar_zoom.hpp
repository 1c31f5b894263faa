#pragma once
// The UI zoom of a view subtree, as metrics: what a zoomed subtree sees of the window. Layouts
// get 1/zoom of the room, drawing gets zoom times the pixel ratio, and text keeps the desktop's
// 93 % of the platform's text scale. Plain values; any thread.
#include <memory>

#include "app/ui_kit/text_scale.hpp"

namespace narvo::ui_kit {

struct MediaMargins {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const MediaMargins&) const = default;
};

struct MediaMetrics {
  double width = 0, height = 0;  // logical size
  MediaMargins padding;
  MediaMargins viewPadding;
  MediaMargins viewInsets;
  double devicePixelRatio = 1.0;  // device pixels per logical pixel
  // Null means the platform does no text scaling (a linear scaler of 1.0).
  std::shared_ptr<const TextScale> textScaler;
};

// The copy a subtree zoomed by `zoom` sees: sizes and all margins divided by zoom, the pixel ratio
// multiplied by it, and the text scaler an EscalaDeTextoDesktop over the enclosing one (over a
// linear 1.0 when there is none). A zoom that is not a number above 0 counts as 1.0.
MediaMetrics aplicarZoom(const MediaMetrics& envolvente, double zoom);

}  // namespace narvo::ui_kit
