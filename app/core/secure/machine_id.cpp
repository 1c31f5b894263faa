/*
 * Tries the candidate files in order and returns the first text that passes as a machine id. Each
 * text is trimmed and lower-cased before the check, so a trailing newline or upper-case digits
 * neither reject a file nor change the result.
 */
#include "app/core/secure/machine_id.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace narvo::core {

namespace {

std::optional<std::string> readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

// Accepts any char value and ignores the locale, whereas std::isspace is undefined for negative
// values.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::vector<std::filesystem::path> defaultMachineIdPaths() { return {"/etc/machine-id", "/var/lib/dbus/machine-id"}; }

std::optional<std::string> readMachineId(const std::vector<std::filesystem::path>& paths) {
  for (const auto& path : paths) {
    std::optional<std::string> text = readText(path);
    if (!text) continue;
    auto begin = std::find_if_not(text->begin(), text->end(), isSpace);
    // The backward search stops at begin, so a text of white space alone gives an empty id, which
    // then fails the length check.
    auto end = std::find_if_not(text->rbegin(), std::string::reverse_iterator(begin), isSpace).base();
    std::string id(begin, end);
    std::transform(id.begin(), id.end(), id.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    const bool hex = id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
    if (hex && id != std::string(32, '0')) return id;
  }
  return std::nullopt;
}

}  // namespace narvo::core
