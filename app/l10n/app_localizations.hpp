#pragma once
// The message catalogue: one immutable message set per supported locale, with one typed member
// per message (generated from app/l10n/messages, English being the template). "pt_BR" and
// "pt_PT" derive from the shared Portuguese set "pt"; a set without a translation of a message
// shows the English text.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/l10n/app_locale.hpp"
#include "app/l10n/generated_messages.hpp"

namespace narvo::l10n {

namespace detail {
struct MessageSetTable;
}

// Immutable; share it freely across threads.
class AppLocalizations final : public GeneratedMessages {
 public:
  // Canonical name of the set's locale ("en", "pt_BR"); the plural rules are chosen by it.
  const std::string& localeName() const { return localeName_; }

  // The text of a member found by id, for code that picks messages at run time (the error
  // layer's hook). Missing arguments read as empty texts; an argument meant as a count may be
  // passed as decimal text.
  std::string message(MessageId id, const std::vector<std::string>& args) const;

  // Only lookupAppLocalizations creates sets.
  AppLocalizations(const detail::MessageSetTable& table, std::string localeName);

 protected:
  std::string render(MessageId id, std::initializer_list<MessageArg> args) const override;

 private:
  const detail::MessageSetTable& table_;
  std::string localeName_;
};

using AppLocalizationsPtr = std::shared_ptr<const AppLocalizations>;

// Thrown by lookupAppLocalizations for a language the catalogue does not have.
class UnsupportedLocaleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The set for a locale: "pt" with country "BR" or "PT" gives its variant, any other
// Portuguese the shared "pt" set, every supported language its set. Throws
// UnsupportedLocaleError otherwise. Any thread; no I/O.
AppLocalizationsPtr lookupAppLocalizations(const AppLocale& locale);

// The id of a member by its name, for hooks keyed by name; nullopt when there is none.
std::optional<MessageId> messageIdByName(std::string_view name);

// The set of the interface currently shown, for code without a screen at hand (services,
// providers, error mapping); null before the application root installs one. Any thread.
AppLocalizationsPtr currentLocalizations();
// Called by the application root whenever the interface's set changes; null clears it.
void setCurrentLocalizations(AppLocalizationsPtr localizations);

// Points the error layer's user messages (ApiError and the blocked-access texts) at the
// current set; until a set is installed they keep their built-in Portuguese texts.
void installErrorMessageLookup();

}  // namespace narvo::l10n
