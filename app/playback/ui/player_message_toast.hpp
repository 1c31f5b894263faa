#pragma once
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>

#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::playback {

// The short on-screen message: a pill with an icon and a text; nothing while there is none.
// A new text cross-fades over 140 ms. It never takes pointer input.
struct PlayerToastMessage {
  std::string text;
  std::string icon;
};
class PlayerMessageToast : public Gtk::Box {
 public:
  PlayerMessageToast();
  void setMessage(const std::optional<PlayerToastMessage>& message);
  std::string text() const { return texto_.get_text(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Gtk::Box pilula_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label icone_, texto_;
  double opacidade_ = 1;
  ui_kit::FrameTicker tique_{*this};
};

// The name the live views use.
using MensagemNaTelaDoPlayer = PlayerMessageToast;

}  // namespace narvo::playback
