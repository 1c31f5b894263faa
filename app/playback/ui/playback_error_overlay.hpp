/*
 * Declares a Gtk box that shows an error message with a back and a retry button and paints its own
 * backdrop.
 */
#pragma once
#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <string>

namespace narvo::ui_kit {
class BotaoDesktop;
}
namespace narvo::l10n {
class AppLocalizations;
}

namespace narvo::playback {

class PlaybackErrorOverlay : public Gtk::Box {
 public:
  PlaybackErrorOverlay(const std::string &message, const l10n::AppLocalizations *texts, std::function<void()> onRetry,
                       std::function<void()> onBack);
  ~PlaybackErrorOverlay() override;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  // Owned by these members, not by the containers they are packed into.
  std::unique_ptr<ui_kit::BotaoDesktop> voltar_, tentar_;
};

}  // namespace narvo::playback
