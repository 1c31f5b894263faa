#pragma once
// The programme guide as parsed from an XMLTV file, and what matching a catalogue channel
// against it needs. Everything here is pure and runs on any thread: the parse and the index are
// built on a worker and handed to the main loop whole (EpgGuide), which only swaps a pointer.
//
// Reading (parseXmltv*): libxml2's streaming reader over a byte source (plain or gzip, told by
// the first two bytes), so memory stays flat whatever the file's size. Entities, character
// references and CDATA are decoded as XML decodes them; line breaks do not matter. Only the
// programmes inside the window (2 h before now to 36 h after) are kept, and repeated titles are
// stored once.
#include <chrono>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/sources/guide_text.hpp"

namespace narvo::sources {

using GuideTime = std::chrono::system_clock::time_point;

struct EpgProgramme {
  GuideText title;  // repeated titles share one copy
  GuideTime start;
  GuideTime stop;
  GuideText description;  // none when it has no storage
};

// One guide channel; immutable once built.
struct EpgChannel {
  std::string id;           // the id attribute, as XML decodes it
  std::string displayName;  // the first display name (the id when it has none)
  std::vector<EpgProgramme> programmes;  // inside the window, by start ascending
  // Its display names look like a jumble of unrelated aliases: it never matches.
  bool isAmbiguous = false;
};
using EpgChannelPtr = std::shared_ptr<const EpgChannel>;

inline constexpr std::chrono::hours kGuideWindowBefore{2};
inline constexpr std::chrono::hours kGuideWindowAfter{36};
// Past this much XML (once decompressed) the parse stops with GuideTooLarge.
inline constexpr std::uint64_t kMaxGuideXmlBytes = 4ull << 30;

// The guide is bigger than its cap (on disk, or as decompressed XML).
class GuideTooLarge : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// XMLTV time: "YYYYMMDDhhmmss", optionally followed by an offset "+HHMM", "-HHMM", "+HH:MM"
// or "-HH:MM" (after optional spaces). Without an offset, or with a rest of another form, the
// fields are local time. nullopt for fewer than 14 characters, a field that is not a number
// or a date that does not exist.
std::optional<GuideTime> parseXmltvDate(std::string_view text);

// Fills `buffer` with up to `size` bytes and returns how many (0 at the end); throws on a read
// error.
using GuideByteSource = std::function<std::size_t(char* buffer, std::size_t size)>;

// The channels of an XMLTV stream, in the order in which their ids first got a display name.
// A reader error ends the stream (what was read so far is kept: a cut download still gives the
// channels it holds). Throws GuideTooLarge past maxXmlBytes of XML, std::runtime_error when
// the source fails.
std::vector<EpgChannelPtr> parseXmltv(GuideByteSource source, GuideTime now,
                                      std::uint64_t maxXmlBytes = kMaxGuideXmlBytes);
// The same over a file, opened without following a link; throws std::system_error when it
// cannot be opened or is not a regular file.
std::vector<EpgChannelPtr> parseXmltvFile(const std::filesystem::path& file, GuideTime now,
                                          std::uint64_t maxXmlBytes = kMaxGuideXmlBytes);
std::vector<EpgChannelPtr> parseXmltvBytes(std::string_view bytes, GuideTime now,
                                           std::uint64_t maxXmlBytes = kMaxGuideXmlBytes);

// False with at most 3 names; true with more than 20; otherwise true when the word sets
// (lower-cased words of more than 2 characters) of the first ten names have no word in common.
bool displayNamesAreAmbiguous(const std::vector<std::string>& names);

// Lower case, the Latin accents of "àáâãäåèéêëìíîïòóôõöùúûüýÿçñ" folded, bracketed and
// parenthesised parts and the marker words (hd, sd, fhd, 4k, h265, hevc, br, pt, raw, vip,
// 24h, 24hrs, series, filmes) removed, every other character than a-z and 0-9 as a space,
// spaces collapsed and trimmed.
std::string normalizeChannelName(std::string_view name);

// The programme on air at `now` (start < now < stop; the first such in list order), and the
// next `count` programmes that start after `now`.
std::optional<EpgProgramme> programmeOnAir(const EpgChannel& channel, GuideTime now);
std::vector<EpgProgramme> programmesAfter(const EpgChannel& channel, GuideTime now, std::size_t count);

// One installed parse with its lookup indexes (rebuildNameIndex), built off the main loop.
struct EpgGuide {
  std::vector<EpgChannelPtr> channels;
  std::unordered_map<std::string, EpgChannelPtr> channelsById;    // lower-cased id; later wins
  std::unordered_map<std::string, EpgChannelPtr> channelsByName;  // normalised name and lower id, unambiguous only
  std::unordered_map<std::string, std::string> normalizedNameById;  // id as written

  // For the full scans of the word and similarity matches: per channel (by index in
  // `channels`), its normalised name, that name without spaces, its words of 2 characters or
  // more and its lower-cased id; and the unambiguous channels by word and by the length of the
  // name without spaces, in channel order. A channel that shares no word with the name cannot
  // reach the word match's threshold, and the similarity match takes at most 2 more characters.
  struct MatchData {
    std::string normalized;
    std::string compact;
    std::vector<std::string> words;
    std::string lowerId;
  };
  std::vector<MatchData> match;
  std::unordered_map<std::string, std::vector<std::uint32_t>> channelsByWord;
  std::unordered_map<std::size_t, std::vector<std::uint32_t>> channelsByCompactLength;
};
using EpgGuidePtr = std::shared_ptr<const EpgGuide>;

EpgGuidePtr buildEpgGuide(std::vector<EpgChannelPtr> channels);

// The matches of a normalised name q (findGuideChannel's last two steps), or null.
const EpgChannel* matchByTokens(const EpgGuide& guide, const std::string& q, const std::optional<std::string>& hint);
const EpgChannel* matchBySimilarity(const EpgGuide& guide, const std::string& q);

}  // namespace narvo::sources
