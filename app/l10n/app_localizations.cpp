/*
 * Gives access to the translated messages, both through a set for a given locale and through one
 * process-wide current set. lookupAppLocalizations() chooses a message table and wraps it in a
 * shared, read-only object; setCurrentLocalizations() publishes such an object under a mutex, and
 * currentLocalizations() hands it out. installErrorMessageLookup() connects the core error code to
 * that current set. A MessageId doubles as the index into the message tables, so their order and
 * that of the enum must agree.
 */
#include "app/l10n/app_localizations.hpp"

#include <charconv>
#include <mutex>

#include "app/core/errors/message_lookup.hpp"
#include "app/l10n/message_table.hpp"

namespace narvo::l10n {

AppLocalizations::AppLocalizations(const detail::MessageSetTable& table, std::string localeName)
    : table_(table), localeName_(std::move(localeName)) {}

std::string AppLocalizations::render(MessageId id, std::initializer_list<MessageArg> args) const {
  return detail::renderMessage(*table_.messages[static_cast<std::size_t>(id)], localeName_, args.begin(),
                               args.size());
}

// For callers that hold their arguments as text. The message's own count decides how many are
// used: extra ones are ignored, and missing ones become an empty text or 0.
std::string AppLocalizations::message(MessageId id, const std::vector<std::string>& args) const {
  const std::size_t count = kMessageArgCounts[static_cast<std::size_t>(id)];
  std::vector<MessageArg> converted;
  converted.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string_view text = i < args.size() ? std::string_view(args[i]) : std::string_view();
    // Bit i of the mask marks argument i as an integer. With a mask of 2 and the arguments "a" and
    // "7", the first stays text and the second becomes the number 7.
    if (kMessageIntArgs[static_cast<std::size_t>(id)] & (1u << i)) {
      std::int64_t number = 0;
      // The result code is not needed: text that is no number, or one out of range, leaves 0 in
      // place, and "12x" gives 12.
      std::from_chars(text.data(), text.data() + text.size(), number);
      converted.emplace_back(number);
    } else {
      converted.emplace_back(text);
    }
  }
  return detail::renderMessage(*table_.messages[static_cast<std::size_t>(id)], localeName_, converted.data(),
                               converted.size());
}

// Only "pt" has regional sets: "pt_BR" loads its own, while "pt_AO" loads "pt" and "de_AT" loads
// "de". A language outside the supported list, or one whose table is not found, throws.
AppLocalizationsPtr lookupAppLocalizations(const AppLocale& locale) {
  std::string name;
  if (locale.languageCode() == "pt" && (locale.countryCode() == "BR" || locale.countryCode() == "PT"))
    name = locale.name();
  else if (isSupportedAppLanguage(locale))
    name = locale.languageCode();
  const detail::MessageSetTable* table = name.empty() ? nullptr : detail::findMessageSet(name);
  if (!table) {
    throw UnsupportedLocaleError(
        "AppLocalizations.delegate failed to load unsupported locale \"" + locale.name() +
        "\". This is likely an issue with the localizations generation tool. Please report it "
        "with a sample that reproduces it and the configuration the generator was run with.");
  }
  // The set carries the name of the table chosen, not of the locale asked for, so "de_AT" is
  // reported as "de".
  return std::make_shared<const AppLocalizations>(*table, name);
}

// A linear search over all names; nullopt when none is equal, with case taken into account.
std::optional<MessageId> messageIdByName(std::string_view name) {
  for (std::size_t i = 0; i < kMessageCount; ++i)
    if (kMessageNames[i] == name) return static_cast<MessageId>(i);
  return std::nullopt;
}

namespace {
// Held in a function, like the set below, so that it is built on first use and is ready even for
// calls made during static initialisation.
std::mutex& currentMutex() {
  static std::mutex mutex;
  return mutex;
}
AppLocalizationsPtr& currentSet() {
  static AppLocalizationsPtr set;
  return set;
}
}  // namespace

// Returns a copy of the shared pointer, null before a set is installed. The caller's set stays
// alive even if another thread replaces the current one meanwhile.
AppLocalizationsPtr currentLocalizations() {
  std::lock_guard lock(currentMutex());
  return currentSet();
}

void setCurrentLocalizations(AppLocalizationsPtr localizations) {
  std::lock_guard lock(currentMutex());
  currentSet() = std::move(localizations);
}

void installErrorMessageLookup() {
  core::setMessageLookup([](core::MessageKey key, const std::vector<std::string>& args) -> std::optional<std::string> {
    // Fetched at every lookup, so a change of language takes effect without installing the lookup
    // again.
    AppLocalizationsPtr set = currentLocalizations();
    if (!set) return std::nullopt;
    // A new key needs a case of its own below, since id otherwise stays at value 0, which is an
    // ordinary message index.
    MessageId id{};
    switch (key) {
      case core::MessageKey::unexpectedErrorTryAgain: id = MessageId::unexpectedErrorTryAgain; break;
      case core::MessageKey::serverUnavailableTryAgain: id = MessageId::serverUnavailableTryAgain; break;
      case core::MessageKey::contentNotFound: id = MessageId::contentNotFound; break;
      case core::MessageKey::checkConnectionTryAgain: id = MessageId::checkConnectionTryAgain; break;
      case core::MessageKey::sessionExpiredSignInAgain: id = MessageId::sessionExpiredSignInAgain; break;
      case core::MessageKey::twoStepVerificationTitle: id = MessageId::twoStepVerificationTitle; break;
      case core::MessageKey::operationCancelled: id = MessageId::operationCancelled; break;
      case core::MessageKey::accountBlocked: id = MessageId::accountBlocked; break;
      case core::MessageKey::networkBlocked: id = MessageId::networkBlocked; break;
      case core::MessageKey::blockedReason: id = MessageId::blockReason; break;
      case core::MessageKey::tooManyAttempts: id = MessageId::tooManyAttempts; break;
      case core::MessageKey::epgDownloadFailedHttp: id = MessageId::epgDownloadFailedHttp; break;
      case core::MessageKey::deviceFull: id = MessageId::downloadDeviceFull; break;
    }
    return set->message(id, args);
  });
}

}  // namespace narvo::l10n
