#pragma once
#include <atomic>
#include <charconv>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/catalogue_payload.hpp"
#include "app/catalogue/item_segment.hpp"
#include "app/catalogue/tipo_de_item.hpp"

namespace narvo::catalogue {

namespace detail {

// The fields of one item derived on first read (content_item.cpp).
struct DerivedFields;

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
  bool numericIdAt(std::uint32_t slot) const noexcept {
    std::uint32_t i;
    return !segmentOf(slot, i).numericIds.empty();
  }
  // Room for a numeric id's digits.
  struct IdDigits {
    char text[10];
  };
  // A numeric id is printed into room; a text id is a view of the segment's text.
  std::string_view idAt(std::uint32_t slot, IdDigits& room) const noexcept {
    std::uint32_t i;
    const ItemSegment& s = segmentOf(slot, i);
    if (!s.numericIds.empty()) {
      const auto [end, error] = std::to_chars(room.text, room.text + sizeof room.text, s.numericIds[i]);
      return std::string_view(room.text, static_cast<std::size_t>(end - room.text));
    }
    return std::string_view(s.ids).substr(s.idStart[i], s.idStart[i + 1] - s.idStart[i]);
  }
  std::uint32_t categoryAt(std::uint32_t slot) const noexcept {
    std::uint32_t i;
    const ItemSegment& s = segmentOf(slot, i);
    return s.category.empty() ? s.smallCategory[i] : s.category[i];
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

}  // namespace detail

}  // namespace narvo::catalogue
