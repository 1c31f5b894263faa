#pragma once
// The mark of an error whose message is written for the user; see user_facing_text.hpp.
#include <string>

namespace narvo::core {

// Implemented by errors of the upper layers whose message is written for the user (the errors
// of adding a source, a catalogue load's failure). A plain core::Exception needs no mark.
class CarriesUserText {
 public:
  virtual ~CarriesUserText() = default;
  virtual std::string userText() const = 0;
};

}  // namespace narvo::core
