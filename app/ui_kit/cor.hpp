#pragma once
#include <string>

namespace narvo::ui_kit {

// One colour of the palette, as the widgets and the generated stylesheet read it.
struct Cor {
  int r = 0, g = 0, b = 0;
  double alfa = 1.0;
  bool operator==(const Cor&) const = default;
  // "rgba(r,g,b,a)" for stylesheets.
  std::string css() const;
};

}  // namespace narvo::ui_kit
