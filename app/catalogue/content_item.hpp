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
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/catalog_payload_decoder.hpp"
#include "app/catalogue/table_ref.hpp"
#include "app/catalogue/tipo_de_item.hpp"
#include "app/core/catalogue/catalogue_rows.hpp"
#include "app/core/catalogue/field_value.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::catalogue {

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
