#pragma once
// The one way to show a message with a built-in text: the message set's text, or the built-in
// Brazilian Portuguese one while no set is installed (before the application root installs one,
// and in tests that run without one). Any thread; never throws beyond what the message does.
#include <concepts>
#include <string>
#include <string_view>

#include "app/l10n/app_localizations.hpp"

namespace narvo::l10n {

// A message without arguments, named by its member: &GeneratedMessages::backAction.
using MessageMember = std::string (GeneratedMessages::*)() const;

// The given set's text (null meaning none), else builtIn.
inline std::string localizedOr(const AppLocalizations* set, MessageMember member, std::string_view builtIn) {
  return set ? (set->*member)() : std::string(builtIn);
}

// The same for a message with arguments: fromSet reads it from the set.
template <class FromSet>
  requires std::invocable<const FromSet&, const AppLocalizations&>
std::string localizedOr(const AppLocalizations* set, const FromSet& fromSet, std::string_view builtIn) {
  return set ? std::string(fromSet(*set)) : std::string(builtIn);
}

inline std::string localizedOr(const AppLocalizationsPtr& set, MessageMember member, std::string_view builtIn) {
  return localizedOr(set.get(), member, builtIn);
}

template <class FromSet>
  requires std::invocable<const FromSet&, const AppLocalizations&>
std::string localizedOr(const AppLocalizationsPtr& set, const FromSet& fromSet, std::string_view builtIn) {
  return localizedOr(set.get(), fromSet, builtIn);
}

// The current set's text (currentLocalizations()), else builtIn.
inline std::string localizedOr(MessageMember member, std::string_view builtIn) {
  return localizedOr(currentLocalizations().get(), member, builtIn);
}

template <class FromSet>
  requires std::invocable<const FromSet&, const AppLocalizations&>
std::string localizedOr(const FromSet& fromSet, std::string_view builtIn) {
  return localizedOr(currentLocalizations().get(), fromSet, builtIn);
}

}  // namespace narvo::l10n
