#pragma once
// What the tests read of SuperficieDeVideo: test support, outside the product class.
#include "app/ui_kit/ui/superficie_de_video.hpp"

namespace narvo::ui_kit::test {

struct SuperficieDeVideoTestAccess {
  // The plug-in's widget while one is shown (a GtkGLArea), else null.
  static GtkWidget* videoView(const SuperficieDeVideo& t) { return t.vista_; }
};

}  // namespace narvo::ui_kit::test
