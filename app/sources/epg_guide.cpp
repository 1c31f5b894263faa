/*
 * Reads XMLTV guides into channels with sorted programmes and matches channel names against them.
 * Bytes from a file, from memory or from a callback reach GuideParser through parseXmltv; it feeds
 * them to libxml2 in chunks, gathers a draft per channel id and at the end turns the drafts that
 * have a display name into channels. buildEpgGuide then derives the lookup tables that
 * matchByTokens and matchBySimilarity read. Those two compare the query with normalized names, so
 * it has to come in the form normalizeChannelName gives.
 */
#include "app/sources/epg_guide.hpp"

#include <fcntl.h>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>
#include <unordered_set>

#include "app/sources/guide_input.hpp"

namespace narvo::sources {

namespace {

using detail::GuideInput;

// ---- time ----

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the very end of its year.
  y -= m <= 2;
  // Subtracting 399 first makes the division round down for negative years, which keeps yoe within
  // 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year counted from 1 March as 0: April is month 1, and (153 + 2) / 5 gives 31, the
  // length of March.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01, so the
  // latter comes out as 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The caller has to make sure that from + count lies within the text, as nothing is checked here.
// out is left alone when a character is not a digit.
bool readDigits(std::string_view text, std::size_t from, std::size_t count, int& out) {
  int v = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Local wall-clock fields to an instant. mktime is slow and locks, and a guide repeats the same
// hours over and over, so the offset of the last hour asked is kept (per thread).
std::optional<std::int64_t> localToUtcSeconds(int year, int month, int day, int hour, int minute, int second) {
  struct HourOffset {
    // Real keys are positive for the years parseXmltvDate lets through, so -1 matches none of
    // them.
    std::int64_t key = -1;
    std::int64_t offset = 0;  // utc = local fields as UTC - offset
  };
  thread_local HourOffset last;
  // Each factor is larger than the highest value of the field it makes room for (12 months, 31
  // days, hour 23), so two different hours cannot share a key.
  const std::int64_t key = ((static_cast<std::int64_t>(year) * 13 + month) * 32 + day) * 24 + hour;
  const std::int64_t asUtc =
      daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600 + minute * 60 + second;
  if (key != last.key) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    // -1 leaves it to mktime to find out whether daylight saving time applies at that hour.
    tm.tm_isdst = -1;
    errno = 0;
    const std::time_t t = std::mktime(&tm);
    // -1 is also a valid instant, one second before 1970, so errno, cleared just before the call,
    // decides whether it means failure.
    if (t == static_cast<std::time_t>(-1) && errno != 0) return std::nullopt;
    const std::int64_t hourAsUtc = asUtc - minute * 60 - second;
    last.key = key;
    // At one hour ahead of UTC, 20:30 local gives an hourAsUtc of 20:00 and a t of 19:00 UTC, so
    // the offset is 3600 and the result 19:30 UTC. The minutes stay out of the mktime call, which
    // lets the whole hour reuse the offset.
    last.offset = hourAsUtc - static_cast<std::int64_t>(t);
  }
  return asUtc - last.offset;
}

// ---- the parse ----

struct TextHash {
  using is_transparent = void;
  // Hashing views, together with is_transparent, lets a map keyed by std::string be searched with
  // a string_view without building a string.
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
struct TextEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
};

// The parse's texts, copied into 1 MiB blocks; titles are entered once.
class TextArena {
 public:
  GuideText add(std::string_view text) {
    // An empty first text still needs a block: the text is there (owned), only empty.
    if (!block_ || text.size() > size_ - used_) {
      // A text is not split over two blocks: when the rest of the current one is too short, that
      // rest is given up, and a text above 1 MiB gets a block of exactly its own size.
      size_ = std::max<std::size_t>(kBlock, text.size());
      block_ = std::shared_ptr<char[]>(new char[size_]);
      used_ = 0;
    }
    char* at = block_.get() + used_;
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    used_ += text.size();
    return GuideText(block_, std::string_view(at, text.size()));
  }
  GuideText intern(std::string_view text) {
    if (auto it = interned_.find(text); it != interned_.end()) return it->second;
    GuideText shared = add(text);
    // The key views the stored copy, not the argument, whose buffer is reused for the next text.
    interned_.emplace(shared.view(), shared);
    return shared;
  }

 private:
  static constexpr std::size_t kBlock = 1 << 20;
  std::shared_ptr<char[]> block_;
  std::size_t used_ = 0;
  std::size_t size_ = 0;
  std::unordered_map<std::string_view, GuideText, TextHash, TextEqual> interned_;
};

// What is known about a channel id while the guide is being read. A display name or a programme
// can open the draft, whichever comes first, so programmes listed ahead of their channel element
// still join it.
struct ChannelDraft {
  std::string id;
  std::vector<std::string> names;
  std::vector<EpgProgramme> programmes;
  // Place among the named channels, set by addName at the first name; it decides the order of the
  // result.
  std::size_t namedOrder = SIZE_MAX;
};

std::string_view view(const xmlChar* s, const xmlChar* end) {
  return std::string_view(reinterpret_cast<const char*>(s), static_cast<std::size_t>(end - s));
}

bool isNamed(const xmlChar* name, const char* wanted) {
  return std::strcmp(reinterpret_cast<const char*>(name), wanted) == 0;
}

// An attribute of a start tag; libxml2 hands a "&" written as "&amp;" over as "&#38;" (to be
// read again when a tree is built), which is turned back here.
std::optional<std::string_view> attribute(int count, const xmlChar** attributes, const char* name, std::string& scratch) {
  for (int i = 0; i < count; ++i) {
    // SAX2 passes five pointers per attribute: local name, prefix, namespace, start of the value
    // and its end. The value has no terminating zero, so it has to be read by its two ends.
    const xmlChar** a = attributes + 5 * i;
    if (!isNamed(a[0], name)) continue;
    const std::string_view value = view(a[3], a[4]);
    if (value.find("&#38;") == std::string_view::npos) return value;
    // "A&#38;B" becomes "A&B" in scratch. The result then views scratch and lasts only until the
    // next call that uses the same buffer; without the escape it views libxml2's own memory.
    scratch.clear();
    for (std::size_t at = 0; at < value.size();) {
      if (value.compare(at, 5, "&#38;") == 0) scratch += '&', at += 5;
      else scratch += value[at++];
    }
    return std::string_view(scratch);
  }
  return std::nullopt;
}

// The guide read by libxml2's push parser with callbacks of its own: no tree is built, and a
// programme outside the window is passed over without a look at its children.
class GuideParser {
 public:
  // The window is turned into whole seconds once, so that each programme needs only integer
  // comparisons.
  GuideParser(GuideTime now)
      : lower_(std::chrono::duration_cast<std::chrono::seconds>((now - kGuideWindowBefore).time_since_epoch()).count()),
        upper_(std::chrono::duration_cast<std::chrono::seconds>((now + kGuideWindowAfter).time_since_epoch()).count()) {}

  std::vector<EpgChannelPtr> run(GuideInput& input) {
    input.start();
    xmlSAXHandler sax{};
    // Without this mark libxml2 would treat the handler as the older kind and not call
    // startElementNs and endElementNs.
    sax.initialized = XML_SAX2_MAGIC;
    // The document's own entity declarations are kept, as a reader keeps them.
    sax.startDocument = xmlSAX2StartDocument;
    sax.internalSubset = xmlSAX2InternalSubset;
    sax.entityDecl = xmlSAX2EntityDecl;
    sax.getEntity = xmlSAX2GetEntity;
    sax.startElementNs = &GuideParser::started;
    sax.endElementNs = &GuideParser::ended;
    sax.characters = sax.ignorableWhitespace = sax.cdataBlock = &GuideParser::text;
    // An empty handler keeps libxml2 from printing messages about a malformed guide.
    sax.serror = [](void*, xmlErrorPtr) {};
    std::vector<char> chunk(std::size_t{1} << 18);
    // The first four bytes go in when the context is created, where libxml2 can use them to detect
    // the encoding.
    std::size_t n = next(input, chunk.data(), 4);
    // The context is the callbacks' user data, as libxml2's own callbacks need; this parser
    // rides in it. The content of a declared entity is parsed in a context of its own, whose
    // callbacks find no parser and pass it by, as a reader's text leaves it out.
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&sax, nullptr, chunk.data(), static_cast<int>(n), nullptr);
    if (!ctxt) throw std::runtime_error("libxml2 parser unavailable");
    // This has to be set before the first xmlParseChunk, because of() finds the parser through it
    // and the callbacks do nothing while it is null.
    ctxt->_private = this;
    struct Free {
      xmlParserCtxtPtr c;
      ~Free() {
        // xmlSAX2StartDocument creates a document to hold the entities, and xmlFreeParserCtxt does
        // not free it. The destructor also covers the exceptions thrown below.
        if (c->myDoc) xmlFreeDoc(c->myDoc);
        xmlFreeParserCtxt(c);
      }
    } freeParser{ctxt};
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT);
    // A failed parse delivers no more callbacks: what it read so far stands.
    bool ok = n > 0;
    const auto delivering = [ctxt] { return ctxt->disableSAX == 0 && ctxt->instate != XML_PARSER_EOF; };
    ok = ok && delivering();
    while (ok && (n = next(input, chunk.data(), chunk.size())) > 0) {
      xmlParseChunk(ctxt, chunk.data(), static_cast<int>(n), 0);
      ok = delivering();
    }
    // The closing call is made only for input that ended normally. next also returns 0 after a
    // failure or at the cap, which is why both flags are looked at once the loop is over.
    if (ok && !input.failure && !input.tooLarge) xmlParseChunk(ctxt, nullptr, 0, 1);
    // A failed or oversized input throws and gives no channels at all, whereas malformed XML still
    // reaches finish with the channels and programmes read before the error.
    if (input.failure) std::rethrow_exception(input.failure);
    if (input.tooLarge) {
      throw GuideTooLarge("guia maior que o limite de " + std::to_string(input.cap >> 20) + " MiB de XML");
    }
    return finish();
  }

 private:
  ChannelDraft& draftFor(std::string_view id) {
    // Consecutive programmes of one channel are settled by this comparison, without a hash lookup.
    if (lastDraft_ && lastDraft_->id == id) return *lastDraft_;
    auto it = byId_.find(id);
    if (it == byId_.end()) {
      // Each draft has its own allocation, so the raw pointers in byId_, lastDraft_ and draft_
      // stay good when drafts_ grows.
      drafts_.push_back(std::make_unique<ChannelDraft>());
      drafts_.back()->id = std::string(id);
      it = byId_.emplace(std::string(id), drafts_.back().get()).first;
    }
    lastDraft_ = it->second;
    return *it->second;
  }

  void addName(ChannelDraft& draft, std::string_view name) {
    name = trimmed(name);
    if (name.empty()) return;
    for (const auto& n : draft.names)
      if (n == name) return;
    // The number is given at the first name and not when the draft is made, so channels come out
    // in the order their names appear, even if programmes came earlier.
    if (draft.names.empty()) draft.namedOrder = namedCount_++;
    draft.names.emplace_back(name);
  }

  std::optional<std::int64_t> seconds(std::string_view text) {
    const auto t = parseXmltvDate(text);
    if (!t) return std::nullopt;
    return std::chrono::duration_cast<std::chrono::seconds>(t->time_since_epoch()).count();
  }

  // Up to size bytes of XML, 0 at the end or once the input failed or went past the cap.
  static std::size_t next(GuideInput& input, char* out, std::size_t size) { return input.next(out, size); }

  static GuideParser* of(void* context) {
    return context ? static_cast<GuideParser*>(static_cast<xmlParserCtxtPtr>(context)->_private) : nullptr;
  }
  static void started(void* context, const xmlChar* name, const xmlChar*, const xmlChar*, int, const xmlChar**,
                      int count, int, const xmlChar** attributes) {
    if (GuideParser* p = of(context)) p->start(name, count, attributes);
  }
  static void ended(void* context, const xmlChar* name, const xmlChar*, const xmlChar*) {
    if (GuideParser* p = of(context)) p->end(name);
  }
  static void text(void* context, const xmlChar* s, int length) {
    GuideParser* p = of(context);
    // libxml2 may deliver one text in several pieces, so they are appended; gathered uses the
    // whole only when the element closes.
    if (p && p->collectDepth_ > 0) p->text_.append(reinterpret_cast<const char*>(s), static_cast<std::size_t>(length));
  }

  void start(const xmlChar* name, int count, const xmlChar** attributes) {
    // Counted before any early return, since end lowers it for every element and the depths stored
    // below are compared with it.
    ++depth_;
    // Inside a text being gathered or a part passed over, elements only count for the depth.
    if (collectDepth_ > 0 || skipDepth_ > 0) return;
    const char* n = reinterpret_cast<const char*>(name);
    if (programmeDepth_ > 0) {  // a child of a kept programme
      // Only the first title counts; later ones, such as translations, are passed over together
      // with everything inside them, like any other child.
      if (!title_ && std::strcmp(n, "title") == 0) collect(Collect::title);
      else if (!description_ && std::strcmp(n, "desc") == 0) collect(Collect::description);
      else skipDepth_ = depth_;
      return;
    }
    if (n[0] == 'p' && std::strcmp(n, "programme") == 0) return programme(count, attributes);
    if (n[0] == 'c' && std::strcmp(n, "channel") == 0) {
      const auto id = attribute(count, attributes, "id", scratch_);
      // A channel without an id leaves channelId_ empty, and its display names are then ignored.
      channelId_ = id ? std::string(*id) : std::string();
      return;
    }
    if (!channelId_.empty() && n[0] == 'd' && std::strcmp(n, "display-name") == 0) collect(Collect::name);
  }

  void end(const xmlChar* name) {
    // This is the closing element's own depth, the same value start saw for it. The checks go from
    // the inside out, because a skipped part or a gathered text can lie within a kept programme
    // and must be closed first.
    const int depth = depth_--;
    if (skipDepth_ > 0) {
      if (depth == skipDepth_) skipDepth_ = 0;
      return;
    }
    if (collectDepth_ > 0) {
      if (depth == collectDepth_) gathered();
      return;
    }
    if (programmeDepth_ > 0) {
      if (depth == programmeDepth_) keepProgramme();
      return;
    }
    if (isNamed(name, "channel")) channelId_.clear();
  }

  enum class Collect { name, title, description };
  void collect(Collect what) {
    collecting_ = what;
    // Only the element at this depth ends the gathering, so text in nested elements is included: a
    // title of "A" followed by an inner element with "B" gives "AB".
    collectDepth_ = depth_;
    text_.clear();
  }

  void gathered() {
    collectDepth_ = 0;
    // A name goes to its draft at once, while title and description wait in their fields until the
    // end of the programme.
    if (collecting_ == Collect::name) addName(draftFor(channelId_), text_);
    else if (collecting_ == Collect::title) title_ = texts_.intern(trimmed(text_));
    // Descriptions rarely repeat: looking them up would cost more than it saves.
    else description_ = texts_.add(trimmed(text_));
  }

  void programme(int count, const xmlChar** attributes) {
    // A time that is missing or unreadable is outside every window.
    const auto when = [&](const char* name) {
      const auto text = attribute(count, attributes, name, scratch_);
      const auto t = text ? seconds(*text) : std::nullopt;
      return t ? *t : INT64_MIN;
    };
    const std::int64_t start = when("start"), stop = when("stop");
    // The channel is read last because its view may lie in scratch_, which a further attribute
    // call would overwrite; the two times are already plain numbers by now.
    const auto channel = attribute(count, attributes, "channel", scratch_);
    // A programme stays if it touches the window, bounds included: one that ends exactly at lower_
    // is kept. A rejected one creates no draft, and skipDepth_ makes its children pass unread.
    if (start == INT64_MIN || stop == INT64_MIN || !channel || channel->empty() || stop < lower_ || start > upper_) {
      skipDepth_ = depth_;
      return;
    }
    draft_ = &draftFor(*channel);
    programmeDepth_ = depth_;
    start_ = start, stop_ = stop;
    // Cleared so that a programme without a title cannot take over the one before; keepProgramme
    // drops it instead.
    title_.reset();
    description_ = GuideText();
  }

  // A programme cut before its end is lost: only its end keeps it.
  void keepProgramme() {
    programmeDepth_ = 0;
    if (!title_) return;
    // Room for 64 at once saves the first few reallocations; finish gives back what stays unused.
    if (draft_->programmes.empty()) draft_->programmes.reserve(64);
    draft_->programmes.push_back(EpgProgramme{std::move(*title_), GuideTime(std::chrono::seconds(start_)),
                                              GuideTime(std::chrono::seconds(stop_)), std::move(description_)});
    title_.reset();
  }

  std::vector<EpgChannelPtr> finish() {
    std::vector<ChannelDraft*> named;
    // Channels that only appeared in programmes have no display name and are left out along with
    // those programmes.
    for (auto& d : drafts_)
      if (!d->names.empty()) named.push_back(d.get());
    std::sort(named.begin(), named.end(), [](auto* a, auto* b) { return a->namedOrder < b->namedOrder; });
    std::vector<EpgChannelPtr> out;
    out.reserve(named.size());
    for (ChannelDraft* d : named) {
      auto channel = std::make_shared<EpgChannel>();
      // The drafts are emptied into the result here, so a parser serves for a single run.
      channel->id = std::move(d->id);
      channel->displayName = d->names.front();
      channel->isAmbiguous = displayNamesAreAmbiguous(d->names);
      // programmeOnAir and programmesAfter rely on this order. The stable sort keeps programmes
      // with equal starts in document order.
      std::stable_sort(d->programmes.begin(), d->programmes.end(),
                       [](const EpgProgramme& a, const EpgProgramme& b) { return a.start < b.start; });
      d->programmes.shrink_to_fit();
      channel->programmes = std::move(d->programmes);
      out.push_back(std::move(channel));
    }
    return out;
  }

  // Both bounds are inclusive and in seconds since 1970.
  std::int64_t lower_;
  std::int64_t upper_;
  std::vector<std::unique_ptr<ChannelDraft>> drafts_;
  // The pointers are not owned; drafts_ keeps the drafts alive.
  std::unordered_map<std::string, ChannelDraft*, TextHash, TextEqual> byId_;
  ChannelDraft* lastDraft_ = nullptr;
  std::size_t namedCount_ = 0;
  // Where the callbacks are: the element depth, the open channel's id, the text being gathered
  // (and from which depth), the part passed over, the kept programme being read.
  int depth_ = 0, collectDepth_ = 0, skipDepth_ = 0, programmeDepth_ = 0;
  std::string channelId_;
  Collect collecting_ = Collect::name;
  std::string text_, scratch_;
  ChannelDraft* draft_ = nullptr;
  std::int64_t start_ = 0, stop_ = 0;
  std::optional<GuideText> title_;
  GuideText description_;
  TextArena texts_;
};

// ---- names ----

const std::unordered_set<std::string_view>& markerWords() {
  // The words are in lower case because withoutMarkers runs on text that lowerAndFold has already
  // been through.
  static const std::unordered_set<std::string_view> words = {"hd",  "sd",  "fhd", "4k",    "h265",   "hevc",  "br",
                                                             "pt",  "raw", "vip", "24h",   "24hrs",  "series", "filmes"};
  return words;
}

// The underscore counts as part of a word, so "canal_hd" is one word and its ending is not taken
// for a marker.
bool isAsciiWord(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || (c >= 'A' && c <= 'Z'); }

// Lower case and the 27 folded accents (their upper-case forms lower-case into them first).
std::string lowerAndFold(std::string_view s) {
  // U+00E0..U+00FF folded, or 0 when the character is not one of the 27.
  static const char kFold[32] = {'a', 'a', 'a', 'a', 'a', 'a', 0,   'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',
                                 0,   'n', 'o', 'o', 'o', 'o', 'o', 0,   0,   'u', 'u', 'u', 'u', 'y', 0,   'y'};
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      continue;
    }
    if (c == 0xC3 && i + 1 < s.size()) {
      unsigned char d = static_cast<unsigned char>(s[i + 1]);
      unsigned cp = 0xC0 + (d & 0x3F);
      if (d >= 0x80 && d <= 0xBF) {
        // É is C3 89, so cp is 0xC9, then 0xE9, and entry 9 of the table gives 'e'. 0xD7 is the
        // multiplication sign and has no lower case.
        if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) cp += 0x20;  // upper case to lower
        if (cp >= 0xE0 && kFold[cp - 0xE0]) {
          out += kFold[cp - 0xE0];
          ++i;
          continue;
        }
      }
    } else if (c == 0xC5 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xB8) {  // Ÿ
      // Ÿ is U+0178, outside the Latin-1 range that the C3 branch covers, although its lower case
      // ÿ lies within it.
      out += 'y';
      ++i;
      continue;
    }
    out += static_cast<char>(c);
  }
  return out;
}

// "[...]" and "(...)" removed, lazily, as the pattern (\[.*?\]|\(.*?\)) does ("." stops at a
// line break).
std::string withoutBrackets(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '[' || c == '(') {
      const char close = c == '[' ? ']' : ')';
      std::size_t j = i + 1;
      while (j < s.size() && s[j] != close && s[j] != '\n' && s[j] != '\r') ++j;
      // An opening bracket with no partner before the line break or the end stays as an ordinary
      // character. The first closing one ends the match, so "(a(b)c)" leaves "c)".
      if (j < s.size() && s[j] == close) {
        i = j;
        continue;
      }
    }
    out += c;
  }
  return out;
}

std::string withoutMarkers(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    if (!isAsciiWord(s[i])) {
      out += s[i++];
      continue;
    }
    std::size_t j = i;
    while (j < s.size() && isAsciiWord(s[j])) ++j;
    const std::string_view word(s.data() + i, j - i);
    // Only whole words are dropped and the separators around them stay: "globo fhd" becomes "globo
    // " while "hdtv" is untouched.
    if (!markerWords().count(word)) out += word;
    i = j;
  }
  return out;
}

// Lower case alone (ASCII and the Latin-1 capitals), for the word sets of the ambiguity rule.
std::string lowerCaseOnly(std::string_view s) {
  std::string out(s);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c + 32);
    } else if (c == 0xC3 && i + 1 < out.size()) {
      const unsigned char d = static_cast<unsigned char>(out[i + 1]);
      // The two cases of these letters differ by 0x20 in the second byte, À being C3 80 and à C3
      // A0, so the text keeps its length and can be changed in place. 0x97 is the multiplication
      // sign.
      if (d >= 0x80 && d <= 0x9E && d != 0x97) out[i + 1] = static_cast<char>(d + 0x20);
      ++i;
    }
  }
  return out;
}

std::size_t codePoints(std::string_view s) {
  std::size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so "não" has 4 bytes and
  // counts as 3.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string asciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

std::vector<std::string> wordsOf(const std::string& normalized, std::size_t minLength) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i <= normalized.size()) {
    std::size_t j = normalized.find(' ', i);
    if (j == std::string::npos) j = normalized.size();
    // The length is in bytes, which equals characters in normalized names. With a minimum of 2,
    // "band sports 2" gives "band" and "sports"; empty pieces between double spaces fall out the
    // same way.
    if (j - i >= minLength) {
      std::string w = normalized.substr(i, j - i);
      if (std::find(words.begin(), words.end(), w) == words.end()) words.push_back(std::move(w));
    }
    i = j + 1;
  }
  return words;
}

std::vector<std::string> longWordsOf(const std::string& name) {
  // Lower case, split on runs of white space, words of more than 2 characters.
  std::vector<std::string> words;
  const std::string lower = lowerCaseOnly(name);
  std::size_t i = 0;
  while (i < lower.size()) {
    while (i < lower.size() && isSpace(lower[i])) ++i;
    std::size_t j = i;
    while (j < lower.size() && !isSpace(lower[j])) ++j;
    // Counting characters keeps accents from lengthening a word: "pé" takes 3 bytes but is only 2
    // characters and is left out.
    if (codePoints(std::string_view(lower).substr(i, j - i)) > 2) {
      std::string w = lower.substr(i, j - i);
      if (std::find(words.begin(), words.end(), w) == words.end()) words.push_back(std::move(w));
    }
    i = j;
  }
  return words;
}

}  // namespace

std::optional<GuideTime> parseXmltvDate(std::string_view text) {
  // All 14 digits are required, so a date without a time such as "20240131" is refused; the check
  // also keeps the reads below within the text.
  if (text.size() < 14) return std::nullopt;
  int year, month, day, hour, minute, second;
  if (!readDigits(text, 0, 4, year) || !readDigits(text, 4, 2, month) || !readDigits(text, 6, 2, day) ||
      !readDigits(text, 8, 2, hour) || !readDigits(text, 10, 2, minute) || !readDigits(text, 12, 2, second)) {
    return std::nullopt;
  }
  // Second 60 is let through for leap seconds, and the arithmetic carries it into the next minute.
  // The month has to be checked before it is used as an index into kDays.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  // Guide times are nanoseconds since 1970, which reach only the years 1678 to 2262.
  if (year < 1900 || year > 2200) return std::nullopt;
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > kDays[month - 1] || (month == 2 && day == 29 && !leap)) return std::nullopt;

  const std::string_view rest = trimmed(text.substr(14));
  // "+HHMM" and "+HH:MM" (either sign) are offsets; anything else leaves the time local.
  int offsetHours = 0, offsetMinutes = 0;
  const bool signed_ = !rest.empty() && (rest[0] == '+' || rest[0] == '-');
  bool offset = false;
  if (signed_ && rest.size() == 5) {
    offset = readDigits(rest, 1, 2, offsetHours) && readDigits(rest, 3, 2, offsetMinutes);
    // Text in the shape of an offset but without digits is an error and does not fall back to
    // local time.
    if (!offset) return std::nullopt;
  } else if (signed_ && rest.size() == 6 && rest[3] == ':') {
    offset = readDigits(rest, 1, 2, offsetHours) && readDigits(rest, 4, 2, offsetMinutes);
    if (!offset) return std::nullopt;
  }
  // Zones on Earth lie within 14 hours of UTC; "+9999" is no offset, just a broken time.
  if (offset && (offsetMinutes > 59 || offsetHours * 60 + offsetMinutes > 14 * 60)) return std::nullopt;
  std::int64_t utc;
  if (offset) {
    // Local time ahead of UTC has a positive offset, which is subtracted: 12:00 with "+0200" is
    // 10:00 UTC. With "-0330" the shift is -12600, and subtracting it adds three and a half hours.
    const std::int64_t shift = (offsetHours * 60 + offsetMinutes) * 60 * (rest[0] == '-' ? -1 : 1);
    utc = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600 +
          minute * 60 + second - shift;
  } else {
    const auto local = localToUtcSeconds(year, month, day, hour, minute, second);
    if (!local) return std::nullopt;
    utc = *local;
  }
  return GuideTime(std::chrono::seconds(utc));
}

std::vector<EpgChannelPtr> parseXmltv(GuideByteSource source, GuideTime now, std::uint64_t maxXmlBytes) {
  GuideInput input;
  input.source = std::move(source);
  input.cap = maxXmlBytes;
  GuideParser parser(now);
  return parser.run(input);
}

std::vector<EpgChannelPtr> parseXmltvFile(const std::filesystem::path& file, GuideTime now, std::uint64_t maxXmlBytes) {
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, and
  // O_CLOEXEC keeps the descriptor out of programs started meanwhile.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "open guide file");
  // Closes the descriptor on each way out, exceptions included. The source below holds only the
  // bare number, so it must not be used after this function returns.
  struct Close {
    int fd;
    ~Close() { ::close(fd); }
  } closeFd{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw std::system_error(errno, std::generic_category(), "stat guide file");
  if (!S_ISREG(st.st_mode)) throw std::system_error(EINVAL, std::generic_category(), "guide file is not a regular file");
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  GuideByteSource source = [fd](char* buffer, std::size_t size) -> std::size_t {
    while (true) {
      const ssize_t n = ::read(fd, buffer, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      // A read interrupted by a signal is tried again; other errors throw, and a count of 0 marks
      // the end of the file.
      if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "read guide file");
    }
  };
  return parseXmltv(std::move(source), now, maxXmlBytes);
}

std::vector<EpgChannelPtr> parseXmltvBytes(std::string_view bytes, GuideTime now, std::uint64_t maxXmlBytes) {
  std::size_t at = 0;
  // The source refers to the local position at, so it is good only during this call. Once all
  // bytes are handed out n is 0, which ends the input.
  GuideByteSource source = [bytes, &at](char* buffer, std::size_t size) -> std::size_t {
    const std::size_t n = std::min(size, bytes.size() - at);
    std::memcpy(buffer, bytes.data() + at, n);
    at += n;
    return n;
  };
  return parseXmltv(std::move(source), now, maxXmlBytes);
}

bool displayNamesAreAmbiguous(const std::vector<std::string>& names) {
  // Up to 3 names are accepted without a look at their words and more than 20 are refused
  // outright. In between, the first ten names must share at least one long word: "Canal Um",
  // "Canal Dois", "Canal Seis" and "Canal Sete" share "canal" and are not ambiguous.
  if (names.size() <= 3) return false;
  if (names.size() > 20) return true;
  std::vector<std::string> common = longWordsOf(names.front());
  for (std::size_t i = 1; i < names.size() && i < 10 && !common.empty(); ++i) {
    const std::vector<std::string> words = longWordsOf(names[i]);
    std::erase_if(common, [&](const std::string& w) { return std::find(words.begin(), words.end(), w) == words.end(); });
  }
  return common.empty();
}

std::string normalizeChannelName(std::string_view name) {
  if (name.empty()) return {};
  // Folding comes first because the marker words and the word test know only unaccented letters.
  // "[BR] TV São Paulo FHD" loses its accent, then the bracket, then the marker, and ends as "tv
  // sao paulo".
  const std::string marked = withoutMarkers(withoutBrackets(lowerAndFold(name)));
  std::string out;
  out.reserve(marked.size());
  bool space = false;
  for (char c : marked) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      // The space is written only when another letter or digit follows, so the result has no space
      // at either end and no double ones. A name made of markers alone gives an empty text.
      if (space && !out.empty()) out += ' ';
      space = false;
      out += c;
    } else {
      space = true;
    }
  }
  return out;
}

std::optional<EpgProgramme> programmeOnAir(const EpgChannel& channel, GuideTime now) {
  for (const EpgProgramme& p : channel.programmes) {
    if (p.start >= now) break;  // sorted by start: none later is on air
    // Where programmes overlap, the one with the earliest start is returned, as a copy.
    if (p.stop > now) return p;
  }
  return std::nullopt;
}

std::vector<EpgProgramme> programmesAfter(const EpgChannel& channel, GuideTime now, std::size_t count) {
  const auto& list = channel.programmes;
  // The binary search needs the order by start that finish leaves. It steps past programmes that
  // start at now or earlier, and count is then cut to what remains, so the result may be empty.
  auto it = std::upper_bound(list.begin(), list.end(), now, [](GuideTime t, const EpgProgramme& p) { return t < p.start; });
  const std::size_t n = std::min<std::size_t>(count, static_cast<std::size_t>(list.end() - it));
  return std::vector<EpgProgramme>(it, it + static_cast<std::ptrdiff_t>(n));
}

EpgGuidePtr buildEpgGuide(std::vector<EpgChannelPtr> channels) {
  auto guide = std::make_shared<EpgGuide>();
  guide->channels = std::move(channels);
  guide->match.reserve(guide->channels.size());
  for (std::uint32_t i = 0; i < guide->channels.size(); ++i) {
    const EpgChannelPtr& channel = guide->channels[i];
    // match[i] has to belong to channels[i], since the word and length tables store only that
    // index. Ambiguous channels therefore get an entry as well, and channels must not be reordered
    // afterwards.
    EpgGuide::MatchData m;
    m.normalized = normalizeChannelName(channel->displayName);
    m.lowerId = asciiLower(channel->id);
    m.words = wordsOf(m.normalized, 2);
    for (char c : m.normalized)
      if (c != ' ') m.compact += c;
    // When two channels share a key, the later one replaces the earlier.
    guide->channelsById.insert_or_assign(m.lowerId, channel);
    guide->normalizedNameById.insert_or_assign(channel->id, m.normalized);
    // An ambiguous channel can be found by its id in channelsById, but not by name, word or
    // compact length, so its first display name cannot attract a wrong match.
    if (!channel->isAmbiguous) {
      guide->channelsByName.insert_or_assign(m.normalized, channel);
      guide->channelsByName.insert_or_assign(m.lowerId, channel);
      // wordsOf drops repeated words, so a channel enters each word's list once, and the indices
      // there are ascending.
      for (const std::string& w : m.words) guide->channelsByWord[w].push_back(i);
      guide->channelsByCompactLength[m.compact.size()].push_back(i);
    }
    guide->match.push_back(std::move(m));
  }
  return guide;
}

const EpgChannel* matchByTokens(const EpgGuide& guide, const std::string& q, const std::optional<std::string>& hint) {
  const std::vector<std::string> query = wordsOf(q, 2);
  if (query.empty()) return nullptr;
  std::vector<std::uint32_t> candidates;
  for (const std::string& w : query) {
    const auto it = guide.channelsByWord.find(w);
    if (it != guide.channelsByWord.end()) candidates.insert(candidates.end(), it->second.begin(), it->second.end());
  }
  // A channel that shares several words is collected several times; after this it is scored once.
  // The ascending order, with the strict comparison below, gives ties to the earlier channel.
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  const std::string lowerHint = hint ? asciiLower(*hint) : std::string();
  const EpgChannel* best = nullptr;
  double bestScore = 0;
  for (std::uint32_t i : candidates) {
    const EpgGuide::MatchData& m = guide.match[i];
    if (m.words.empty()) continue;
    std::size_t shared = 0;
    for (const std::string& w : query)
      if (std::find(m.words.begin(), m.words.end(), w) != m.words.end()) ++shared;
    // The number of distinct words in both names together. For "alfa news" and "alfa news brasil"
    // it is 2 + 3 - 2 = 3 and the score 2/3; containment adds 0.2 and the common start 0.1, about
    // 0.97 in all.
    const std::size_t all = query.size() + m.words.size() - shared;
    double score = static_cast<double>(shared) / static_cast<double>(all);
    const std::string& n = m.normalized;
    if (n.find(q) != std::string::npos || q.find(n) != std::string::npos) score += 0.2;
    // A common start implies containment, so it brings 0.3 altogether.
    if (n.rfind(q, 0) == 0 || q.rfind(n, 0) == 0) score += 0.1;
    if (hint && m.lowerId.find(lowerHint) != std::string::npos) score += 0.15;
    // "alfa news" against "alfa sports" reaches only 1/3 and fails, while "alfa" against "beta
    // alfa" gets 0.5 + 0.2 and passes.
    if (score >= 0.65 && score > bestScore) {
      bestScore = score;
      // The pointer is not owning and lasts only as long as the guide keeps the channel.
      best = guide.channels[i].get();
    }
  }
  return best;
}

const EpgChannel* matchBySimilarity(const EpgGuide& guide, const std::string& q) {
  std::string s;
  // Spaces are removed to match the compact names, so "tele cine" and "telecine" compare equal.
  for (char c : q)
    if (c != ' ') s += c;
  if (s.empty()) return nullptr;
  std::uint32_t bestIndex = 0;
  int bestScore = 0;
  // Longer names need no look: containment scores 90, less 2 for each extra character, so 2 extra
  // give 86 and 3 would give 84, which is no longer above the threshold.
  for (std::size_t length = s.size(); length <= s.size() + 2; ++length) {
    const auto it = guide.channelsByCompactLength.find(length);
    if (it == guide.channelsByCompactLength.end()) continue;
    for (std::uint32_t i : it->second) {
      const std::string& t = guide.match[i].compact;
      // The subtraction cannot go below zero, because a t that contains s is at least as long.
      // "alfatv" against "alfatv2" scores 88.
      const int score = t == s ? 100 : t.find(s) != std::string::npos ? 90 - 2 * static_cast<int>(t.size() - s.size()) : 0;
      // The best score wins, the earlier channel on a tie.
      if (score > 84 && (score > bestScore || (score == bestScore && i < bestIndex))) {
        bestScore = score;
        bestIndex = i;
      }
    }
  }
  // bestIndex means something only once a score was accepted; its starting 0 would otherwise name
  // the first channel.
  return bestScore > 0 ? guide.channels[bestIndex].get() : nullptr;
}

}  // namespace narvo::sources
