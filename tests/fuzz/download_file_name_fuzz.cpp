// Download file names from any title, series title and extension. Properties: one safe name
// (well-formed UTF-8, no separator, NUL or control character, never "." or "..", within the
// byte and code point caps, no dot or blank at either end); cleaning it again changes nothing;
// the extension is a known lower-case one.
#include <cstdint>
#include <string>

#include "app/core/platform/utf8.hpp"
#include "app/library/download_file_name.hpp"
#include "tests/fuzz/fuzz_check.hpp"

namespace {

std::size_t codePoints(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

void checkName(const std::string& name, const std::string& input) {
  narvo::fuzz::check(!name.empty() && name != "." && name != "..", "a name is there", input);
  narvo::fuzz::check(narvo::core::isWellFormedUtf8(name), "a name is UTF-8", name);
  narvo::fuzz::check(name.size() <= narvo::library::kMaxFileNameBytes && codePoints(name) <= 120, "a name is within the caps",
                     name);
  for (unsigned char c : name) narvo::fuzz::check(c >= 0x20 && c != 0x7F && c != '/' && c != '\\', "no separator or control", name);
  narvo::fuzz::check(name.front() != '.' && name.front() != ' ' && name.back() != '.' && name.back() != ' ',
                     "no dot or blank at the ends", name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace narvo::library;
  const std::string_view bytes = narvo::fuzz::text(data, size);
  const std::string title(bytes);
  const std::string name = sanitizeFileName(title);
  checkName(name, title);
  narvo::fuzz::check(sanitizeFileName(name) == name, "cleaning twice gives the same name", name);

  // The bytes split into an episode's fields: a series title, a title and an extension.
  const std::size_t a = size / 3, b = 2 * size / 3;
  DownloadNameParts parts{"episode", std::string(bytes.substr(a, b - a)), std::string(bytes.substr(0, a)),
                          size > 0 ? std::optional<int>(data[0]) : std::nullopt,
                          size > 1 ? std::optional<int>(data[1] - 128) : std::nullopt, std::string(bytes.substr(b))};
  const std::string ext = downloadFileExtension(parts.fileExtension);
  narvo::fuzz::check(!ext.empty(), "an extension is there", parts.fileExtension);
  for (char c : ext) narvo::fuzz::check((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'), "a known lower-case extension", ext);
  const std::string file = downloadFileName(parts);
  narvo::fuzz::check(file.ends_with("." + ext), "the file ends with its extension", file);
  checkName(file.substr(0, file.size() - ext.size() - 1), file);
  parts.contentType = "movie";
  checkName(downloadFileName(parts), title);
  return 0;
}
