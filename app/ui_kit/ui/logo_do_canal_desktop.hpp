#pragma once
#include <gtkmm/box.h>

#include <string>

namespace narvo::ui_kit {

// A square tile with the channel's image, or the live_tv placeholder while there is none. An
// http(s) address is loaded as a content image (contained, the name's initials while loading or
// when it fails); anything else is read as a local file.
class LogoDoCanalDesktop : public Gtk::Box {
 public:
  LogoDoCanalDesktop(const std::string& nomeDoCanal, const std::string& caminhoDaImagem, int lado, int raio);
};

}  // namespace narvo::ui_kit
