#include "app/catalogue/catalog_index.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "app/catalogue/catalogue_search_postings.hpp"
#include "app/catalogue/content_item_fields.hpp"
#include "app/catalogue/item_keys.hpp"
#include "app/catalogue/item_segment.hpp"
#include "app/catalogue/item_table.hpp"
#include "app/catalogue/search_text.hpp"
#include "app/catalogue/table_ref.hpp"
#include "app/catalogue/text_rules.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/core/async/worker_pool.hpp"

namespace narvo::catalogue {

namespace {

constexpr std::string_view kSectionPrefixes[3] = {"filme", "serie", "canal"};

}  // namespace


// ---- predicates ---------------------------------------------------------------------------------

bool isTopRatedWithImage(const ContentItem& item) { return item.rating().value_or(0) >= 6.5 && hasImage(item); }

bool compareByAddedDesc(const ContentItem& a, const ContentItem& b) {
  const auto ms = [](const ContentItem& item) {
    const auto added = item.addedAt();
    return added ? added->time_since_epoch().count() : 0;
  };
  return ms(a) > ms(b);
}

namespace {

// The best `limit` items by key (higher first; equal keys: earlier position first) in one pass
// with a bounded heap. key gives none for an item that never qualifies; accept is asked only of
// an item that would enter the heap, so costly checks (the poster) run for few items.
template <class Key, class KeyOf, class Accept>
std::vector<ContentItem> selectBest(const std::vector<ContentItem>& items, std::size_t limit, KeyOf keyOf,
                                    Accept accept) {
  if (limit == 0) return {};
  using Entry = std::pair<Key, std::uint32_t>;
  // a "less than" b when a ranks before b, so the heap's top is the worst kept entry.
  const auto ranksBefore = [](const Entry& a, const Entry& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  };
  std::vector<Entry> heap;
  heap.reserve(limit + 1);
  for (std::uint32_t i = 0; i < items.size(); ++i) {
    const std::optional<Key> key = keyOf(items[i]);
    if (!key) continue;
    const Entry e{*key, i};
    if (heap.size() == limit && !ranksBefore(e, heap.front())) continue;
    if (!accept(items[i])) continue;
    heap.push_back(e);
    std::push_heap(heap.begin(), heap.end(), ranksBefore);
    if (heap.size() > limit) {
      std::pop_heap(heap.begin(), heap.end(), ranksBefore);
      heap.pop_back();
    }
  }
  std::sort_heap(heap.begin(), heap.end(), ranksBefore);
  std::vector<ContentItem> out;
  out.reserve(heap.size());
  for (const auto& e : heap) out.push_back(items[e.second]);
  return out;
}

}  // namespace

bool isAfterReferenceId(const ContentItem& reference, const ContentItem& item) { return item.id() > reference.id(); }

bool isSameCategoryOtherTitle(const ContentItem& reference, const ContentItem& item) {
  return item.id() != reference.id() && item.categoryDisplayName() == reference.categoryDisplayName();
}



// ---- the build ----------------------------------------------------------------------------------

namespace {

// The segment's ids as numbers when each one prints back to its own text; else they stay as
// they are.
void keepIdsAsNumbers(detail::ItemSegment& c) {
  const std::size_t n = c.rows();
  if (n == 0) return;
  std::vector<std::uint32_t> numbers(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string_view id = std::string_view(c.ids).substr(c.idStart[i], c.idStart[i + 1] - c.idStart[i]);
    if (id.empty() || id.size() > 9 || (id[0] == '0' && id.size() > 1)) return;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), numbers[i]);
    if (error != std::errc() || end != id.data() + id.size()) return;
  }
  c.numericIds = std::move(numbers);
  std::string().swap(c.ids);
  std::vector<std::uint32_t>().swap(c.idStart);
}

// Rows per chunk of the parallel text pass.
constexpr std::uint32_t kIndexChunkRows = 16384;

}  // namespace

// The per-row texts of rows [begin, end), with the cleaned categories numbered in order of
// first appearance within the chunk (titles).
struct CatalogIndex::RowChunk {
  detail::ItemSegment segment;
  std::vector<std::string> titles;
};

CatalogIndex::RowChunk CatalogIndex::buildChunk(TipoDeItem kind, RowsPtr rows, std::uint32_t begin, std::uint32_t end) {
  RowChunk chunk;
  detail::ItemSegment& c = chunk.segment;
  const core::CatalogueRows& list = *rows;
  const std::uint32_t n = end - begin;
  c.nameStart.reserve(n + 1);
  c.compactStart.reserve(n + 1);
  c.idStart.reserve(n + 1);
  c.displayLength.reserve(n);
  c.category.reserve(n);
  const ItemKeys& keys = itemKeys();
  // Room for the texts as they are: folding never lengthens a name by much.
  std::size_t nameBytes = 0;
  for (std::uint32_t i = begin; i < end; ++i)
    if (auto text = rowNameValue(list[i]).asText()) nameBytes += text->size();
  c.names.reserve(nameBytes + nameBytes / 16 + 64);
  c.compacts.reserve(nameBytes + n + 64);
  c.ids.reserve(static_cast<std::size_t>(n) * 7);
  std::unordered_map<std::string_view, std::uint32_t> categoryOfRaw;  // raw category text -> index
  std::unordered_map<std::string, std::uint32_t> categoryOfTitle;     // cleaned name -> index
  std::deque<std::string> rawHeld;  // raw names that are not texts of the list
  std::string scratch;
  for (std::uint32_t i = begin; i < end; ++i) {
    const auto row = list[i];
    const core::FieldValue nameValue = rowNameValue(row);
    std::string_view name;
    if (auto text = nameValue.asText()) {
      name = *text;
    } else {
      scratch.clear();
      appendRowText(scratch, nameValue);
      name = scratch;
    }
    const std::size_t nameAt = c.names.size();
    c.nameStart.push_back(static_cast<std::uint32_t>(nameAt));
    appendSearchText(c.names, name);
    c.compactStart.push_back(static_cast<std::uint32_t>(c.compacts.size()));
    const std::string_view searchName = std::string_view(c.names).substr(nameAt);
    appendCompactName(c.compacts, searchName);
    c.compacts += '\x01';
    c.displayLength.push_back(static_cast<std::uint16_t>(std::min<std::size_t>(displayNameLength(name), 0x7FFF) |
                                                         (hasNonAscii(searchName) ? detail::kNonAsciiName : 0)));
    c.idStart.push_back(static_cast<std::uint32_t>(c.ids.size()));
    appendRowText(c.ids, rowIdValue(row, kind));

    const core::FieldValue categoryValue = row.get(keys.categoryName);
    std::string_view raw;
    if (auto text = categoryValue.asText()) {
      raw = *text;
    } else if (!categoryValue.isAbsent() && !categoryValue.isNull()) {
      rawHeld.push_back(fieldText(categoryValue).value_or(""));
      raw = rawHeld.back();
    }
    auto found = categoryOfRaw.find(raw);
    if (found == categoryOfRaw.end()) {
      std::string title = cleanCategoryName(raw.empty() ? kSemCategoria : raw);
      auto [it, added] = categoryOfTitle.try_emplace(title, static_cast<std::uint32_t>(chunk.titles.size()));
      if (added) chunk.titles.push_back(std::move(title));
      found = categoryOfRaw.emplace(raw, it->second).first;
    }
    c.category.push_back(found->second);
  }
  c.nameStart.push_back(static_cast<std::uint32_t>(c.names.size()));
  c.compactStart.push_back(static_cast<std::uint32_t>(c.compacts.size()));
  c.idStart.push_back(static_cast<std::uint32_t>(c.ids.size()));
  // The texts were given room for the worst case; the table keeps them for as long as the build
  // lives, so they are cut to size here, on the worker (a copy of a few megabytes).
  c.names.shrink_to_fit();
  c.compacts.shrink_to_fit();
  keepIdsAsNumbers(c);
  c.ids.shrink_to_fit();
  return chunk;
}

CatalogIndex::KindBuild CatalogIndex::assembleKind(TipoDeItem kind, RowsPtr rows, std::vector<RowChunk>& chunks,
                                                   OrdemDasCategorias order, std::uint32_t chunkRows) {
  KindBuild out;
  const auto n = static_cast<std::uint32_t>(rows->size());
  auto* table = new detail::ItemTable(kind, rows, 0, n);
  out.table = detail::TableRef(table);
  table->segmentRows = chunkRows;
  table->segments.reserve(chunks.size());
  // Chunks in order, so categories keep their first appearance in the whole list. The chunks'
  // buffers become the table's as they are (fresh pages are dear; nothing is copied). The map
  // holds its own copies of the titles: a view into the growing list would dangle once it moves
  // a short (in-place) title.
  std::unordered_map<std::string, std::uint32_t> categoryOfTitle;
  for (RowChunk& c : chunks) {
    std::vector<std::uint32_t> global(c.titles.size());
    for (std::size_t t = 0; t < c.titles.size(); ++t) {
      auto it = categoryOfTitle.find(c.titles[t]);
      if (it == categoryOfTitle.end()) {
        it = categoryOfTitle.emplace(c.titles[t], static_cast<std::uint32_t>(table->categories.size())).first;
        table->categories.push_back(std::move(c.titles[t]));
      }
      global[t] = it->second;
    }
    for (std::uint32_t& v : c.segment.category) v = global[v];
    table->segments.push_back(std::move(c.segment));
  }
  chunks.clear();
  if (table->categories.size() <= 0x10000)
    for (detail::ItemSegment& s : table->segments) {
      s.smallCategory.assign(s.category.begin(), s.category.end());
      std::vector<std::uint32_t>().swap(s.category);
    }

  out.items.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) out.items.emplace_back(out.table, i);

  // Sections: counts and first appearances per category, then the members in list order.
  std::vector<CategoryCount> groups(table->categories.size());
  for (std::size_t c = 0; c < groups.size(); ++c) groups[c].name = table->categories[c];
  for (std::uint32_t i = 0; i < n; ++i) {
    CategoryCount& g = groups[table->categoryAt(i)];
    if (g.count++ == 0) g.firstSeen = i;
  }
  std::vector<std::vector<ContentItem>> members(groups.size());
  for (std::size_t c = 0; c < groups.size(); ++c) members[c].reserve(groups[c].count);
  for (std::uint32_t i = 0; i < n; ++i) members[table->categoryAt(i)].push_back(out.items[i]);
  const std::string_view prefix = kSectionPrefixes[static_cast<int>(kind)];
  for (std::size_t c : orderCategoryIndexes(groups, order)) {
    std::string title = table->categories[c];
    out.sections.push_back(CategorySection{std::string(prefix) + ":" + title, std::move(title), std::move(members[c])});
  }

  // Ids sorted by their first 8 bytes as a number, then by the whole text, then by slot.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> order8(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    detail::ItemTable::IdDigits room;
    const std::string_view id = table->idAt(i, room);
    std::uint64_t key = 0;
    for (std::size_t b = 0; b < 8; ++b) key = (key << 8) | (b < id.size() ? static_cast<unsigned char>(id[b]) : 0);
    order8[i] = {key, i};
  }
  std::sort(order8.begin(), order8.end(), [table](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    detail::ItemTable::IdDigits roomX, roomY;
    const std::string_view x = table->idAt(a.second, roomX), y = table->idAt(b.second, roomY);
    if (x != y) return x < y;
    return a.second < b.second;
  });
  out.byId.resize(n);
  for (std::uint32_t i = 0; i < n; ++i) out.byId[i] = order8[i].second;
  return out;
}

CatalogIndex::KindBuild CatalogIndex::buildKind(TipoDeItem kind, RowsPtr rows, OrdemDasCategorias order) {
  if (!rows) rows = std::make_shared<const core::CatalogueRows>();
  const auto n = static_cast<std::uint32_t>(rows->size());
  std::vector<RowChunk> chunks;
  for (std::uint32_t begin = 0; begin < n; begin += kIndexChunkRows)
    chunks.push_back(buildChunk(kind, rows, begin, std::min(n, begin + kIndexChunkRows)));
  return assembleKind(kind, std::move(rows), chunks, order, kIndexChunkRows);
}

namespace {
const CatalogIndex::Build& emptyBuild() {
  static const auto* build = [] {
    auto* b = new CatalogIndex::Build();
    for (int k = 0; k < 3; ++k) b->kinds[k] = CatalogIndex::buildKind(static_cast<TipoDeItem>(k), nullptr, {});
    return b;
  }();
  return *build;
}

void releaseBuild(std::shared_ptr<const CatalogIndex::Build> build) { build.reset(); }
void releasePostings(std::shared_ptr<const detail::SearchPostings> postings) { postings.reset(); }

// A rebuild has begun: the current build's postings, unless they are in, would come when the
// new build is about to replace it, on the cores the rebuild needs. They are given up; searches
// scan until the new build's are in, as they do now.
void retireUnfinishedSearch(const CatalogIndex::Build& build) {
  if (!build.search) return;
  std::lock_guard lock(build.search->mutex);
  if (!build.search->postings) build.search->retired = true;
}

// Marks a replaced build's search state retired (a postings build under way stops, none starts)
// and hands its postings and kept rows to a worker: whoever still holds the build scans.
void retireSearch(const CatalogIndex::Build& build) {
  if (!build.search) return;
  std::shared_ptr<const detail::SearchPostings> postings;
  {
    std::lock_guard lock(build.search->mutex);
    build.search->retired = true;
    postings = std::move(build.search->postings);
    build.search->last = nullptr;
  }
  if (postings) core::detach(core::runInBackground(&releasePostings, std::move(postings)), "CatalogIndex.rebuild");
}
void indexSnapshot(std::shared_ptr<const CatalogIndex::Build> build) { CatalogIndex::indexForSearch(*build); }
}  // namespace

CatalogIndex::CatalogIndex(XtreamProvider* provider)
    : provider_(provider), build_(std::shared_ptr<const Build>(&emptyBuild(), [](const Build*) {})) {}

CatalogIndex::~CatalogIndex() = default;

const std::optional<std::string>& CatalogIndex::accountId() const { return build_->accountId; }

core::Task<void> CatalogIndex::rebuild(OrdemDasCategorias liveOrder, OrdemDasCategorias movieOrder,
                                       OrdemDasCategorias seriesOrder) {
  std::optional<std::string> account;
  RowsPtr movies, series, live;
  if (provider_) {
    account = provider_->activeAccountId();
    movies = provider_->movieItems();
    series = provider_->seriesItems();
    live = provider_->liveItems();
  }
  return rebuildFrom(std::move(account), std::move(movies), std::move(series), std::move(live), liveOrder, movieOrder,
                     seriesOrder);
}

core::Task<void> CatalogIndex::rebuildFrom(std::optional<std::string> accountId, RowsPtr movies, RowsPtr series,
                                           RowsPtr live, OrdemDasCategorias liveOrder, OrdemDasCategorias movieOrder,
                                           OrdemDasCategorias seriesOrder) {
  const std::uint64_t serial = ++rebuildSerial_;
  core::LifetimeToken alive = alive_.token();
  retireUnfinishedSearch(*build_);
  auto build = std::make_shared<Build>();
  build->accountId = std::move(accountId);
  build->search = std::make_shared<detail::SearchCache>();
  RowsPtr lists[3] = {std::move(movies), std::move(series), std::move(live)};
  const OrdemDasCategorias orders[3] = {movieOrder, seriesOrder, liveOrder};
  // The lists are cut into about half as many chunks as the CPU pool has threads (at least
  // 16,384 rows each), all queued at once: the main loop keeps a core on a busy machine and no
  // chunk waits for a main-loop turn to start. Each kind is assembled once its chunks are in.
  std::size_t totalRows = 0;
  for (int k = 0; k < 3; ++k) {
    if (!lists[k]) lists[k] = std::make_shared<const core::CatalogueRows>();
    totalRows += lists[k]->size();
  }
  const std::size_t parts = std::max<std::size_t>(2, core::WorkerPool::cpu().threadCount() / 2);
  const auto chunkRows = static_cast<std::uint32_t>(std::max<std::size_t>(kIndexChunkRows, (totalRows + parts - 1) / parts));
  std::vector<core::Task<RowChunk>> chunks[3];
  for (int k = 0; k < 3; ++k) {
    const auto n = static_cast<std::uint32_t>(lists[k]->size());
    for (std::uint32_t begin = 0; begin < n; begin += chunkRows)
      chunks[k].push_back(core::runInBackground(&CatalogIndex::buildChunk, static_cast<TipoDeItem>(k), lists[k], begin,
                                                std::min(n, begin + chunkRows)));
  }
  std::vector<core::Task<KindBuild>> assembled;
  for (int k = 0; k < 3; ++k) {
    std::vector<RowChunk> done;
    for (auto& chunk : chunks[k]) {
      RowChunk c = co_await std::move(chunk);
      done.push_back(std::move(c));
    }
    assembled.push_back(core::runInBackground(&CatalogIndex::assembleKind, static_cast<TipoDeItem>(k), lists[k],
                                              std::move(done), orders[k], chunkRows));
  }
  for (int k = 0; k < 3; ++k) {
    KindBuild b = co_await std::move(assembled[k]);
    build->kinds[k] = std::move(b);
  }
  if (!alive || serial != rebuildSerial_) {
    core::Task<void> drop = core::runInBackground(&releaseBuild, std::shared_ptr<const Build>(std::move(build)));
    core::detach(std::move(drop), "CatalogIndex.rebuild");
    co_return;
  }
  std::shared_ptr<const Build> previous = std::move(build_);
  retireSearch(*previous);
  build_ = std::move(build);
  ++revision_;
  // Hundreds of thousands of items: freed on a worker, not in this frame.
  core::Task<void> drop = core::runInBackground(&releaseBuild, std::move(previous));
  core::detach(std::move(drop), "CatalogIndex.rebuild");
  notifyListeners();
  // The postings come after the first rows: searches scan until they are in.
  core::Task<void> postings = core::runInBackground(&indexSnapshot, build_);
  core::detach(std::move(postings), "CatalogIndex.rebuild");
}


// ---- reading ------------------------------------------------------------------------------------

std::optional<ContentItem> CatalogIndex::itemById(TipoDeItem k, std::string_view id) const {
  const KindBuild& b = kind(k);
  const detail::ItemTable& table = *b.table;
  auto it = std::upper_bound(b.byId.begin(), b.byId.end(), id,
                             [&table](std::string_view v, std::uint32_t slot) {
                               detail::ItemTable::IdDigits room;
                               return v < table.idAt(slot, room);
                             });
  detail::ItemTable::IdDigits room;
  if (it == b.byId.begin() || table.idAt(*(it - 1), room) != id) return std::nullopt;
  return b.items[*(it - 1)];  // equal ids keep list order: the last is the later row
}

std::vector<ContentItem> CatalogIndex::topRated(TipoDeItem k, std::size_t limit, const CategoryTitles& excluded) const {
  return keptSelection(0, k, limit, excluded);
}

std::vector<ContentItem> CatalogIndex::recentlyAdded(TipoDeItem k, std::size_t limit,
                                                     const CategoryTitles& excluded) const {
  return keptSelection(1, k, limit, excluded);
}

std::vector<ContentItem> CatalogIndex::keptSelection(int which, TipoDeItem k, std::size_t limit,
                                                     const CategoryTitles& excluded) const {
  KeptSelection& kept = kept_[which][static_cast<int>(k)];
  // A kept list shorter than its limit holds every qualifying item, so it answers any limit.
  const bool usable = kept.revision == revision_ && kept.excluded == excluded &&
                      (limit <= kept.limit || kept.items.size() < kept.limit);
  if (!usable) {
    const std::size_t wanted = std::max<std::size_t>(limit, 30);
    const auto shown = [&excluded](const ContentItem& item) {
      return excluded.empty() || !excluded.contains(item.categoryDisplayName());
    };
    const auto& items = kind(k).items;
    if (which == 0) {
      kept.items = selectBest<double>(
          items, wanted,
          [](const ContentItem& item) -> std::optional<double> {
            const auto r = ratingOfRow(item.raw());
            return r && *r >= 6.5 ? r : std::nullopt;
          },
          [&](const ContentItem& item) { return isTopRatedWithImage(item) && shown(item); });
    } else {
      kept.items = selectBest<std::int64_t>(
          items, wanted,
          [](const ContentItem& item) -> std::optional<std::int64_t> {
            const auto added = addedAtOfRow(item.raw());
            return added ? added->time_since_epoch().count() : 0;
          },
          [&](const ContentItem& item) { return hasImage(item) && shown(item); });
    }
    kept.revision = revision_;
    kept.limit = wanted;
    kept.excluded = excluded;
    ++selectionsMade_;
  }
  const std::size_t n = std::min(limit, kept.items.size());
  return std::vector<ContentItem>(kept.items.begin(), kept.items.begin() + static_cast<std::ptrdiff_t>(n));
}

std::size_t CatalogIndex::memoryBytes() const {
  std::size_t total = 0;
  for (const KindBuild& b : build_->kinds) {
    const detail::ItemTable& t = *b.table;
    total += sizeof(t) + t.derived.capacity() * sizeof(void*);
    for (const auto& s : t.segments) {
      total += sizeof(s) + s.names.capacity() + s.compacts.capacity() + s.ids.capacity();
      total += (s.nameStart.capacity() + s.compactStart.capacity() + s.idStart.capacity() + s.numericIds.capacity() +
                s.category.capacity()) * 4;
      total += (s.displayLength.capacity() + s.smallCategory.capacity()) * 2;
    }
    for (const auto& c : t.categories) total += sizeof(c) + (c.size() > 15 ? c.capacity() : 0);
    total += b.items.capacity() * sizeof(ContentItem) + b.byId.capacity() * 4;
    for (const auto& s : b.sections)
      total += sizeof(s) + s.items.capacity() * sizeof(ContentItem) + s.key.capacity() + s.title.capacity();
  }
  return total + searchIndexBytes();
}

}  // namespace narvo::catalogue
