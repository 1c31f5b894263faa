/*
 * Packs addresses into one string, each as a record that leans on the one before, and finds them
 * again by id. Builder appends records in playlist order; finish() then sorts an index of ids and
 * moves the buffers into the table. find() searches that index, jumps to the start of the block
 * holding the entry and decodes forward to it, while forEach() decodes from offset 0. Both go
 * through decodeNext(), which needs the previous address still in its output string, so inside a
 * block records can only be read in order.
 */
#include "app/sources/stream_url_table.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "app/sources/catalogo_m3u.hpp"

namespace narvo::sources {

using engine::EncodableMap;

namespace {

// Writer and readers derive the record layout from i % kBlock, so they must share this value. It
// also caps a lookup at 16 decoded records.
constexpr std::size_t kBlock = 16;

// Seven bits a byte, lowest first, with the high bit set while more follow: 300 becomes 0xAC 0x02.
void putVarint(std::string& out, std::size_t v) {
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}

// Leaves `at` just past the number, or at the end of the text if that comes first.
std::size_t getVarint(const std::string& in, std::size_t& at) {
  std::size_t v = 0;
  for (int shift = 0; at < in.size(); shift += 7) {
    const auto b = static_cast<unsigned char>(in[at++]);
    v |= static_cast<std::size_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) break;
  }
  return v;
}

}  // namespace

std::size_t StreamUrlTable::decodeNext(std::size_t at, std::size_t i, std::string& url) const {
  // The first record of a block stores no shared length; 0 empties url, so decoding can start
  // there with no earlier address.
  const std::size_t shared = i % kBlock == 0 ? 0 : getVarint(text_, at);
  const std::size_t rest = getVarint(text_, at);
  url.resize(std::min(shared, url.size()));
  url.append(text_, at, rest);
  return at + rest;
}

std::optional<std::string> StreamUrlTable::find(std::int64_t id) const {
  // Compared in 64 bits, so a negative or oversized id finds nothing instead of matching a
  // truncated one.
  const auto it = std::lower_bound(index_.begin(), index_.end(), id,
                                   [](const Entry& e, std::int64_t v) { return static_cast<std::int64_t>(e.id) < v; });
  if (it == index_.end() || it->id != id) return std::nullopt;
  // Entry 35 is in block 2, so the loop decodes entries 32 to 35.
  const std::size_t block = it->index / kBlock;
  std::size_t at = blocks_[block];
  std::string url;
  for (std::size_t i = block * kBlock; i <= it->index; ++i) at = decodeNext(at, i, url);
  return url;
}

std::size_t StreamUrlTable::memoryBytes() const noexcept {
  // Capacities, not sizes, because finish() keeps the spare room of the buffers. The 4 is the size
  // of a std::uint32_t.
  return text_.capacity() + (ids_.capacity() + blocks_.capacity()) * 4 + index_.capacity() * sizeof(Entry);
}

engine::EncodableMap StreamUrlTable::toEncodable() const {
  EncodableMap out;
  forEach([&](std::int64_t id, std::string_view url) { out.emplace(std::to_string(id), std::string(url)); });
  return out;
}

StreamUrlTable StreamUrlTable::fromEncodable(const engine::EncodableMap& map) {
  Builder b;
  for (const auto& [key, value] : map) {
    const auto id = parseCanonicalId(key);
    if (!id) continue;
    if (value.is<std::string>()) {
      b.add(*id, value.asString());
    } else if (value.is<std::int64_t>()) {
      // Numbers become decimal text; a double gets six decimals, so 1.5 is stored as "1.500000".
      b.add(*id, std::to_string(value.asInt()));
    } else if (value.is<double>()) {
      b.add(*id, std::to_string(value.asDouble()));
    } else if (value.is<bool>()) {
      b.add(*id, value.asBool() ? "true" : "false");
    } else if (value.isNull()) {
      b.add(*id, "null");
    }
  }
  return std::move(b).finish();
}

void StreamUrlTable::Builder::reserve(std::size_t entries, std::size_t textBytes) {
  ids_.reserve(entries);
  blocks_.reserve(entries / kBlock + 1);
  // Shared prefixes make the text a fraction of this, but growing a big text copies it.
  text_.reserve(textBytes / 2);
}

void StreamUrlTable::Builder::add(std::int64_t id, std::string_view url) {
  // Ids outside 31 bits are dropped silently; Entry and the passes of sortById() count on this
  // range.
  if (id < 0 || id > 0x7FFFFFFF) return;
  const std::size_t i = ids_.size();
  ids_.push_back(static_cast<std::uint32_t>(id));
  if (i % kBlock == 0) {
    blocks_.push_back(static_cast<std::uint32_t>(text_.size()));
    putVarint(text_, url.size());
    text_.append(url);
  } else {
    std::size_t shared = 0;
    const std::size_t limit = std::min(previous_.size(), url.size());
    while (shared < limit && previous_[shared] == url[shared]) ++shared;
    putVarint(text_, shared);
    putVarint(text_, url.size() - shared);
    text_.append(url.substr(shared));
  }
  // Keeps the full address, not just its tail, because the next record's prefix is measured
  // against it.
  previous_.assign(url);
}

// Ids are below 2^31: three passes of 11 bits, each stable, sort them in linear time (a
// comparison sort of a big list is several times slower, on the thread that finishes a load).
void StreamUrlTable::sortById(std::vector<Entry>& entries) {
  if (entries.size() < 1024) {
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
    return;
  }
  std::vector<Entry> other(entries.size());
  for (unsigned shift = 0; shift < 33; shift += 11) {
    std::uint32_t starts[2048] = {};
    for (const Entry& e : entries) ++starts[(e.id >> shift) & 2047];
    std::uint32_t at = 0;
    // Turns counts into start positions: counts 2, 0, 3 become 0, 2, 2.
    for (std::uint32_t& s : starts) at += std::exchange(s, at);
    for (const Entry& e : entries) other[starts[(e.id >> shift) & 2047]++] = e;
    // The swap makes this pass's output the next one's input, and leaves the final order in
    // entries.
    entries.swap(other);
  }
}

StreamUrlTable StreamUrlTable::Builder::finish() && {
  StreamUrlTable t;
  t.index_.reserve(ids_.size());
  for (std::size_t i = 0; i < ids_.size(); ++i) t.index_.push_back({ids_[i], static_cast<std::uint32_t>(i)});
  sortById(t.index_);
  // Moved only now, since the loop above still reads ids_.
  t.ids_ = std::move(ids_);
  t.blocks_ = std::move(blocks_);
  // No shrink: the unused end of the text was never written, so it holds no memory, and a copy
  // would hold the text twice at the end of the conversion.
  t.text_ = std::move(text_);
  return t;
}

}  // namespace narvo::sources
