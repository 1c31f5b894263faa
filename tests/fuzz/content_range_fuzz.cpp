// Content-Range and the resume headers: any value through the range parser, the total reader
// of a 416 reply and the check a resumed request carries. Properties: a parsed range is in
// order (first <= last < total) and its written form reads back the same; a 416 total is never
// negative; the check lets a 206 through only when its range starts at the offset asked for
// and ends within the range asked for.
#include <cstdint>
#include <string>

#include "app/core/errors/http_error.hpp"
#include "app/core/net/http_headers.hpp"
#include "app/core/net/http_transport.hpp"
#include "app/library/ranged_downloader.hpp"
#include "tests/fuzz/fuzz_check.hpp"

namespace {

using narvo::core::ContentRange;

std::string written(const ContentRange& r) {
  return "bytes " + std::to_string(r.first) + "-" + std::to_string(r.last) + "/" +
         (r.size ? std::to_string(*r.size) : std::string("*"));
}

// Whether a resumed request for first..last accepts a 206 with this Content-Range.
bool accepts(const std::string& value, std::uint64_t first, std::optional<std::uint64_t> last) {
  narvo::core::TransportRequest request;
  narvo::core::withRange(request, first, last, "\"v1\"");
  narvo::fuzz::check(request.headers.get("range") == "bytes=" + std::to_string(first) + "-" + (last ? std::to_string(*last) : ""),
                     "the request asks for its range");
  try {
    return request.onHeaders(206, narvo::core::HttpHeaders{{"Content-Range", value}});
  } catch (const narvo::core::HttpError& e) {
    narvo::fuzz::check(e.kind() == narvo::core::HttpErrorKind::refused, "a bad range is refused", value);
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string value(narvo::fuzz::text(data, size));
  const auto range = narvo::core::parseContentRange(value);
  if (range) {
    narvo::fuzz::check(range->first <= range->last && (!range->size || *range->size > range->last), "a range is in order", value);
    const auto again = narvo::core::parseContentRange(written(*range));
    narvo::fuzz::check(again && again->first == range->first && again->last == range->last && again->size == range->size,
                       "a range reads back from its written form", value);
  }
  if (const auto total = narvo::library::parseRangeTotal(value)) narvo::fuzz::check(*total >= 0, "a total is not negative", value);

  const std::uint64_t first = range ? range->first : 1000;
  if (accepts(value, first, std::nullopt)) narvo::fuzz::check(range && range->first == first, "a 206 starts at the offset", value);
  if (range && accepts(value, range->first, range->first + 9))
    narvo::fuzz::check(range->last <= range->first + 9, "a 206 ends within the range asked for", value);
  return 0;
}
