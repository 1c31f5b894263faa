#pragma once
// The user texts that error values take from the message catalogue of the current language.
// Until the catalogue installs its lookup (or whenever it has no message set at hand) every
// caller uses its built-in Portuguese text.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace narvo::core {

enum class MessageKey {
  unexpectedErrorTryAgain,
  serverUnavailableTryAgain,
  contentNotFound,
  checkConnectionTryAgain,
  sessionExpiredSignInAgain,
  twoStepVerificationTitle,
  operationCancelled,
  accountBlocked,
  networkBlocked,
  blockedReason,  // one argument: the reason
  tooManyAttempts,
  epgDownloadFailedHttp,  // one argument: the status code
  deviceFull,             // one argument: the free space in MB
};

// Returns the current message set's text for the key with its arguments filled in, or nullopt
// when no message set is available. Called on whatever thread builds the error; must not throw
// (a throwing lookup counts as "no message set").
using MessageLookup =
    std::function<std::optional<std::string>(MessageKey key, const std::vector<std::string>& args)>;

// Installs the catalogue's lookup; an empty function removes it. Any thread.
void setMessageLookup(MessageLookup lookup);

// The current message set's text, or nullopt. Never throws.
std::optional<std::string> lookupMessage(MessageKey key, const std::vector<std::string>& args = {});

}  // namespace narvo::core
