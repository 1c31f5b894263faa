#pragma once
// The picture behind a featured carousel's slide. Main thread.
#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>

#include "app/browse/featured_slide.hpp"

namespace narvo::ui_kit {
class ImagemDoConteudo;
}

namespace narvo::browse {

// The picture behind a slide: its backdrop (asked at 1920, cover, top centre), else a #131318
// area with the poster (700) over the right 46 %.
class FeaturedSlideBackdrop : public Gtk::Overlay {
 public:
  explicit FeaturedSlideBackdrop(const FeaturedSlide& slide);
  bool hasBackdrop() const { return comFundo_; }
  ui_kit::ImagemDoConteudo& image() { return *imagem_; }

 private:
  bool comFundo_;
  Gtk::DrawingArea base_;
  ui_kit::ImagemDoConteudo* imagem_;
};

}  // namespace narvo::browse
