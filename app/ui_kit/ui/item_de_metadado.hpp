#pragma once
#include <gtkmm/box.h>

#include <optional>
#include <string>

#include "app/ui_kit/cor.hpp"

namespace narvo::ui_kit {

// An optional icon (15 px, `cor`, amber when none), 5 px, then the text (13.5 px, 600, `cor`,
// near-white at 92 % when none).
class ItemDeMetadado : public Gtk::Box {
 public:
  explicit ItemDeMetadado(const std::string& texto, const std::string& icone = "", std::optional<Cor> cor = std::nullopt);
};

}  // namespace narvo::ui_kit
