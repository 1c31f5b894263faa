#include "app/sources/leitor_da_lista_m3u.hpp"

#include "app/core/platform/ascii.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <tuple>
#include <unordered_map>

namespace narvo::sources {
namespace {

using core::CatalogueRowsBuilder;
using core::RowKey;

using core::asciiLower;

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view lowerB) noexcept {
  if (a.size() != lowerB.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != lowerB[i]) return false;
  }
  return true;
}

bool containsIgnoringAsciiCase(std::string_view text, std::string_view lowerNeedle) noexcept {
  if (lowerNeedle.size() > text.size()) return false;
  for (std::size_t i = 0; i + lowerNeedle.size() <= text.size(); ++i) {
    if (equalsIgnoringAsciiCase(text.substr(i, lowerNeedle.size()), lowerNeedle)) return true;
  }
  return false;
}

bool needsLowering(std::string_view text) noexcept {
  for (unsigned char c : text) {
    if (c >= 0x80 || (c >= 'A' && c <= 'Z')) return true;
  }
  return false;
}

// Byte length of the UTF-8 character at text[at] (1 for a stray byte).
std::size_t characterLength(std::string_view text, std::size_t at) noexcept {
  const auto c = static_cast<unsigned char>(text[at]);
  const std::size_t len = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  return at + len <= text.size() ? len : 1;
}

// "^\s*(-?\d+(?:\.\d+)?)": the duration and where the rest of the body starts.
std::pair<double, std::size_t> leadingDuration(std::string_view body) noexcept {
  std::size_t i = 0;
  while (i < body.size()) {
    const std::size_t n = whiteSpaceLengthAt(body, i);
    if (n == 0) break;
    i += n;
  }
  const std::size_t start = i;
  if (i < body.size() && body[i] == '-') ++i;
  const std::size_t digitsStart = i;
  while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i;
  if (i == digitsStart) return {-1, 0};
  if (i + 1 < body.size() && body[i] == '.' && body[i + 1] >= '0' && body[i + 1] <= '9') {
    i += 2;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i;
  }
  double value = -1;
  std::from_chars(body.data() + start, body.data() + i, value);
  return {value, i};
}

struct PendingEntry {
  bool present = false;
  double duration = -1;
  std::string_view title, tvgId, tvgName, tvgLogo, logo, groupTitle, tvgType, type;
};

void readAttributes(std::string_view text, PendingEntry& e) {
  forEachM3uAttribute(text, [&e](std::string_view key, std::string_view value) {
    switch (key.size()) {
      case 4:
        if (equalsIgnoringAsciiCase(key, "logo")) e.logo = value;
        else if (equalsIgnoringAsciiCase(key, "type")) e.type = value;
        break;
      case 6:
        if (equalsIgnoringAsciiCase(key, "tvg-id")) e.tvgId = value;
        break;
      case 8:
        if (equalsIgnoringAsciiCase(key, "tvg-name")) e.tvgName = value;
        else if (equalsIgnoringAsciiCase(key, "tvg-logo")) e.tvgLogo = value;
        else if (equalsIgnoringAsciiCase(key, "tvg-type")) e.tvgType = value;
        break;
      case 11:
        if (equalsIgnoringAsciiCase(key, "group-title")) e.groupTitle = value;
        break;
      default:
        break;
    }
  });
}

// The scheme a text starts with ("x:" before any "/", "?" or "#"), or "".
std::string_view schemeOf(std::string_view text) noexcept {
  const std::size_t stop = text.find_first_of(":/?#");
  if (stop == std::string_view::npos || text[stop] != ':' || stop == 0) return {};
  const std::string_view scheme = text.substr(0, stop);
  if (!((scheme[0] >= 'a' && scheme[0] <= 'z') || (scheme[0] >= 'A' && scheme[0] <= 'Z'))) return {};
  for (char c : scheme) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return {};
  }
  return scheme;
}

std::string_view firstNonEmpty(std::string_view a, std::string_view b) noexcept { return a.empty() ? b : a; }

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

Classified classifyItem(const ItemDaListaM3u& item) {
  const std::string_view type = item.type;
  if (type == "live" || type == "tv") return {TipoM3u::aoVivo, {}, std::nullopt};
  // The address is split once; its extension comes from that same split.
  const auto parts = splitUri(item.url);
  auto extension = [&] { return extensionOfPath(parts ? parts->path : std::string_view(item.url)); };
  if (type == "movie" || type == "movies" || type == "film" || type == "vod") {
    return {TipoM3u::filme, extension(), std::nullopt};
  }
  if (type == "series" || type == "serie" || type == "episode") {
    return {TipoM3u::episodio, extension(), matchSeasonEpisode(item.title)};
  }
  const std::string_view path = parts ? parts->path : std::string_view();
  if (containsIgnoringAsciiCase(path, "/series/")) {
    return {TipoM3u::episodio, extension(), matchSeasonEpisode(item.title)};
  }
  if (containsIgnoringAsciiCase(path, "/movie/")) return {TipoM3u::filme, extension(), std::nullopt};
  if (containsIgnoringAsciiCase(path, "/live/")) return {TipoM3u::aoVivo, {}, std::nullopt};
  std::string ext = extension();
  if (!isVideoFileExtension(ext)) return {TipoM3u::aoVivo, std::move(ext), std::nullopt};
  auto mark = matchSeasonEpisode(item.title);
  if (mark) return {TipoM3u::episodio, std::move(ext), mark};
  std::string group;
  appendFoldedKey(group, item.group);
  if (group.find("serie") != std::string::npos || group.find("season") != std::string::npos ||
      group.find("temporada") != std::string::npos) {
    return {TipoM3u::episodio, std::move(ext), std::nullopt};
  }
  return {TipoM3u::filme, std::move(ext), std::nullopt};
}

// Group title to category number, in order of first appearance; empty titles get none (0).
class NumeracaoDeCategorias {
 public:
  int numberOf(std::string_view group) {
    if (group.empty()) return 0;
    auto [it, added] = numbers_.try_emplace(group, static_cast<int>(order_.size()) + 1);
    if (added) order_.push_back(group);
    return it->second;
  }
  const std::vector<std::string_view>& order() const { return order_; }

 private:
  std::unordered_map<std::string_view, int> numbers_;
  std::vector<std::string_view> order_;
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

const RowKeys& rowKeys() {
  static const RowKeys keys;
  return keys;
}

struct NumberText {
  char buffer[16];
  std::size_t size;
  std::string_view view() const { return {buffer, size}; }
};

NumberText numberText(std::int64_t n) {
  NumberText t{};
  t.size = static_cast<std::size_t>(std::to_chars(t.buffer, t.buffer + sizeof t.buffer, n).ptr - t.buffer);
  return t;
}

void addCategory(CatalogueRowsBuilder& b, RowKey key, int number) {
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
  while (!name.empty()) {
    const char c = name.back();
    if (c == '-' || c == ':' || c == '|' || c == '.' || c == '_' || c == '(' || c == '[') {
      name.remove_suffix(1);
    } else if (name.ends_with("\xE2\x80\x93") || name.ends_with("\xE2\x80\x94")) {  // en and em dash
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

EntradasDaListaM3u::EntradasDaListaM3u(std::shared_ptr<const std::string> text)
    : text_(text ? std::move(text) : std::make_shared<const std::string>()) {}

std::pair<std::uint32_t, std::uint32_t> EntradasDaListaM3u::place(std::string_view t) {
  const char* base = text_->data();
  if (t.data() >= base && t.data() + t.size() <= base + text_->size() && !t.empty()) {
    return {static_cast<std::uint32_t>(t.data() - base), static_cast<std::uint32_t>(t.size())};
  }
  const auto offset = static_cast<std::uint32_t>(own_.size());
  own_.append(t);
  return {offset | kOwn, static_cast<std::uint32_t>(t.size())};
}

std::string_view EntradasDaListaM3u::at(std::uint32_t offset, std::uint32_t length) const noexcept {
  if (length == 0) return {};
  if (offset & kOwn) return std::string_view(own_).substr(offset & ~kOwn, length);
  return std::string_view(*text_).substr(offset, length);
}

void EntradasDaListaM3u::push_back(const ItemDaListaM3u& item) {
  Packed p{};
  const std::string_view fields[6] = {item.title, item.url, item.tvgId, item.logo, item.group, item.type};
  for (int f = 0; f < 6; ++f) std::tie(p.offset[f], p.length[f]) = place(fields[f]);
  p.duration = item.duration;
  packed_.push_back(p);
}

ItemDaListaM3u EntradasDaListaM3u::operator[](std::size_t i) const noexcept {
  const Packed& p = packed_[i];
  ItemDaListaM3u item;
  item.title = at(p.offset[0], p.length[0]);
  item.url = at(p.offset[1], p.length[1]);
  item.tvgId = at(p.offset[2], p.length[2]);
  item.logo = at(p.offset[3], p.length[3]);
  item.group = at(p.offset[4], p.length[4]);
  item.type = at(p.offset[5], p.length[5]);
  item.duration = p.duration;
  return item;
}

std::uint32_t IdentifierSet::claim(std::uint32_t hash) {
  if (slots_.empty()) rehash(1024);
  const std::uint32_t mask = static_cast<std::uint32_t>(slots_.size() - 1);
  auto slotOf = [mask](std::uint32_t v) { return (v * 0x9E3779B1u) & mask; };
  auto contains = [&](std::uint32_t v) {
    for (std::uint32_t s = slotOf(v);; s = (s + 1) & mask) {
      if (slots_[s] == v) return true;
      if (slots_[s] == 0) return false;
    }
  };
  std::uint32_t candidate = hash == 0 ? 1 : hash;
  while (contains(candidate)) {
    candidate = (candidate + 1) & 0x7FFFFFFFu;
    if (candidate == 0) candidate = 1;
  }
  std::uint32_t s = slotOf(candidate);
  while (slots_[s] != 0) s = (s + 1) & mask;
  slots_[s] = candidate;
  if (++count_ * 4 > slots_.size() * 3) rehash(slots_.size() * 2);
  return candidate;
}

void IdentifierSet::rehash(std::size_t slots) {
  std::vector<std::uint32_t> old = std::move(slots_);
  slots_.assign(slots, 0);
  const std::uint32_t mask = static_cast<std::uint32_t>(slots - 1);
  for (std::uint32_t v : old) {
    if (v == 0) continue;
    std::uint32_t s = (v * 0x9E3779B1u) & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = v;
  }
}

bool LeitorDaListaM3u::looksLikeM3u(std::string_view text) noexcept {
  std::size_t end = 0;
  for (int units = 0; end < text.size() && units < 4096;) {
    const std::size_t len = characterLength(text, end);
    units += len == 4 ? 2 : 1;
    end += len;
  }
  const std::string_view head = text.substr(0, end);
  return containsIgnoringAsciiCase(head, "#extm3u") || containsIgnoringAsciiCase(head, "#extinf");
}

ListaM3uLida LeitorDaListaM3u::parse(std::shared_ptr<const std::string> text, std::optional<std::string_view> base) {
  if (!text) text = std::make_shared<const std::string>();
  ListaM3uLida out{EntradasDaListaM3u(text)};
  const std::string_view all = *text;
  // About two lines per entry.
  std::size_t lines = 0;
  for (const char* p = all.data(), *end = p + all.size(); (p = static_cast<const char*>(std::memchr(p, '\n', end - p))); ++p) ++lines;
  out.items.reserve(lines / 2 + 1);
  std::optional<std::string_view> baseUri;
  if (base) {
    if (auto parts = splitUri(*base); parts && parts->scheme) baseUri = base;
  }

  bool headerSeen = false;
  std::string_view pendingGroup;
  PendingEntry pending;
  std::size_t pos = 0;
  while (pos < all.size()) {
    const std::size_t nl = all.find('\n', pos);
    const std::string_view raw = all.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? all.size() : nl + 1;
    const std::string_view line = trimM3u(raw);
    if (line.empty()) continue;

    if (line[0] == '#') {
      if (line.size() < 7) continue;
      const std::string_view tag = line.substr(0, 7);
      if (equalsIgnoringAsciiCase(tag, "#extm3u")) {
        if (!headerSeen) {
          headerSeen = true;
          out.guideUrl = guideUrlFromHeader(parseM3uAttributes(line.substr(7)));
        }
      } else if (equalsIgnoringAsciiCase(tag, "#extinf")) {
        const std::string_view body = line.size() > 7 ? line.substr(7 + characterLength(line, 7)) : std::string_view();
        const auto [duration, rest] = leadingDuration(body);
        const std::string_view afterDuration = body.substr(rest);
        const std::ptrdiff_t comma = findTitleComma(afterDuration);
        pending = PendingEntry{};
        pending.present = true;
        pending.duration = duration;
        readAttributes(comma < 0 ? afterDuration : afterDuration.substr(0, static_cast<std::size_t>(comma)), pending);
        if (comma >= 0) pending.title = trimM3u(afterDuration.substr(static_cast<std::size_t>(comma) + 1));
      } else if (equalsIgnoringAsciiCase(tag, "#extgrp")) {
        const std::size_t colon = line.find(':');
        pendingGroup = colon == std::string_view::npos ? std::string_view() : trimM3u(line.substr(colon + 1));
      }
      continue;
    }

    // A line with a scheme of its own keeps it whatever the base; resolving could not change it.
    const std::string_view ownScheme = schemeOf(line);
    std::string resolved;
    std::string_view url;
    if (!ownScheme.empty() && !isPlayableScheme(ownScheme)) {
      url = line;
    } else if (hasSchemeAndAuthority(line)) {
      url = line;
    } else {
      resolved = resolveEntryUrl(line, baseUri);
      url = resolved;
    }
    if (url.empty()) {
      pending.duration = -1;
      continue;
    }
    const std::string_view scheme = schemeOf(url);
    if (!isPlayableScheme(scheme)) {
      if (out.droppedEntries++ == 0) out.firstDroppedScheme = std::string(scheme.substr(0, 16));
      pendingGroup = {};
      pending = PendingEntry{};
      continue;
    }

    ItemDaListaM3u item;
    item.url = url;
    item.group = firstNonEmpty(pending.groupTitle, pendingGroup);
    item.title = firstNonEmpty(pending.title, pending.tvgName);
    const std::string segment = item.title.empty() ? lastPathSegment(url) : std::string();
    if (item.title.empty()) item.title = trimM3u(segment);
    if (item.title.empty()) item.title = url;
    item.tvgId = pending.tvgId;
    item.logo = firstNonEmpty(pending.tvgLogo, pending.logo);
    item.type = firstNonEmpty(pending.tvgType, pending.type);
    const std::string lowered = needsLowering(item.type) ? toLowerFull(item.type) : std::string();
    if (!lowered.empty()) item.type = lowered;
    item.duration = pending.present ? pending.duration : -1;
    out.items.push_back(item);
    pendingGroup = {};
    pending = PendingEntry{};
  }
  return out;
}

TipoM3u LeitorDaListaM3u::classify(const ItemDaListaM3u& item) { return classifyItem(item).kind; }

CatalogoM3u LeitorDaListaM3u::convert(const ListaM3uLida& list) {
  const RowKeys& k = rowKeys();
  CatalogoM3u catalogue;
  catalogue.guideUrl = list.guideUrl;
  catalogue.droppedEntries = list.droppedEntries;
  catalogue.firstDroppedScheme = list.firstDroppedScheme;

  NumeracaoDeCategorias liveNumbers, vodNumbers, seriesNumbers;
  IdentifierSet streamIds, seriesIds;
  StreamUrlTable::Builder urls;
  CatalogueRowsBuilder live, vod;
  std::vector<SerieM3u> series;
  std::unordered_map<std::string, std::size_t> seriesByKey;
  std::string keyText;
  std::string seriesKey;
  std::size_t liveCount = 0, vodCount = 0;

  // Count first, so that every buffer is sized once: growing big lists by copying them would
  // cost more than the conversion itself. (Classifying twice is cheaper than keeping it.)
  std::size_t counts[3] = {0, 0, 0};
  std::size_t textBytes[3] = {0, 0, 0};
  std::size_t urlBytes = 0;
  for (const ItemDaListaM3u item : list.items) {
    const auto k = static_cast<std::size_t>(classifyItem(item).kind);
    ++counts[k];
    textBytes[k] += item.title.size() + item.logo.size() + item.tvgId.size() + 16;
    urlBytes += item.url.size();
  }
  live.reserveRows(counts[0]);
  live.reserveFields(counts[0] * 12);
  live.reserveText(textBytes[0]);
  vod.reserveRows(counts[1]);
  vod.reserveFields(counts[1] * 11);
  vod.reserveText(textBytes[1] + counts[1] * 8);
  urls.reserve(list.items.size(), urlBytes);
  catalogue.vodById.reserve(counts[1]);

  for (std::size_t index = 0; index < list.items.size(); ++index) {
    const ItemDaListaM3u item = list.items[index];
    const PackedClass c = PackedClass::of(classifyItem(item));
    switch (c.kind) {
      case TipoM3u::aoVivo: {
        keyText.assign("live|").append(item.tvgId).append("|");
        appendFoldedKey(keyText, item.title);
        keyText += '|';
        appendFoldedKey(keyText, item.group);
        const std::int64_t id = streamIds.claim(fnv1a31(keyText));
        urls.add(id, item.url);
        live.beginRow();
        live.addInt(k.num, static_cast<std::int64_t>(++liveCount));
        live.addText(k.name, item.title);
        live.addText(k.streamType, "live");
        live.addInt(k.streamId, id);
        live.addText(k.streamIcon, item.logo);
        if (item.tvgId.empty()) live.addNull(k.epgChannelId);
        else live.addText(k.epgChannelId, item.tvgId);
        live.addText(k.added, "0");
        addCategory(live, k.categoryId, liveNumbers.numberOf(item.group));
        live.addText(k.customSid, "");
        live.addInt(k.tvArchive, 0);
        live.addText(k.directSource, "");
        live.addInt(k.tvArchiveDuration, 0);
        live.endRow();
        break;
      }
      case TipoM3u::filme: {
        keyText.assign("movie|");
        appendFoldedKey(keyText, item.title);
        keyText += '|';
        appendFoldedKey(keyText, item.group);
        const std::int64_t id = streamIds.claim(fnv1a31(keyText));
        urls.add(id, item.url);
        catalogue.vodById.emplace_back(static_cast<std::uint32_t>(id), static_cast<std::uint32_t>(vodCount));
        vod.beginRow();
        vod.addInt(k.num, static_cast<std::int64_t>(++vodCount));
        vod.addText(k.name, item.title);
        vod.addText(k.streamType, "movie");
        vod.addInt(k.streamId, id);
        vod.addText(k.streamIcon, item.logo);
        vod.addText(k.rating, "0");
        vod.addInt(k.rating5, 0);
        vod.addText(k.added, "0");
        addCategory(vod, k.categoryId, vodNumbers.numberOf(item.group));
        vod.addText(k.containerExtension, c.extensionSize == 0 ? std::string_view("mp4") : c.ext());
        vod.addText(k.directSource, "");
        vod.endRow();
        break;
      }
      case TipoM3u::episodio: {
        std::string_view name;
        if (c.hasMark) name = seriesNameBefore(item.title, c.markStart);
        if (name.empty()) name = item.group.empty() ? trimM3u(item.title) : item.group;
        seriesKey.clear();
        appendFoldedKey(seriesKey, item.group);
        seriesKey += '|';
        appendFoldedKey(seriesKey, name);
        auto [it, created] = seriesByKey.try_emplace(seriesKey, series.size());
        if (created) {
          SerieM3u s;
          s.id = seriesIds.claim(fnv1a31("series|" + seriesKey));
          s.name = std::string(name);
          s.group = std::string(item.group);
          if (const int n = seriesNumbers.numberOf(item.group); n != 0) s.categoryId = std::string(numberText(n).view());
          s.cover = std::string(item.logo);
          series.push_back(std::move(s));
        }
        SerieM3u& s = series[it->second];
        if (s.cover.empty()) s.cover = std::string(item.logo);
        const int season = c.hasMark ? c.season : 1;
        const int number = c.hasMark ? c.episode : static_cast<int>(s.episodes.size()) + 1;
        keyText.assign("ep|").append(seriesKey).append("|");
        keyText.append(numberText(season).view()).append("|").append(numberText(number).view()).append("|");
        appendFoldedKey(keyText, item.title);
        const std::int64_t id = streamIds.claim(fnv1a31(keyText));
        urls.add(id, item.url);
        s.episodes.push_back(EpisodioM3u{id, season, number, std::string(item.title),
                                         c.extensionSize == 0 ? std::string("mp4") : std::string(c.ext()),
                                         std::string(item.logo), item.duration});
        break;
      }
    }
  }

  CatalogueRowsBuilder seriesRows;
  std::size_t seriesCount = 0;
  for (const SerieM3u& s : series) {
    seriesRows.beginRow();
    seriesRows.addInt(k.num, static_cast<std::int64_t>(++seriesCount));
    seriesRows.addText(k.name, s.name);
    seriesRows.addInt(k.seriesId, s.id);
    seriesRows.addText(k.cover, s.cover);
    seriesRows.addText(k.plot, "");
    seriesRows.addText(k.cast, "");
    seriesRows.addText(k.director, "");
    seriesRows.addText(k.genre, s.group);
    seriesRows.addText(k.releaseDate, "");
    seriesRows.addText(k.lastModified, "0");
    seriesRows.addText(k.rating, "0");
    seriesRows.addInt(k.rating5, 0);
    seriesRows.addJson(k.backdropPath, "[]");
    seriesRows.addText(k.youtubeTrailer, "");
    seriesRows.addText(k.episodeRunTime, "");
    if (s.categoryId) seriesRows.addText(k.categoryId, *s.categoryId);
    else seriesRows.addNull(k.categoryId);
    seriesRows.endRow();
  }

  catalogue.live = std::make_shared<const core::CatalogueRows>(std::move(live).finish());
  catalogue.vod = std::make_shared<const core::CatalogueRows>(std::move(vod).finish());
  catalogue.series = std::make_shared<const core::CatalogueRows>(std::move(seriesRows).finish());
  catalogue.liveCategories = categoryRows(liveNumbers);
  catalogue.vodCategories = categoryRows(vodNumbers);
  catalogue.seriesCategories = categoryRows(seriesNumbers);
  catalogue.streamUrls = std::make_shared<const StreamUrlTable>(std::move(urls).finish());
  std::sort(catalogue.vodById.begin(), catalogue.vodById.end());
  catalogue.seriesById.reserve(series.size());
  for (SerieM3u& s : series) {
    const std::int64_t id = s.id;
    catalogue.seriesById.emplace(id, std::move(s));
  }
  return catalogue;
}

CatalogoM3u LeitorDaListaM3u::run() && {
  const std::string url = std::move(playlistUrl_);
  return convert(parse(std::move(text_), url));
}

}  // namespace narvo::sources
