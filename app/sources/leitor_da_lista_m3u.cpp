/*
 * Turns playlist text into catalogue rows, series, categories and a table of stream addresses.
 * read() cuts the text into pieces that are parsed and planned independently; Conversao then goes
 * through the plans in list order to claim ids, category numbers and series, after which the rows
 * of each span can be built. convert() takes the same path for entries that parse() has already
 * read. State that depends on list order is changed only in the ordered step, so the result does
 * not depend on which piece is planned first. Entries are views, so the playlist text must outlive
 * the conversion.
 */
#include "app/sources/leitor_da_lista_m3u.hpp"

#include "app/core/catalogue/catalogue_rows_builder.hpp"
#include "app/sources/m3u_lines.hpp"
#include "app/sources/piece_pipeline.hpp"
#include "app/core/platform/ascii.hpp"
#include "app/sources/identifier_set.hpp"
#include "app/sources/stream_url_table.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <tuple>
#include <unordered_map>

namespace narvo::sources {
namespace {

using core::CatalogueRowsBuilder;
using core::RowKey;

using core::asciiLower;


// The comparison is exact: "mkv" is found, "MKV" is not.
bool isVideoFileExtension(std::string_view ext) noexcept {
  static constexpr std::string_view kVideo[] = {"mp4", "mkv", "avi", "mov", "wmv", "flv",
                                                "webm", "mpg", "mpeg", "m4v", "3gp"};
  for (std::string_view v : kVideo) {
    if (ext == v) return true;
  }
  return false;
}

struct Classified {
  TipoM3u kind;
  std::string extension;
  std::optional<MarcaDeEpisodio> mark;
};

// Classified, small enough to keep one per entry between the two passes of convert.
struct PackedClass {
  TipoM3u kind;
  bool hasMark = false;
  std::uint8_t extensionSize = 0;
  char extension[5] = {};
  std::int32_t season = 0, episode = 0;
  std::uint32_t markStart = 0;

  static PackedClass of(const Classified& c) {
    PackedClass p;
    p.kind = c.kind;
    // A longer extension is dropped whole instead of being cut to a wrong one; rows and episodes
    // then say "mp4", as they do when there is none.
    p.extensionSize = static_cast<std::uint8_t>(c.extension.size() <= 5 ? c.extension.size() : 0);
    std::memcpy(p.extension, c.extension.data(), p.extensionSize);
    if (c.mark) {
      p.hasMark = true;
      p.season = c.mark->season, p.episode = c.mark->episode;
      p.markStart = static_cast<std::uint32_t>(c.mark->start);
    }
    return p;
  }
  std::string_view ext() const { return {extension, extensionSize}; }
};

// The first rule that fits decides: the entry's own type, a folder in the address path, the file
// extension, an episode mark in the title, and last the words of the group. An entry typed "movie"
// therefore stays a movie even when its title bears an episode mark.
Classified classifyItem(const ItemDaListaM3u& item) {
  const std::string_view type = item.type;
  if (type == "live" || type == "tv") return {TipoM3u::aoVivo, {}, std::nullopt};
  // The address is split once; its extension comes from that same split.
  const auto parts = splitUri(item.url);
  // An address that cannot be split is searched for an extension as a whole.
  auto extension = [&] { return extensionOfPath(parts ? parts->path : std::string_view(item.url)); };
  if (type == "movie" || type == "movies" || type == "film" || type == "vod") {
    return {TipoM3u::filme, extension(), std::nullopt};
  }
  if (type == "series" || type == "serie" || type == "episode") {
    return {TipoM3u::episodio, extension(), matchSeasonEpisode(item.title)};
  }
  // Empty when the address cannot be split, so that no folder rule fits and the extension decides.
  const std::string_view path = parts ? parts->path : std::string_view();
  if (containsIgnoringAsciiCase(path, "/series/")) {
    return {TipoM3u::episodio, extension(), matchSeasonEpisode(item.title)};
  }
  if (containsIgnoringAsciiCase(path, "/movie/")) return {TipoM3u::filme, extension(), std::nullopt};
  if (containsIgnoringAsciiCase(path, "/live/")) return {TipoM3u::aoVivo, {}, std::nullopt};
  std::string ext = extension();
  // Without a known video extension the entry counts as a channel: "ts" and no extension at all
  // both end here.
  if (!isVideoFileExtension(ext)) return {TipoM3u::aoVivo, std::move(ext), std::nullopt};
  auto mark = matchSeasonEpisode(item.title);
  if (mark) return {TipoM3u::episodio, std::move(ext), mark};
  std::string group;
  appendFoldedKey(group, item.group);
  // "serie" finds "series" too. Episodes recognised by their group have no mark and get their
  // number from their place in the series.
  if (group.find("serie") != std::string::npos || group.find("season") != std::string::npos ||
      group.find("temporada") != std::string::npos) {
    return {TipoM3u::episodio, std::move(ext), std::nullopt};
  }
  return {TipoM3u::filme, std::move(ext), std::nullopt};
}

// Group title to category number, in order of first appearance; empty titles get none (0).
class NumeracaoDeCategorias {
 public:
  // Numbers start at 1 and follow order(): the groups "A", "B", "A" give 1, 2, 1. Titles are kept
  // as views, so the text behind them must outlive this object.
  int numberOf(std::string_view group) {
    if (group.empty()) return 0;
    // Lists mostly keep a group's entries together: the last group is checked first.
    if (lastNumber_ != 0 && group == last_) return lastNumber_;
    auto [it, added] = numbers_.try_emplace(group, static_cast<int>(order_.size()) + 1);
    if (added) order_.push_back(group);
    last_ = group, lastNumber_ = it->second;
    return it->second;
  }
  const std::vector<std::string_view>& order() const { return order_; }

 private:
  std::unordered_map<std::string_view, int> numbers_;
  std::vector<std::string_view> order_;
  std::string_view last_;
  int lastNumber_ = 0;
};

struct RowKeys {
  RowKey num = core::internRowKey("num"), name = core::internRowKey("name"),
         streamType = core::internRowKey("stream_type"), streamId = core::internRowKey("stream_id"),
         streamIcon = core::internRowKey("stream_icon"), epgChannelId = core::internRowKey("epg_channel_id"),
         added = core::internRowKey("added"), categoryId = core::internRowKey("category_id"),
         customSid = core::internRowKey("custom_sid"), tvArchive = core::internRowKey("tv_archive"),
         directSource = core::internRowKey("direct_source"),
         tvArchiveDuration = core::internRowKey("tv_archive_duration"), rating = core::internRowKey("rating"),
         rating5 = core::internRowKey("rating_5based"), containerExtension = core::internRowKey("container_extension"),
         seriesId = core::internRowKey("series_id"), cover = core::internRowKey("cover"),
         plot = core::internRowKey("plot"), cast = core::internRowKey("cast"), director = core::internRowKey("director"),
         genre = core::internRowKey("genre"), releaseDate = core::internRowKey("releaseDate"),
         lastModified = core::internRowKey("last_modified"), backdropPath = core::internRowKey("backdrop_path"),
         youtubeTrailer = core::internRowKey("youtube_trailer"), episodeRunTime = core::internRowKey("episode_run_time"),
         categoryName = core::internRowKey("category_name"), parentId = core::internRowKey("parent_id");
};

// The keys are interned at the first call. A local static is initialised once even when several
// threads building rows arrive together.
const RowKeys& rowKeys() {
  static const RowKeys keys;
  return keys;
}

struct NumberText {
  char buffer[16];
  std::size_t size;
  // Points into the object itself, so numberText(n).view() holds only until the end of the full
  // expression.
  std::string_view view() const { return {buffer, size}; }
};

NumberText numberText(std::int64_t n) {
  NumberText t{};
  t.size = static_cast<std::size_t>(std::to_chars(t.buffer, t.buffer + sizeof t.buffer, n).ptr - t.buffer);
  return t;
}

void addCategory(CatalogueRowsBuilder& b, RowKey key, int number) {
  // The number goes out as text, in the same form as the category_id that categoryRows writes, so
  // that the two can be matched.
  if (number == 0) {
    b.addNull(key);
  } else {
    b.addText(key, numberText(number).view());
  }
}

std::shared_ptr<const core::CatalogueRows> categoryRows(const NumeracaoDeCategorias& numbering) {
  const RowKeys& k = rowKeys();
  CatalogueRowsBuilder b;
  int number = 0;
  // order() lists the titles as they were numbered, so counting from 1 again gives each one the
  // number its entries carry.
  for (std::string_view group : numbering.order()) {
    b.beginRow();
    b.addText(k.categoryId, numberText(++number).view());
    b.addText(k.categoryName, group);
    b.addInt(k.parentId, 0);
    b.endRow();
  }
  return std::make_shared<const core::CatalogueRows>(std::move(b).finish());
}

// Title before the mark without the trailing run of blanks and separators, trimmed.
std::string_view seriesNameBefore(std::string_view title, std::size_t start) {
  std::string_view name = title.substr(0, start);
  // For "Dark - S01E02" the mark starts at 7, and "Dark - " loses its blank, dash and blank to
  // leave "Dark". A title made only of separators before the mark ends up empty, which planEpisode
  // handles.
  while (!name.empty()) {
    const char c = name.back();
    if (c == '-' || c == ':' || c == '|' || c == '.' || c == '_' || c == '(' || c == '[') {
      name.remove_suffix(1);
    } else if (name.ends_with("\xE2\x80\x93") || name.ends_with("\xE2\x80\x94")) {  // en and em dash
      // Either dash takes three bytes in UTF-8 and must go as a whole, or a broken character would
      // stay at the end of the name.
      name.remove_suffix(3);
    } else if (std::size_t n = whiteSpaceEndingAt(name); n != 0) {
      name.remove_suffix(n);
    } else {
      break;
    }
  }
  return trimM3u(name);
}

}  // namespace

bool isPlayableScheme(std::string_view scheme) noexcept {
  static constexpr std::string_view kSchemes[] = {"http", "https", "rtmp", "rtmps", "rtsp", "udp", "rtp"};
  for (std::string_view s : kSchemes) {
    if (equalsIgnoringAsciiCase(scheme, s)) return true;
  }
  return false;
}

namespace {

// ---- the conversion ----

// Entries of one list converted together on one thread.
struct Span {
  // Not owned: the list has to stay at its address for as long as the span is used. end is
  // exclusive.
  const EntradasDaListaM3u* items;
  std::size_t begin, end;
};

// What the ordered steps and the rows need of an entry, found once, in parallel.
struct EntryPlan {
  PackedClass c;
  std::uint32_t id = 0;       // the hash of the key text, then the claimed stream id
  std::int32_t category = 0;  // live and movies: the category number (0: none)
};

// An episode as far as it can be made without the rest of the list: all but its id and, without
// a mark, its number.
struct PlannedEpisode {
  EpisodioM3u episode;
  std::string seriesKey;  // "<group>|<series name>", folded
  std::string foldedTitle;  // only without a mark: its key waits for the number
  std::uint32_t keyHash = 0;  // with a mark: the hash of its key text, found beforehand
  std::string_view name;
  std::size_t series = 0;   // index in the conversion's series
  std::size_t ordinal = 0;  // earlier episodes of that series
};

// "ep|<series key>|<season>|<episode>|<title>", title folded.
std::string episodeKey(std::string_view seriesKey, int season, int episode, std::string_view foldedTitle) {
  std::string key;
  // The prefix, the bars and two numbers of at most 11 characters take 28, so the 32 extra bytes
  // let the key be built in one allocation.
  key.reserve(seriesKey.size() + foldedTitle.size() + 32);
  key.assign("ep|").append(seriesKey).append("|");
  key.append(numberText(season).view()).append("|").append(numberText(episode).view()).append("|");
  key.append(foldedTitle);
  return key;
}

// Uses nothing but the entry itself, so it can run in parallel. With a mark the key is complete
// and hashed here; without one the number depends on earlier episodes, and addEpisode finishes the
// key from foldedTitle.
PlannedEpisode planEpisode(const ItemDaListaM3u& item, const PackedClass& c) {
  PlannedEpisode p;
  if (c.hasMark) p.name = seriesNameBefore(item.title, c.markStart);
  // Without a mark, or with nothing usable before it, the group names the series, so the unmarked
  // episodes of one group fall into one series. Only without a group does the title serve as the
  // name.
  if (p.name.empty()) p.name = item.group.empty() ? trimM3u(item.title) : item.group;
  appendFoldedKey(p.seriesKey, item.group);
  p.seriesKey += '|';
  appendFoldedKey(p.seriesKey, p.name);
  appendFoldedKey(p.foldedTitle, item.title);
  if (c.hasMark) {
    p.keyHash = fnv1a31(episodeKey(p.seriesKey, c.season, c.episode, p.foldedTitle));
    // Swapping with an empty string gives the memory back, which clear() need not do; the plans of
    // many episodes are held at once.
    std::string().swap(p.foldedTitle);
  }
  // The id stays 0 until addEpisode claims one. An unmarked episode keeps season 1, while its
  // number 0 is replaced there.
  p.episode = EpisodioM3u{0,
                          c.hasMark ? c.season : 1,
                          c.hasMark ? c.episode : 0,
                          std::string(item.title),
                          c.extensionSize == 0 ? std::string("mp4") : std::string(c.ext()),
                          std::string(item.logo),
                          item.duration};
  return p;
}

struct SpanPlan {
  // Holds a plan for each entry of the span, episodes included, so that index i - span.begin finds
  // it.
  std::vector<EntryPlan> entries;
  std::vector<PlannedEpisode> episodes;  // in list order
  // Indexed by TipoM3u; buildSpanRows and run read 0 as channels and 1 as movies.
  std::size_t counts[3] = {0, 0, 0};
  std::size_t textBytes[3] = {0, 0, 0};
  std::size_t urlBytes = 0;
  std::size_t liveBefore = 0, vodBefore = 0;  // rows of the kind in earlier spans
  std::shared_ptr<const core::CatalogueRows> live, vod;
};

// Classification and, for channels and movies, the hash of the key text: "live|<tvg-id>|<title>|
// <group>" and "movie|<title>|<group>", names folded.
void planSpan(const Span& span, SpanPlan& plan) {
  // Writes only to its own plan, so several spans can be planned at the same time.
  plan.entries.reserve(span.end - span.begin);
  std::string key;
  for (std::size_t i = span.begin; i < span.end; ++i) {
    const ItemDaListaM3u item = (*span.items)[i];
    EntryPlan e;
    e.c = PackedClass::of(classifyItem(item));
    const auto k = static_cast<std::size_t>(e.c.kind);
    ++plan.counts[k];
    // The 16 bytes leave room for the short texts of a row, such as "live", "0" and the category
    // number.
    plan.textBytes[k] += item.title.size() + item.logo.size() + item.tvgId.size() + 16;
    plan.urlBytes += item.url.size();
    if (e.c.kind == TipoM3u::episodio) {
      plan.episodes.push_back(planEpisode(item, e.c));
    } else {
      if (e.c.kind == TipoM3u::aoVivo) {
        key.assign("live|").append(item.tvgId).append("|");
      } else {
        key.assign("movie|");
      }
      appendFoldedKey(key, item.title);
      key += '|';
      appendFoldedKey(key, item.group);
      // The address is not part of the key, so an entry whose address changes keeps its hash.
      // Entries with equal keys get equal hashes here, and claim() tells them apart later.
      e.id = fnv1a31(key);
    }
    plan.entries.push_back(e);
  }
}

// The fields channel and movie rows start with, in the order servers send them.
void beginStreamRow(CatalogueRowsBuilder& b, const ItemDaListaM3u& item, const EntryPlan& e, std::size_t num,
                    std::string_view streamType) {
  // Leaves the row open: the caller adds the fields of its kind and must call endRow().
  const RowKeys& k = rowKeys();
  b.beginRow();
  b.addInt(k.num, static_cast<std::int64_t>(num));
  b.addText(k.name, item.title);
  b.addText(k.streamType, streamType);
  // Must be the claimed id by now, the one the address table uses; before claimInOrder this field
  // is a bare hash that two entries may share.
  b.addInt(k.streamId, e.id);
  b.addText(k.streamIcon, item.logo);
}

void addLiveRow(CatalogueRowsBuilder& b, const ItemDaListaM3u& item, const EntryPlan& e, std::size_t num) {
  const RowKeys& k = rowKeys();
  beginStreamRow(b, item, e, num, "live");
  if (item.tvgId.empty()) b.addNull(k.epgChannelId);
  else b.addText(k.epgChannelId, item.tvgId);
  b.addText(k.added, "0");
  addCategory(b, k.categoryId, e.category);
  b.addText(k.customSid, "");
  b.addInt(k.tvArchive, 0);
  b.addText(k.directSource, "");
  b.addInt(k.tvArchiveDuration, 0);
  b.endRow();
}

void addVodRow(CatalogueRowsBuilder& b, const ItemDaListaM3u& item, const EntryPlan& e, std::size_t num) {
  const RowKeys& k = rowKeys();
  beginStreamRow(b, item, e, num, "movie");
  b.addText(k.rating, "0");
  b.addInt(k.rating5, 0);
  b.addText(k.added, "0");
  addCategory(b, k.categoryId, e.category);
  b.addText(k.containerExtension, e.c.extensionSize == 0 ? std::string_view("mp4") : e.c.ext());
  b.addText(k.directSource, "");
  b.endRow();
}

// The channel and movie rows of a span, numbered after those of the spans before it; the
// span's plan is dropped once they are built.
void buildSpanRows(const Span& span, SpanPlan& plan) {
  CatalogueRowsBuilder live, vod;
  live.reserveRows(plan.counts[0]);
  // Twelve fields make a channel row, five from beginStreamRow and seven from addLiveRow. A movie
  // row has five and six, hence the 11 below; a field added to either row changes these counts.
  live.reserveFields(plan.counts[0] * 12);
  live.reserveText(plan.textBytes[0]);
  vod.reserveRows(plan.counts[1]);
  vod.reserveFields(plan.counts[1] * 11);
  vod.reserveText(plan.textBytes[1] + plan.counts[1] * 8);
  // With 500 channels in the spans before, the first channel here gets num 501. The ordered step
  // has to set both starting values before this runs.
  std::size_t liveNum = plan.liveBefore, vodNum = plan.vodBefore;
  for (std::size_t i = span.begin; i < span.end; ++i) {
    const EntryPlan& e = plan.entries[i - span.begin];
    // Episodes make no row here, since addEpisode has moved them into their series.
    if (e.c.kind == TipoM3u::aoVivo) addLiveRow(live, (*span.items)[i], e, ++liveNum);
    else if (e.c.kind == TipoM3u::filme) addVodRow(vod, (*span.items)[i], e, ++vodNum);
  }
  plan.live = std::make_shared<const core::CatalogueRows>(std::move(live).finish());
  plan.vod = std::make_shared<const core::CatalogueRows>(std::move(vod).finish());
  // Swapping with empty vectors frees the memory now, so the plans of finished spans do not pile
  // up while others are still being built.
  std::vector<EntryPlan>().swap(plan.entries);
  std::vector<PlannedEpisode>().swap(plan.episodes);
}

std::shared_ptr<const core::CatalogueRows> joinedRows(std::vector<std::shared_ptr<const core::CatalogueRows>> parts) {
  // A single part that has rows is passed on without joining. When all parts are empty, joined()
  // gets an empty list, so the result is still an object and not a null pointer.
  std::erase_if(parts, [](const auto& p) { return p->empty(); });
  if (parts.size() == 1) return std::move(parts.front());
  return std::make_shared<const core::CatalogueRows>(core::CatalogueRows::joined(parts));
}

// One conversion: the planned spans in order; the steps that depend on the order of the whole
// list (ids, category numbers, series, addresses) run here on one thread, the rest per span.
class Conversao {
 public:
  using Step = PiecePipeline::Step;
  // plan(k) fills spans[k] and plans[k] (on any thread); release(k), when set, drops what
  // span k views once its rows are built.
  CatalogoM3u run(std::vector<Span>& spans, std::vector<SpanPlan>& plans, const Step& plan, const Step& release);

 private:
  // Has to run before claimInOrder on the same span, which relies on the series index, the ordinal
  // and the episode counts found here.
  void gatherSeries(const Span& span, SpanPlan& plan);
  void claimInOrder(const Span& span, SpanPlan& plan);
  void addEpisode(const ItemDaListaM3u& item, const PackedClass& c, PlannedEpisode& planned);
  std::shared_ptr<const core::CatalogueRows> seriesRows() const;

  // Moved out at the end of run(), so one Conversao serves one conversion.
  CatalogoM3u catalogue_;
  // Each kind numbers its own categories: a group title used by both channels and movies can have
  // a different number in each.
  NumeracaoDeCategorias liveNumbers_, vodNumbers_, seriesNumbers_;
  // Channels, movies and episodes share one id space because their addresses share urls_. Series
  // ids are a space of their own and may equal a stream id.
  IdentifierSet streamIds_, seriesIds_;
  StreamUrlTable::Builder urls_;
  std::vector<SerieM3u> series_;
  // Holds positions in series_ instead of pointers, which would dangle when that vector grows.
  std::unordered_map<std::string, std::size_t> seriesByKey_;
  std::vector<std::size_t> episodeCounts_;  // per series
  // Movies met so far over all spans, not just the current one.
  std::size_t vodCount_ = 0;
};

void Conversao::claimInOrder(const Span& span, SpanPlan& plan) {
  // planSpan stored the episodes in entry order, so this counter pairs each entry of that kind
  // with its plan.
  std::size_t episode = 0;
  // The id table is far larger than the cache: the slots of the claims a few entries ahead are
  // fetched while this one is claimed.
  constexpr std::size_t kAhead = 8;
  for (std::size_t i = span.begin; i < span.end; ++i) {
    EntryPlan& e = plan.entries[i - span.begin];
    if (i + kAhead < span.end) {
      const EntryPlan& ahead = plan.entries[i + kAhead - span.begin];
      // Episodes are skipped because their hash is not in EntryPlan::id, and without a mark it
      // does not exist yet.
      if (ahead.c.kind != TipoM3u::episodio) streamIds_.prefetch(ahead.id);
    }
    const ItemDaListaM3u item = (*span.items)[i];
    switch (e.c.kind) {
      case TipoM3u::aoVivo:
        // List order decides who keeps a contested hash: if two entries both hash to 700, the
        // first gets 700 and the second 701, or the next free value. Claiming in another order
        // would give the same playlist different ids.
        e.id = streamIds_.claim(e.id);
        urls_.add(e.id, item.url);
        e.category = liveNumbers_.numberOf(item.group);
        break;
      case TipoM3u::filme:
        e.id = streamIds_.claim(e.id);
        urls_.add(e.id, item.url);
        // Counts from 0 across the whole list, so it is one less than the num of the movie's row.
        catalogue_.vodById.emplace_back(e.id, static_cast<std::uint32_t>(vodCount_++));
        e.category = vodNumbers_.numberOf(item.group);
        break;
      case TipoM3u::episodio:
        addEpisode(item, e.c, plan.episodes[episode++]);
        break;
    }
  }
}

// The series of every episode in list order (so their ids and numbers come in that order), and
// room for their episodes: growing many small vectors one by one costs more than the rest.
void Conversao::gatherSeries(const Span& span, SpanPlan& plan) {
  std::size_t episode = 0;
  for (std::size_t i = span.begin; i < span.end; ++i) {
    if (plan.entries[i - span.begin].c.kind != TipoM3u::episodio) continue;
    PlannedEpisode& p = plan.episodes[episode++];
    const ItemDaListaM3u item = (*span.items)[i];
    // The key is folded, so spellings that fold alike lead to one series, also across spans. The
    // first episode met gives the series its displayed name, its group and its category.
    auto [it, created] = seriesByKey_.try_emplace(p.seriesKey, series_.size());
    if (created) {
      SerieM3u s;
      s.id = seriesIds_.claim(fnv1a31("series|" + p.seriesKey));
      s.name = std::string(p.name);
      s.group = std::string(item.group);
      // An empty group yields 0 and leaves categoryId unset, which seriesRows writes as null.
      if (const int n = seriesNumbers_.numberOf(item.group); n != 0) s.categoryId = std::string(numberText(n).view());
      s.cover = std::string(item.logo);
      series_.push_back(std::move(s));
      episodeCounts_.push_back(0);
    }
    p.series = it->second;
    // The count before this episode is its ordinal. Marked episodes count too, so an unmarked one
    // that follows two marked ones has ordinal 2 and becomes number 3.
    p.ordinal = episodeCounts_[p.series]++;
    SerieM3u& s = series_[p.series];
    // The cover is the first logo that is not empty, even when a later episode brings it.
    if (s.cover.empty()) s.cover = std::string(item.logo);
  }
}

void Conversao::addEpisode(const ItemDaListaM3u& item, const PackedClass& c, PlannedEpisode& planned) {
  SerieM3u& s = series_[planned.series];
  // gatherSeries has already counted this whole span, so a series with 10 episodes here and 5 in
  // the next span gets room for 10 and grows only for the later ones.
  if (s.episodes.capacity() == 0) s.episodes.reserve(episodeCounts_[planned.series]);
  EpisodioM3u& e = planned.episode;
  if (!c.hasMark) {
    e.episodeNumber = static_cast<int>(planned.ordinal) + 1;
    planned.keyHash = fnv1a31(episodeKey(planned.seriesKey, e.season, e.episodeNumber, planned.foldedTitle));
  }
  // Entries with the same series, season, number and title share a hash; each still gets its own
  // id and address, and both stay in the series.
  e.id = streamIds_.claim(planned.keyHash);
  urls_.add(e.id, item.url);
  s.episodes.push_back(std::move(e));
}

std::shared_ptr<const core::CatalogueRows> Conversao::seriesRows() const {
  const RowKeys& k = rowKeys();
  CatalogueRowsBuilder b;
  std::size_t count = 0;
  // Rows follow the first appearance of each series in the list, the same order in which ids and
  // category numbers were given.
  for (const SerieM3u& s : series_) {
    b.beginRow();
    b.addInt(k.num, static_cast<std::int64_t>(++count));
    b.addText(k.name, s.name);
    b.addInt(k.seriesId, s.id);
    b.addText(k.cover, s.cover);
    b.addText(k.plot, "");
    b.addText(k.cast, "");
    b.addText(k.director, "");
    b.addText(k.genre, s.group);
    b.addText(k.releaseDate, "");
    b.addText(k.lastModified, "0");
    b.addText(k.rating, "0");
    b.addInt(k.rating5, 0);
    b.addJson(k.backdropPath, "[]");
    b.addText(k.youtubeTrailer, "");
    b.addText(k.episodeRunTime, "");
    if (s.categoryId) b.addText(k.categoryId, *s.categoryId);
    else b.addNull(k.categoryId);
    b.endRow();
  }
  return std::make_shared<const core::CatalogueRows>(std::move(b).finish());
}

CatalogoM3u Conversao::run(std::vector<Span>& spans, std::vector<SpanPlan>& plans, const Step& plan,
                           const Step& release) {
  const std::size_t count = plans.size();
  std::size_t live = 0, vod = 0;
  auto inOrder = [&](std::size_t k) {
    SpanPlan& p = plans[k];
    if (k == 0) {
      // Pieces are of about one size: the first tells how big the tables get.
      const std::size_t entries = p.entries.size() * count + count;
      urls_.reserve(entries, p.urlBytes * count);
      streamIds_.reserve(entries + entries / 4);
    }
    // Stored before this span's own counts are added: spans with 300, 200 and 100 channels get 0,
    // 300 and 500.
    p.liveBefore = live, p.vodBefore = vod;
    live += p.counts[0], vod += p.counts[1];
    gatherSeries(spans[k], p);
    claimInOrder(spans[k], p);
  };
  // Needs the ids, categories and starting numbers that inOrder sets for the same span. release
  // comes last, because building the rows still reads the entries.
  auto rows = [&](std::size_t k) {
    buildSpanRows(spans[k], plans[k]);
    if (release) release(k);
  };
  PiecePipeline::run(count, plan, inOrder, rows);
  std::vector<std::shared_ptr<const core::CatalogueRows>> liveParts, vodParts;
  for (SpanPlan& p : plans) {
    liveParts.push_back(std::move(p.live));
    vodParts.push_back(std::move(p.vod));
  }
  catalogue_.live = joinedRows(std::move(liveParts));
  catalogue_.vod = joinedRows(std::move(vodParts));
  // Has to come before the loop below, which moves the names, covers and groups out of series_.
  catalogue_.series = seriesRows();
  catalogue_.liveCategories = categoryRows(liveNumbers_);
  catalogue_.vodCategories = categoryRows(vodNumbers_);
  catalogue_.seriesCategories = categoryRows(seriesNumbers_);
  catalogue_.streamUrls = std::make_shared<const StreamUrlTable>(std::move(urls_).finish());
  // Entries were added in list order, with ids in no order at all; sorting by id makes a binary
  // search possible.
  std::sort(catalogue_.vodById.begin(), catalogue_.vodById.end());
  catalogue_.seriesById.reserve(series_.size());
  for (SerieM3u& s : series_) {
    // Copied first, so that the map key does not depend on an object that is being moved away.
    const std::int64_t id = s.id;
    catalogue_.seriesById.emplace(id, std::move(s));
  }
  // A member is not moved implicitly on return; without std::move the whole catalogue would be
  // copied.
  return std::move(catalogue_);
}

// Spans of about kSpanEntries entries of one list.
constexpr std::size_t kSpanEntries = 8192;

}  // namespace

bool LeitorDaListaM3u::looksLikeM3u(std::string_view text) noexcept {
  std::size_t end = 0;
  // The limit counts UTF-16 units, in which a character of four UTF-8 bytes takes two: 4096
  // letters are searched, but only 2048 such characters. Stepping by characters keeps the cut from
  // splitting one.
  for (int units = 0; end < text.size() && units < 4096;) {
    const std::size_t len = characterLength(text, end);
    units += len == 4 ? 2 : 1;
    end += len;
  }
  const std::string_view head = text.substr(0, end);
  // Either marker is enough, anywhere in that stretch, so a list that lacks its header line but
  // has entries still passes.
  return containsIgnoringAsciiCase(head, "#extm3u") || containsIgnoringAsciiCase(head, "#extinf");
}

ListaM3uLida LeitorDaListaM3u::parse(std::shared_ptr<const std::string> text, std::optional<std::string_view> base) {
  // A null text is read as an empty list.
  if (!text) text = std::make_shared<const std::string>();
  ListaM3uLida out{EntradasDaListaM3u(text)};
  readM3uPiece(*text, 0, text->size(), usableM3uBase(base), out);
  return out;
}

TipoM3u LeitorDaListaM3u::classify(const ItemDaListaM3u& item) { return classifyItem(item).kind; }

CatalogoM3u LeitorDaListaM3u::convert(const ListaM3uLida& list) {
  const std::size_t n = list.items.size();
  // The division rounds down, so 20000 entries make 2 spans of 10000, and anything below 16384
  // stays in one. An empty list still gets one empty span, so run() has a plan to work on.
  const std::size_t count = std::clamp<std::size_t>(n / kSpanEntries, 1, kMaxM3uPieces);
  std::vector<Span> spans;
  // Neighbouring spans share a bound, so no entry is lost or taken twice: 20001 entries in 2 spans
  // give 0 to 10000 and 10000 to 20001.
  for (std::size_t k = 0; k < count; ++k) spans.push_back(Span{&list.items, n * k / count, n * (k + 1) / count});
  std::vector<SpanPlan> plans(count);
  // Nothing is released after the rows, since the list belongs to the caller and is only read.
  CatalogoM3u catalogue = Conversao().run(spans, plans, [&](std::size_t k) { planSpan(spans[k], plans[k]); }, {});
  catalogue.guideUrl = list.guideUrl;
  catalogue.droppedEntries = list.droppedEntries;
  catalogue.firstDroppedScheme = list.firstDroppedScheme;
  return catalogue;
}

CatalogoM3u LeitorDaListaM3u::read(std::shared_ptr<const std::string> text, std::optional<std::string_view> base,
                                   std::size_t pieceSize) {
  if (!text) text = std::make_shared<const std::string>();
  const std::optional<std::string_view> baseUri = usableM3uBase(base);
  const std::vector<std::size_t> cuts = m3uPieceCuts(*text, m3uPieceCount(text->size(), pieceSize));
  const std::size_t count = cuts.size() - 1;
  // All four vectors get their full size before the work starts and keep it: spans point at
  // pieces[k].items, and each step writes only the elements of its own k.
  std::vector<ListaM3uLida> pieces(count);
  // Elements are char because std::vector<bool> packs its flags into shared words, and threads
  // setting neighbouring flags would race.
  std::vector<char> headers(count, 0);
  std::vector<Span> spans(count);
  std::vector<SpanPlan> plans(count);
  // Each piece is read and planned on one thread: its entries are still in the cache.
  auto readAndPlan = [&](std::size_t k) {
    pieces[k].items = EntradasDaListaM3u(text);
    headers[k] = readM3uPiece(*text, cuts[k], cuts[k + 1], baseUri, pieces[k]);
    spans[k] = Span{&pieces[k].items, 0, pieces[k].items.size()};
    planSpan(spans[k], plans[k]);
  };
  // A piece's entries are dropped once its rows exist, to keep memory low. The text itself is held
  // by this function, as the category titles viewed by the numberings are still read after the
  // last piece is released.
  CatalogoM3u catalogue =
      Conversao().run(spans, plans, readAndPlan, [&](std::size_t k) { pieces[k].items = EntradasDaListaM3u(); });
  // Only the first header counts, whether it names a guide or not.
  bool headerSeen = false;
  // Walks the pieces in list order, whatever order they were read in, so that "first" means first
  // in the playlist.
  for (std::size_t k = 0; k < count; ++k) {
    if (headers[k] && !headerSeen) {
      headerSeen = true;
      catalogue.guideUrl = std::move(pieces[k].guideUrl);
    }
    // The total is still 0 only until the first piece with a dropped entry, so its scheme is the
    // one kept. The test must therefore come before the addition below.
    if (pieces[k].droppedEntries > 0 && catalogue.droppedEntries == 0) {
      catalogue.firstDroppedScheme = pieces[k].firstDroppedScheme;
    }
    catalogue.droppedEntries += pieces[k].droppedEntries;
  }
  return catalogue;
}

CatalogoM3u LeitorDaListaM3u::run() && {
  // Both members are moved out, so the reader is spent after this call. read() takes the base as a
  // view, and this local string keeps its characters alive meanwhile.
  const std::string url = std::move(playlistUrl_);
  return read(std::move(text_), url);
}

}  // namespace narvo::sources
