// libFuzzer target: guide bytes through the whole reading path (gzip, libxml2's reader, the
// programme rules, the time parsing) and the matching index built from the result. Properties:
// programmes are inside the window and sorted; every channel has a name. Seeds: small guides.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/sources/epg_guide.hpp"
#include "tests/fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace narvo::sources;
  const std::string_view bytes = narvo::fuzz::text(data, size);
  const GuideTime now = GuideTime(std::chrono::seconds(1797422400));
  // The time reader on its own, on the input's first line.
  const auto t = parseXmltvDate(bytes.substr(0, bytes.find('\n')));
  (void)t;
  try {
    // A small cap keeps compressed seeds from growing into slow runs.
    const auto channels = parseXmltv(
        [bytes, at = std::size_t{0}](char* buffer, std::size_t n) mutable {
          n = std::min(n, bytes.size() - at);
          std::copy_n(bytes.data() + at, n, buffer);
          at += n;
          return n;
        },
        now, 16u << 20);
    for (const auto& c : channels) {
      narvo::fuzz::check(!c->displayName.empty(), "a channel has a name", c->id);
      for (std::size_t i = 0; i < c->programmes.size(); ++i) {
        const auto& p = c->programmes[i];
        narvo::fuzz::check(p.stop >= now - kGuideWindowBefore && p.start <= now + kGuideWindowAfter, "inside the window");
        narvo::fuzz::check(i == 0 || c->programmes[i - 1].start <= p.start, "sorted by start");
        narvo::fuzz::check(static_cast<bool>(p.title), "a programme has a title");
      }
    }
    const EpgGuidePtr guide = buildEpgGuide(channels);
    for (const auto& c : channels) {
      const std::string q = normalizeChannelName(c->displayName);
      matchByTokens(*guide, q, c->id);
      matchBySimilarity(*guide, q);
    }
  } catch (const GuideTooLarge&) {
  }
  return 0;
}
