#pragma once
// CatalogIndex: the searchable picture of the active account's catalogue. It wraps the
// provider's movie, series and live lists in ContentItems, groups them into category sections,
// keeps a lookup by id and answers the catalogue search.
//
// A rebuild does its work (search names, compact names, ids, cleaned categories, sections) on
// the CPU pool and swaps the new build in on the main loop at once, so readers never see half a
// rebuild; the build it replaces is released on a worker. Once a build is in, a worker adds its
// search postings (the rows of each byte pair of the compact names, in rank order: shorter
// display names first); until then a search scans every compact name with memmem. With the
// postings, a search takes the rows of the rarest pair of its tokens, or the rows the previous
// query kept when the new tokens contain the old ones (typing on), whichever is fewer, and grades
// them in rank order, so once 400 rows are kept only a row that can reach a better tier is
// graded at all.
//
// Threads: main loop only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/category_grouping.hpp"
#include "app/catalogue/content_item.hpp"
#include "app/catalogue/table_ref.hpp"
#include "app/core/async/change_notifier.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"

namespace narvo::catalogue {

namespace test {
struct CatalogIndexTestAccess;
}

class XtreamProvider;
namespace detail {
struct SearchCache;
}

inline constexpr std::size_t kMaxSearchResultsPerKind = 400;

struct CatalogSearchResult {
  std::vector<ContentItem> movies;
  std::vector<ContentItem> series;
  std::vector<ContentItem> channels;
};

// The tier of a kept item (best first: 0 equal, 1 prefix, 2 every token begins a word, 3 whole
// word, 4 word start / large share / compact containment, 5 contained, 6 several tokens
// contained, 7 a word within edit distance; -1 none of them). name is a searchName, q the
// normalised query, tokens tokenizeSearchText(q).
int searchMatchTier(std::string_view name, std::string_view q, const std::vector<std::string_view>& tokens);
// The same with the compact forms of name and q already made.
int searchMatchTier(std::string_view name, std::string_view compactOfName, std::string_view q,
                    std::string_view compactOfQ, const std::vector<std::string_view>& tokens);
// Levenshtein distance over code points, or limit + 1 as soon as it must exceed limit.
std::size_t editDistanceWithin(std::string_view a, std::string_view b, std::size_t limit);

// Row predicates of the browsing rows.
bool isTopRatedWithImage(const ContentItem& item);                     // rating >= 6.5 with a poster
bool compareByAddedDesc(const ContentItem& a, const ContentItem& b);   // later addedAt first (none = 0)
bool isAfterReferenceId(const ContentItem& reference, const ContentItem& item);  // id after, byte order
bool isSameCategoryOtherTitle(const ContentItem& reference, const ContentItem& item);

// The matches of items for q in display order (tier, then the shorter display name, then
// catalogue order), at most 400. Approximate matches (tier -1) come last.
std::vector<ContentItem> rankMatches(const std::vector<ContentItem>& items, std::string_view q,
                                     const std::vector<std::string_view>& tokens);

class CatalogIndex : public core::ChangeNotifier {
 public:
  // provider may be null: rebuild() then sees empty lists (rebuildFrom takes lists directly).
  explicit CatalogIndex(XtreamProvider* provider);
  ~CatalogIndex() override;

  // Rebuilds from the provider's lists of the active account; notifies once when the new build
  // is in. A rebuild that a later one overtook installs nothing.
  core::Task<void> rebuild(OrdemDasCategorias liveOrder, OrdemDasCategorias movieOrder, OrdemDasCategorias seriesOrder);
  core::Task<void> rebuildFrom(std::optional<std::string> accountId, RowsPtr movies, RowsPtr series, RowsPtr live,
                               OrdemDasCategorias liveOrder, OrdemDasCategorias movieOrder,
                               OrdemDasCategorias seriesOrder);

  // Three empty lists for a query shorter than 2 characters or without tokens once normalised.
  CatalogSearchResult search(std::string_view query) const;
  std::optional<ContentItem> itemById(TipoDeItem kind, std::string_view id) const;

  // The rows of the start page. topRated: items of the kind with a rating of at least 6.5 and a
  // poster (isTopRatedWithImage), highest rating first. recentlyAdded: items with a poster,
  // newest addedAt first (compareByAddedDesc; none counts as 0). Equal keys keep catalogue
  // order. Items whose categoryDisplayName is in excludedCategories are left out (the pages'
  // hidden categories). Each is one partial selection per build, kind and exclusion set, kept
  // until the next build; a smaller limit reads the kept list.
  using CategoryTitles = std::set<std::string, std::less<>>;
  std::vector<ContentItem> topRated(TipoDeItem kind, std::size_t limit = 30,
                                    const CategoryTitles& excludedCategories = {}) const;
  std::vector<ContentItem> recentlyAdded(TipoDeItem kind, std::size_t limit = 30,
                                         const CategoryTitles& excludedCategories = {}) const;

  const std::vector<ContentItem>& movies() const { return kind(TipoDeItem::filme).items; }
  const std::vector<ContentItem>& series() const { return kind(TipoDeItem::serie).items; }
  const std::vector<ContentItem>& channels() const { return kind(TipoDeItem::canal).items; }
  const std::vector<ContentItem>& items(TipoDeItem k) const { return kind(k).items; }
  const std::vector<CategorySection>& movieSections() const { return kind(TipoDeItem::filme).sections; }
  const std::vector<CategorySection>& seriesSections() const { return kind(TipoDeItem::serie).sections; }
  const std::vector<CategorySection>& channelSections() const { return kind(TipoDeItem::canal).sections; }
  const std::optional<std::string>& accountId() const;
  std::uint64_t revision() const { return revision_; }
  bool built() const { return revision_ > 0; }
  // Bytes the current build holds beyond the provider's lists.
  std::size_t memoryBytes() const;

  struct KindBuild {
    detail::TableRef table;
    std::vector<ContentItem> items;
    std::vector<CategorySection> sections;
    std::vector<std::uint32_t> byId;  // slots by id text; equal ids keep list order
  };
  struct Build {
    KindBuild kinds[3];
    std::optional<std::string> accountId;
    // The search postings and the previous query's rows; shared by the copies of a snapshot.
    std::shared_ptr<detail::SearchCache> search;
  };
  // Builds the build's search postings unless they are there or being built; any thread.
  static void indexForSearch(const Build& build);
  std::size_t searchIndexBytes() const;
  // The current build, kept alive for work off the main loop (search names, compact names and
  // raw rows of its items may be read on any thread).
  std::shared_ptr<const Build> snapshot() const { return build_; }
  // search() over a snapshot; any thread.
  static CatalogSearchResult searchIn(const Build& build, std::string_view query);
  // The work of one kind, as the rebuild runs it on a worker (pure; any thread).
  static KindBuild buildKind(TipoDeItem kind, RowsPtr rows, OrdemDasCategorias order);
  struct RowChunk;
  static RowChunk buildChunk(TipoDeItem kind, RowsPtr rows, std::uint32_t begin, std::uint32_t end);
  // chunks are consumed; each but the last holds chunkRows rows.
  static KindBuild assembleKind(TipoDeItem kind, RowsPtr rows, std::vector<RowChunk>& chunks, OrdemDasCategorias order,
                                std::uint32_t chunkRows);

 private:
  friend struct test::CatalogIndexTestAccess;

  // Whether the current build's postings are in, and their bytes (0 before).
  bool searchIndexed() const;

  const KindBuild& kind(TipoDeItem k) const { return build_->kinds[static_cast<int>(k)]; }
  static std::vector<ContentItem> rankKind(const KindBuild& kind, std::string_view q, std::string_view cq,
                                           const std::vector<std::string_view>& tokens);

  struct KeptSelection {
    std::uint64_t revision = 0;
    std::size_t limit = 0;
    CategoryTitles excluded;
    std::vector<ContentItem> items;
  };
  std::vector<ContentItem> keptSelection(int which, TipoDeItem kind, std::size_t limit,
                                         const CategoryTitles& excluded) const;

  XtreamProvider* provider_;
  std::shared_ptr<const Build> build_;
  mutable KeptSelection kept_[2][3];  // [topRated, recentlyAdded][kind]
  // Selections made since the index was created (a kept list answers without one).
  mutable std::size_t selectionsMade_ = 0;
  std::uint64_t revision_ = 0;
  std::uint64_t rebuildSerial_ = 0;
  core::LifetimeGuard alive_;
};

}  // namespace narvo::catalogue
