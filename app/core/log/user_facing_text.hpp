#pragma once
// The one way from a failure to the text a user reads. A user sees a message of the catalogue
// (or a text written for users, such as a plain exception's message: "HTTP Error: 503"); never a
// type name, an internal code or the first bytes of a reply. The detail goes to the log, masked.
// Any thread; nothing here throws.
#include <exception>
#include <string>
#include <string_view>

namespace narvo::core {

// The shown text of a failure, first matching rule: a text written for users (CarriesUserText,
// a plain core::Exception, a ResultException's user message); a cancelled operation; a time-out
// or a broken connection ("check your connection"); a server error status ("server
// unavailable"); a 404 ("not found"); anything else the unexpected-error text. Messages come from
// the current message set, else the built-in Portuguese texts. Trimmed; never empty.
std::string userFacingText(const std::exception_ptr& error) noexcept;

// userFacingText, after logging the failure's text form (through the sanitiser) as a warning
// of `where`.
std::string shownErrorText(const std::exception_ptr& error, std::string_view where) noexcept;

}  // namespace narvo::core
