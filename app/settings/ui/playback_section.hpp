#pragma once
// The playback tab: the next episode, what a click on a poster does, the skip lengths, hardware
// decoding and the live streams' format. Main thread only.
#include <memory>

#include "app/settings/ui/rebuildable_section.hpp"

namespace narvo::core {
class SettingsProvider;
}
namespace narvo::shell {
class PreferenciasDesktop;
class PreferenciasDeReproducao;
}

namespace narvo::settings {

// Playback tab.
class PlaybackSection : public RebuildableSection {
 public:
  PlaybackSection(std::shared_ptr<shell::PreferenciasDesktop> desktop,
                  std::shared_ptr<shell::PreferenciasDeReproducao> reproducao,
                  std::shared_ptr<core::SettingsProvider> ajustes);

 private:
  void build() override;
  std::shared_ptr<shell::PreferenciasDesktop> desktop_;
  std::shared_ptr<shell::PreferenciasDeReproducao> reproducao_;
  std::shared_ptr<core::SettingsProvider> ajustes_;
};

// The tab's section over the app-wide objects of `contexto`'s scope.
std::unique_ptr<Gtk::Widget> buildPlaybackSection(Gtk::Widget& contexto);

}  // namespace narvo::settings
