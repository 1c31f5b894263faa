#pragma once
// Its text comes from the current message set, else the built-in Portuguese one. Any thread.
#include <string>

#include "app/core/errors/exception.hpp"
#include "app/core/log/carries_user_text.hpp"
#include "app/core/log/user_facing_text.hpp"

namespace narvo::catalogue {

// The login check's reply had an HTTP status other than 200. Its message is the connection
// failure text that the add form recognises.
class ServerConnectionException : public core::Exception, public core::CarriesUserText {
 public:
  explicit ServerConnectionException(int statusCode);
  int statusCode() const noexcept { return statusCode_; }
  std::string userText() const override { return message(); }

 private:
  int statusCode_;
};

}  // namespace narvo::catalogue
