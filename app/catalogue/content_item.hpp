#pragma once
// ContentItem: the typed, read-only view of one catalogue row (a movie, a series or a live
// channel), and the name cleaning the screens show.
//
// An item is a row index into a shared table over the provider's own list, so wrapping a whole
// list costs 16 bytes per row and copies are cheap. Each derived field is computed from the row
// the first time it is read and kept while the table lives. A table made by CatalogIndex also
// carries the search name, its compact form, the id text and the cleaned category of every row,
// computed on a worker when the index was built.
//
// Threads: the derived fields are computed and kept on the main loop; an item may be moved
// between threads but read only there (the precomputed fields could be read anywhere).
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/catalog_payload_decoder.hpp"
#include "app/core/cache/catalogue_rows.hpp"
#include "app/core/cache/field_value.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::catalogue {

// The declared order is used as a number by the per-kind lists.
enum class TipoDeItem { filme, serie, canal };
std::string_view name(TipoDeItem kind);       // "filme"
std::string toString(TipoDeItem kind);        // "TipoDeItem.filme"

// Milliseconds since 1970-01-01 UTC; screens show it in local time.
using AddedAt = std::chrono::sys_time<std::chrono::milliseconds>;

// The trimmed text without a leading bracketed tag ("[BR] "), a leading language code
// ("EN - ") and a bracketed year at the end ("(2019)"), runs of blanks made one; the trimmed
// input when nothing would be left.
std::string cleanDisplayName(std::string_view text);
// The trimmed text without a kind prefix ("Filmes - ", "SÉRIES | ", "Canais: ") and leading
// marks; the trimmed input when nothing would be left.
std::string cleanCategoryName(std::string_view text);
// The first value whose trimmed text form is neither empty nor "null"; absent and null values
// are skipped.
std::optional<std::string> firstNonEmptyText(const std::vector<core::FieldValue>& values);
// The year of a bracketed "(19xx)" / "[20xx]" at the end of text (blanks allowed inside and
// after), and where the bracket starts.
struct TitleYear {
  int year = 0;
  std::size_t start = 0;
};
std::optional<TitleYear> findTitleYearSuffix(std::string_view text) noexcept;
// A value's text form: texts as they are, whole numbers in decimal, booleans as true/false,
// other reals in their shortest form, arrays and objects as their JSON; none when absent or null.
std::optional<std::string> fieldText(const core::FieldValue& value);

// Characters of cleanDisplayName(text), without building it when nothing would be removed.
std::size_t displayNameLength(std::string_view text);

namespace detail {

struct DerivedFields;
// The top bit of ItemTable::displayLength: the search name is not pure ASCII.
inline constexpr std::uint16_t kNonAsciiName = 0x8000;

// The precomputed texts of a run of consecutive slots (one chunk of the parallel build).
struct ItemSegment {
  std::string names;                        // the search names, back to back
  std::string compacts;                     // each compact name followed by '\x01'
  std::string ids;
  std::vector<std::uint32_t> nameStart;     // rows + 1 offsets into names
  std::vector<std::uint32_t> compactStart;  // rows + 1 offsets into compacts
  std::vector<std::uint32_t> idStart;       // rows + 1 offsets into ids
  std::vector<std::uint16_t> displayLength; // display name characters (capped at 32767) | kNonAsciiName
  std::vector<std::uint32_t> category;      // index into ItemTable::categories
  std::size_t rows() const noexcept { return displayLength.size(); }
};

// The rows one set of items views. Slot i is row first + i.
struct ItemTable {
  ItemTable(TipoDeItem kind, RowsPtr rows, std::uint32_t first, std::uint32_t count);
  ~ItemTable();
  ItemTable(const ItemTable&) = delete;
  ItemTable& operator=(const ItemTable&) = delete;

  bool precomputed() const noexcept { return !segments.empty(); }
  const ItemSegment& segmentOf(std::uint32_t slot, std::uint32_t& local) const noexcept {
    local = slot % segmentRows;
    return segments[slot / segmentRows];
  }
  std::string_view searchNameAt(std::uint32_t slot) const noexcept {
    std::uint32_t i;
    const ItemSegment& s = segmentOf(slot, i);
    return std::string_view(s.names).substr(s.nameStart[i], s.nameStart[i + 1] - s.nameStart[i]);
  }
  // Without the separator that follows each compact name.
  std::string_view compactAt(std::uint32_t slot) const noexcept {
    std::uint32_t i;
    const ItemSegment& s = segmentOf(slot, i);
    return std::string_view(s.compacts).substr(s.compactStart[i], s.compactStart[i + 1] - s.compactStart[i] - 1);
  }
  std::string_view idAt(std::uint32_t slot) const noexcept {
    std::uint32_t i;
    const ItemSegment& s = segmentOf(slot, i);
    return std::string_view(s.ids).substr(s.idStart[i], s.idStart[i + 1] - s.idStart[i]);
  }
  std::uint32_t categoryAt(std::uint32_t slot) const noexcept {
    std::uint32_t i;
    return segmentOf(slot, i).category[i];
  }

  mutable std::atomic<std::uint32_t> references{0};
  TipoDeItem kind;
  RowsPtr rows;
  std::uint32_t first;
  std::uint32_t count;

  // Filled by the index build (empty otherwise): slot i is in segments[i / segmentRows].
  std::vector<ItemSegment> segments;
  std::uint32_t segmentRows = 1;
  std::vector<std::string> categories;  // cleaned category names, in order of first appearance

  // Main loop only: the fields derived on first read (sized on first use).
  mutable std::vector<std::unique_ptr<DerivedFields>> derived;
};

// A counted reference to a table (one pointer wide, so an item stays 16 bytes).
class TableRef {
 public:
  TableRef() = default;
  explicit TableRef(ItemTable* table) noexcept : table_(table) { retain(); }
  TableRef(const TableRef& o) noexcept : table_(o.table_) { retain(); }
  TableRef(TableRef&& o) noexcept : table_(o.table_) { o.table_ = nullptr; }
  TableRef& operator=(TableRef o) noexcept {
    std::swap(table_, o.table_);
    return *this;
  }
  ~TableRef() { release(); }
  ItemTable* operator->() const noexcept { return table_; }
  ItemTable& operator*() const noexcept { return *table_; }
  ItemTable* get() const noexcept { return table_; }

 private:
  void retain() noexcept {
    if (table_) table_->references.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept;
  ItemTable* table_ = nullptr;
};

}  // namespace detail

class ContentItem {
 public:
  // Wraps one row; derives nothing until a field is read. Throws std::out_of_range for a row
  // past the list.
  ContentItem(TipoDeItem kind, RowsPtr rows, std::size_t row);
  // Slot `slot` of a table (CatalogIndex's way).
  ContentItem(detail::TableRef table, std::uint32_t slot) noexcept : table_(std::move(table)), slot_(slot) {}

  TipoDeItem kind() const noexcept { return table_->kind; }
  core::CatalogueRows::Row raw() const noexcept { return (*table_->rows)[table_->first + slot_]; }
  const RowsPtr& rows() const noexcept { return table_->rows; }
  std::size_t rowIndex() const noexcept { return table_->first + slot_; }

  // "series_id" for a series, else "stream_id"; empty when missing.
  std::string_view id() const;
  // filme: "movie_" + id; serie: "series_" + id; canal: id.
  std::string_view key() const;
  // filme: "movie_" + id; otherwise id.
  std::string_view progressId() const;
  // "name", else "title"; empty when both are missing.
  std::string_view name() const;
  std::string_view displayName() const;
  // normalizeSearchText of the raw name.
  std::string_view searchName() const;
  // compactName of the search name.
  std::string_view compactSearchName() const;
  const std::optional<std::string>& posterUrl() const;
  const std::optional<std::string>& backdropUrl() const;
  const std::optional<std::string>& categoryId() const;
  std::string_view categoryName() const;
  // cleanCategoryName of the category name, or of "Sem Categoria" when it is empty.
  std::string_view categoryDisplayName() const;
  // 0 to 10.
  std::optional<double> rating() const;
  std::optional<int> year() const;
  std::optional<AddedAt> addedAt() const;
  const std::optional<std::string>& number() const;
  const std::optional<std::string>& epgChannelId() const;
  // "container_extension" as text, "mp4" when missing; an empty value stays empty. Not kept.
  std::string containerExtension() const;

  friend bool operator==(const ContentItem& a, const ContentItem& b) {
    return a.kind() == b.kind() && a.id() == b.id();
  }
  std::size_t hash() const noexcept;

 private:
  detail::DerivedFields& derived() const;
  detail::TableRef table_;
  std::uint32_t slot_ = 0;
};

// True when the item has a poster.
bool hasImage(const ContentItem& item);

// rating(), year() and addedAt() of an item read straight from its row, kept nowhere, so work
// off the main loop can sort by them. Any thread.
std::optional<double> ratingOfRow(const core::CatalogueRows::Row& row);
std::optional<int> yearOfRow(const core::CatalogueRows::Row& row);
std::optional<AddedAt> addedAtOfRow(const core::CatalogueRows::Row& row);

}  // namespace narvo::catalogue

template <>
struct std::hash<narvo::catalogue::ContentItem> {
  std::size_t operator()(const narvo::catalogue::ContentItem& item) const noexcept { return item.hash(); }
};
