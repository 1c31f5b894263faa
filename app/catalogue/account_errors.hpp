#pragma once
// The errors of adding a source and the decision to test an https server once more over plain
// http. Texts come from the current message set (l10n::currentLocalizations), else the
// built-in Portuguese ones. Any thread.
#include <exception>
#include <string>

#include "app/core/log/carries_user_text.hpp"
#include "app/sources/erro_da_lista_m3u.hpp"
#include "app/core/errors/exception.hpp"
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

// Why a playlist link failed: the playlist loader's reasons.
using sources::MotivoM3u;

// "lista_nao_baixou", "lista_nao_e_m3u", "lista_vazia", "lista_grande_demais".
std::string playlistFailureCode(MotivoM3u motivo);
// The user text of the failure, in the current language.
std::string playlistFailureMessage(MotivoM3u motivo);

// Whether a failed test of an https address should be repeated over http: only for a clear
// protocol mismatch (an http server behind the address: "wrong version number", "unknown
// protocol", ...). Never for certificate errors, time-outs, refused or reset connections, or a
// server that answered: anyone on the path can cause those, and the retry would send the
// credentials in the clear.
bool shouldRetryWithHttp(const std::exception& error);
bool shouldRetryWithHttp(const std::exception_ptr& error);

}  // namespace narvo::catalogue
