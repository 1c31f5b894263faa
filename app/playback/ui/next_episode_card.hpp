/*
 * Declares the next-episode card, a box that is laid out once and then retitled through
 * setEpisode.
 */
#pragma once
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <string>

namespace narvo::ui_kit {
class BotaoDesktop;
class BotaoDeIconeDesktop;
}  // namespace narvo::ui_kit
namespace narvo::l10n {
class AppLocalizations;
}

namespace narvo::playback {

class NextEpisodeCard : public Gtk::Box {
 public:
  NextEpisodeCard(const l10n::AppLocalizations *texts, std::function<void()> onPlay, std::function<void()> onClose);
  ~NextEpisodeCard() override;
  void setEpisode(const std::string &title, const std::string &seasonEpisode);
  // The whole line as setEpisode composed it, even when the screen shows it cut by an ellipsis.
  std::string text() const { return titulo_.get_text(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Gtk::Label cabecalho_, titulo_;
  // Owned by the card, not by the row they are packed in.
  std::unique_ptr<ui_kit::BotaoDesktop> tocar_;
  std::unique_ptr<ui_kit::BotaoDeIconeDesktop> fechar_;
};

}  // namespace narvo::playback
