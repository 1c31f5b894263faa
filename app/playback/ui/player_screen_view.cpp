#include <gtkmm/box.h>

#include "app/playback/ui/abrir_player.hpp"

namespace narvo::playback {

std::unique_ptr<Gtk::Widget> buildPlayerRoute(PlaybackRequest) { return std::make_unique<Gtk::Box>(); }

}  // namespace narvo::playback
