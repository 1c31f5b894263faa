/*
 * Declares a Gtk box that owns two buttons and takes a replay and a close callback; the destructor
 * is only declared, since unique_ptr needs BotaoDesktop complete to delete it.
 */
#pragma once
#include <gtkmm/box.h>

#include <functional>
#include <memory>

namespace narvo::ui_kit {
class BotaoDesktop;
}
namespace narvo::l10n {
class AppLocalizations;
}

namespace narvo::playback {

class PlaybackEndedOverlay : public Gtk::Box {
 public:
  PlaybackEndedOverlay(const l10n::AppLocalizations* texts, std::function<void()> onReplay,
                       std::function<void()> onClose);
  ~PlaybackEndedOverlay() override;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::unique_ptr<ui_kit::BotaoDesktop> repetir_, fechar_;
};

}  // namespace narvo::playback
