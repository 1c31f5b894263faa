/*
 * Keeps header fields as a flat list searched by case-insensitive name, percent-encodes URL text
 * and handles byte ranges. withRange both asks for a range and installs a header check, which uses
 * parseContentRange to refuse a reply that holds something else before its body is taken.
 */
#include "app/core/net/http_headers.hpp"

#include <algorithm>
#include <cctype>

#include "app/core/errors/http_error.hpp"
#include "app/core/net/http_transport.hpp"

namespace narvo::core {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::optional<std::string> HttpHeaders::get(std::string_view name) const {
  for (const auto& [k, v] : fields_) {
    if (equalsIgnoringCase(k, name)) return v;
  }
  return std::nullopt;
}

void HttpHeaders::set(std::string name, std::string value) {
  // Must come before the move below, which would empty the name being compared.
  remove(name);
  fields_.emplace_back(std::move(name), std::move(value));
}

void HttpHeaders::remove(std::string_view name) {
  std::erase_if(fields_, [&](const auto& f) { return equalsIgnoringCase(f.first, name); });
}

// Works byte by byte, so a space becomes %20 and a two-byte UTF-8 "é" becomes %C3%A9.
std::string percentEncode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// "bytes 0-499/1234" gives first 0, last 499 and size 1234; a "*" in place of the size leaves it
// unset. Anything malformed gives nullopt.
std::optional<ContentRange> parseContentRange(std::string_view value) {
  auto number = [](std::string_view& s, std::uint64_t& out) {
    std::size_t n = 0;
    out = 0;
    while (n < s.size() && std::isdigit(static_cast<unsigned char>(s[n]))) {
      // Stops before the next step could overflow. The check assumes a digit of 9, so the six
      // largest 64-bit values are refused too.
      if (out > (UINT64_MAX - 9) / 10) return false;
      out = out * 10 + static_cast<std::uint64_t>(s[n] - '0');
      ++n;
    }
    s.remove_prefix(n);
    return n > 0;
  };
  if (!value.starts_with("bytes ")) return std::nullopt;
  value.remove_prefix(6);
  ContentRange range;
  if (!number(value, range.first) || !value.starts_with('-')) return std::nullopt;
  value.remove_prefix(1);
  if (!number(value, range.last) || !value.starts_with('/') || range.last < range.first) return std::nullopt;
  value.remove_prefix(1);
  if (value == "*") return range;
  std::uint64_t size = 0;
  // last is inclusive, so the size must exceed it: "bytes 0-499/500" is accepted and "bytes
  // 0-499/499" is not.
  if (!number(value, size) || !value.empty() || size <= range.last) return std::nullopt;
  range.size = size;
  return range;
}

// Both ends are inclusive; without last the header reads like "bytes=500-" and runs to the end.
// Calling this twice on one request stacks the checks, and a reply must then satisfy both ranges.
void withRange(TransportRequest& request, std::uint64_t first, std::optional<std::uint64_t> last,
               std::string validator) {
  request.headers.set("range", "bytes=" + std::to_string(first) + "-" + (last ? std::to_string(*last) : ""));
  if (!validator.empty()) request.headers.set("if-range", std::move(validator));
  else request.headers.remove("if-range");
  HeadersCheck next = std::move(request.onHeaders);
  request.onHeaders = [first, last, next = std::move(next)](int status, const HttpHeaders& headers) {
    if (status == 206) {
      std::optional<ContentRange> range;
      if (auto text = headers.get("content-range")) range = parseContentRange(*text);
      // The range must start exactly where asked but may end earlier, so a caller has to expect
      // fewer bytes than requested.
      if (!range || range->first != first || (last && range->last > *last)) {
        throw HttpError(HttpErrorKind::refused, "The partial reply does not hold the range asked for");
      }
    } else if (status >= 200 && status < 300) {
      throw HttpError(HttpErrorKind::refused, "The server sent the whole resource instead of the range asked for");
    }
    // Statuses outside 2xx, such as 416, are left to the check that was installed before, if there
    // was one.
    return next ? next(status, headers) : true;
  };
}

}  // namespace narvo::core
