#pragma once
// An ImagemDoConteudo drawn dimmed and blurred (edges clamped). The inner ImagemDoConteudo does
// the loading and the placeholder; once its picture is in, the decoded picture is blurred once on
// a worker and kept in a small process-wide cache per picture and blur, so rebuilding the same
// page does not blur again. Until then (loading, placeholder, the picture's own fade) what the
// inner image draws is blurred at a reduced size on every draw. Main thread.
#include <gtkmm/eventbox.h>

#include <memory>
#include <string>

#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/lifetime_token.hpp"
#include "app/ui_kit/images/decoded_image_cache.hpp"
#include "app/ui_kit/ui/imagem_do_conteudo.hpp"

namespace narvo::ui_kit {

namespace test {
struct BlurredImageTestAccess;
}

class BlurredImage : public Gtk::EventBox {
  // The tests reach its state through it.
  friend struct test::BlurredImageTestAccess;

 public:
  // sigma in logical px, applied at the interface zoom.
  BlurredImage(ImageOptions options, double opacity, double sigma);
  ~BlurredImage() override;

  ImagemDoConteudo& image() { return *image_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  // Blurred pictures kept for the process (least recently used go first).
  static void clearCache();
  void drawBlurringNow(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double sigma);
  bool drawFromCache(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double sigma);
  void requestBlur(const std::string& key, double sigma);
  core::Task<void> blur(std::string key, PixbufRef source, int w, int h, double sigma,
                        core::LifetimeToken alive);

  ImageOptions options_;
  double opacity_;
  double sigma_;
  ImagemDoConteudo* image_;  // managed child
  gint64 imageArrivedAt_ = 0;
  sigc::connection redraw_;
  bool drewCache_ = false;
  std::string pendingKey_;  // the blur key being made
  core::LifetimeGuard lifetime_;
};

}  // namespace narvo::ui_kit
