#include "app/library/download_file_name.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/core/platform/pcre2_pattern.hpp"
#include "app/core/platform/utf8.hpp"

namespace narvo::library {

namespace {

constexpr std::array<std::string_view, 23> kVideoExtensions = {
    "mp4", "mkv", "avi", "mov", "wmv", "flv", "webm", "m4v", "ts",   "mpg",  "mpeg", "mpe",
    "3gp", "3g2", "m2ts", "mts", "ogv", "divx", "vob", "asf", "rmvb", "rm", "f4v"};

constexpr std::size_t kMaxCodePoints = 120;

struct CodePoint {
  std::uint32_t value;
  std::string_view bytes;
};

std::uint32_t decode(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  if (s.size() == 1) return p[0];
  std::uint32_t cp = p[0] & (0x7F >> s.size());
  for (std::size_t i = 1; i < s.size(); ++i) cp = (cp << 6) | (p[i] & 0x3F);
  return cp;
}

bool dropped(std::uint32_t c) {
  if (c < 32 || (c >= 127 && c <= 159)) return true;
  if ((c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF) {
    return true;
  }
  switch (c) {
    case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '?': case '*':
      return true;
    default:
      return false;
  }
}

bool whiteSpace(std::uint32_t c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

bool reservedDeviceName(const std::string& name) {
  static const core::Pcre2Pattern pattern = core::Pcre2Pattern::compile(
      "^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\\..*)?$", PCRE2_CASELESS | PCRE2_DOTALL);
  return pattern.finds(name);
}

std::string twoDigits(std::optional<int> n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", n.value_or(0));
  return buffer;
}

// Code points of well-formed UTF-8.
std::size_t characterCount(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

std::string sanitizeFileName(std::string_view text) {
  // Steps 1 and 2: control characters that are spacing become spaces, the rest and the
  // characters no file system takes go; invalid UTF-8 goes too.
  std::vector<CodePoint> kept;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = core::utf8SequenceLength(text, i);
    if (n == 0) {
      ++i;
      continue;
    }
    std::string_view bytes = text.substr(i, n);
    i += n;
    std::uint32_t c = decode(bytes);
    if (c == '\t' || c == '\n' || c == '\r' || c == 0x0B || c == 0x0C) {
      kept.push_back({' ', " "});
    } else if (!dropped(c)) {
      kept.push_back({c, bytes});
    }
  }
  // Step 3: one space for every run of white space, none at the ends.
  std::vector<CodePoint> spaced;
  for (const CodePoint& cp : kept) {
    if (whiteSpace(cp.value)) {
      if (!spaced.empty() && spaced.back().value != ' ') spaced.push_back({' ', " "});
    } else {
      spaced.push_back(cp);
    }
  }
  while (!spaced.empty() && spaced.back().value == ' ') spaced.pop_back();
  // Step 4: the first 120 code points, and no more bytes than a name may have once the
  // partial suffix and an id prefix join it.
  std::string name;
  std::size_t count = 0;
  for (const CodePoint& cp : spaced) {
    if (count == kMaxCodePoints || name.size() + cp.bytes.size() > kMaxFileNameBytes) break;
    name.append(cp.bytes);
    ++count;
  }
  // Step 5: no dots or spaces at either end ("." and ".." cannot survive).
  std::size_t first = name.find_first_not_of(". ");
  if (first == std::string::npos) name.clear();
  else name = name.substr(first, name.find_last_not_of(". ") - first + 1);
  if (name.empty()) return "video";
  if (reservedDeviceName(name)) {
    name.insert(0, "_");
    // The mark must not take the name past its limits: the last code point makes room.
    while (name.size() > kMaxFileNameBytes || characterCount(name) > kMaxCodePoints) {
      std::size_t last = name.size() - 1;
      while (last > 0 && (static_cast<unsigned char>(name[last]) & 0xC0) == 0x80) --last;
      name.erase(last);
    }
    name.erase(name.find_last_not_of(". ") + 1);
  }
  return name;
}

std::string downloadFileExtension(std::string_view extension) {
  std::size_t first = extension.find_first_not_of(" \t\r\n\v\f");
  std::size_t last = extension.find_last_not_of(" \t\r\n\v\f");
  std::string ext = first == std::string_view::npos ? std::string() : std::string(extension.substr(first, last - first + 1));
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
  for (std::string_view known : kVideoExtensions) {
    if (ext == known) return ext;
  }
  return "mp4";
}

std::string downloadFileName(const DownloadNameParts& item) {
  std::string stem;
  if (item.contentType == "episode" && item.seriesTitle && !item.seriesTitle->empty()) {
    stem = *item.seriesTitle + " S" + twoDigits(item.seasonNumber) + "E" + twoDigits(item.episodeNumber) + " - " +
           item.title;
  } else {
    stem = item.title;
  }
  return sanitizeFileName(stem) + "." + downloadFileExtension(item.fileExtension);
}

}  // namespace narvo::library
