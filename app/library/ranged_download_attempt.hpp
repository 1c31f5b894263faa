#pragma once
// The file steps around one ranged download attempt of RangedDownloader (the attempt itself
// is in attempt.hpp). Internal to app/library; the engine itself is in ranged_downloader.cpp.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/net/http_headers.hpp"
#include "app/library/download_error.hpp"

namespace narvo::library::detail {

struct Attempt;

// "http:<status>", retryable for the statuses that say "later".
DownloadError statusFailure(int status);
// A whole non-negative decimal number, blanks around it allowed.
std::optional<std::int64_t> parseCount(std::string_view text);

// I/O pool: the target's folder, and the partial file's length as the offset.
std::int64_t preparePartial(std::string target, std::string partial, bool restart);
void removeQuietly(std::string path);
void closeAttemptChecked(std::shared_ptr<Attempt> attempt);
void closeAttemptQuietly(std::shared_ptr<Attempt> attempt);
// I/O pool: the partial file becomes the target, or the attempt fails.
std::int64_t finishFile(std::string partial, std::string target, std::int64_t total, int status);

}  // namespace narvo::library::detail
