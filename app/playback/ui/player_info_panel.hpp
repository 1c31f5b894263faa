/*
 * Declares the panel widget whose rows follow two notifiers, the controller's media info and a
 * visibility flag it only borrows.
 */
#pragma once
#include <gtkmm/box.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/core/async/change_notifier.hpp"
#include "app/playback/player_controller.hpp"
#include "app/playback/player_overlay_rules.hpp"

namespace narvo::l10n {
class AppLocalizations;
}

namespace narvo::playback {

// The media info lines on a dark box; nothing while hidden. It takes no pointer input.
class PlayerInfoPanel : public Gtk::Box {
 public:
  PlayerInfoPanel(std::shared_ptr<PlayerController> controller, core::ValueNotifier<bool>& visible,
                  const l10n::AppLocalizations* texts);
  ~PlayerInfoPanel() override;
  // A copy of the rows from the last refresh made while visible; hiding does not empty it.
  std::vector<std::pair<std::string, std::string>> lines() const { return linhas_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void atualizar();
  std::shared_ptr<PlayerController> controller_;
  // Must outlive the panel, whose destructor still unregisters from it.
  core::ValueNotifier<bool>& visible_;
  InfoPanelLabels rotulos_;
  // Each notifier paired with the id its addListener() returned, which is what removal needs.
  std::vector<std::pair<core::ChangeNotifier*, core::ChangeNotifier::ListenerId>> ouvintes_;
  std::vector<std::pair<std::string, std::string>> linhas_;
  Gtk::Box coluna_{Gtk::ORIENTATION_VERTICAL};
};

}  // namespace narvo::playback
