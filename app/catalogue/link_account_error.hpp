#pragma once
// Texts come from the current message set, else the built-in Portuguese ones. Any thread.
#include <string>

#include "app/core/errors/exception.hpp"
#include "app/core/log/carries_user_text.hpp"
#include "app/core/log/user_facing_text.hpp"
#include "app/sources/erro_da_lista_m3u.hpp"

namespace narvo::catalogue {

// A link account that could not be added: a short code for the add form's failure event and
// the user text, which is also its text form.
class LinkAccountError : public core::Exception, public core::CarriesUserText {
 public:
  LinkAccountError(std::string code, std::string message);
  // The add form's error for a playlist that failed to load: its reason's code and text, the
  // text followed by the transport's reason in parentheses when the download failed there.
  static LinkAccountError fromPlaylistError(const sources::ErroDaListaM3u& error);
  const std::string& code() const noexcept { return code_; }
  std::string toString() const override { return message(); }
  std::string userText() const override { return message(); }

 private:
  std::string code_;
};

}  // namespace narvo::catalogue
