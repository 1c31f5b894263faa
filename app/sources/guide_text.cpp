/*
 * Gives a text its own shared storage, so even an empty one converts to true.
 */
#include "app/sources/guide_text.hpp"

namespace narvo::sources {

GuideText::GuideText(std::string_view text) {
  auto copy = std::make_shared<const std::string>(text);
  text_ = *copy;
  owner_ = std::move(copy);
}

}  // namespace narvo::sources
