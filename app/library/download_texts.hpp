#pragma once
// The user-facing texts of the download queue: the interface's message set when one is
// installed, the built-in Portuguese texts otherwise. Every text passes sanitizeForLog, so no
// server credential reaches the screen, the saved list or the log.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace narvo::l10n {
class AppLocalizations;
}

namespace narvo::library {

// The current message set's text, else the built-in one; passed through sanitizeForLog.
std::string localizedText(const std::function<std::string(const l10n::AppLocalizations&)>& localized,
                          std::string builtIn);

inline constexpr std::int64_t kMiB = 1 << 20;

// Bytes as whole mebibytes, rounded to the nearest.
std::string mebibytesText(std::int64_t bytes);

// The text of an engine error code; receivedBytes tells whether a kept part is worth naming.
std::string downloadErrorText(const std::optional<std::string>& code, std::int64_t receivedBytes);

namespace download_texts {
std::string notFound();
std::string notInProgress();
std::string notPaused();
std::string queueFull();
std::string deleteFailed();
std::string fileRemoveFailed(const std::string& displayName);
std::string internalError();
// The batch refused below 200 MiB free ("... Libere espaço e tente novamente.").
std::string noSpaceForBatch(std::int64_t freeBytes);
// A failure while below 100 MiB free.
std::string deviceFull(std::int64_t freeBytes);
std::string notEnoughSpace(std::int64_t neededBytes, std::int64_t freeBytes);
std::string dispatchError(const std::string& detail);
// "\"<name>\": <text>", for the message stream.
std::string aboutItem(const std::string& displayName, const std::string& text);
}  // namespace download_texts

}  // namespace narvo::library
