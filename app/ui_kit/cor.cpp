/*
 * Formats a colour as an rgba() stylesheet value, alpha with three decimals.
 */
#include "app/ui_kit/cor.hpp"

#include <cstdio>

namespace narvo::ui_kit {

std::string Cor::css() const {
  char buf[64];
  std::snprintf(buf, sizeof buf, "rgba(%d,%d,%d,%.3f)", r, g, b, alfa);
  return buf;
}

}  // namespace narvo::ui_kit
