/*
 * Stores rows in flat buffers and reads them through views, with field names replaced by ids from
 * one locked, process-wide table. A list either holds its rows itself or refers to stretches of
 * lists that do; joined() and rowsOf() build the second kind through addPart(), and partRow() maps
 * a row number to the list that holds it. Parts are never joined lists themselves, which lets the
 * lookups go down one level and stop. Conversion from maps and the flattening of joined lists go
 * through CatalogueRowsBuilder.
 */
#include "app/core/catalogue/catalogue_rows.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "app/core/catalogue/catalogue_rows_builder.hpp"
#include "app/core/catalogue/field_value.hpp"
#include "app/core/catalogue/json_encoding.hpp"
#include "app/core/errors/format_error.hpp"

namespace narvo::core {

namespace {

// Keeps ids at 1,048,575 or below, inside the 24 bits that kKeyMask takes from a packed field's
// head.
constexpr std::size_t kMaxKeys = 1u << 20;

struct KeyTable {
  std::mutex mutex;
  std::deque<std::string> names;  // a deque never moves its elements
  // The views point into names, so entries must be made from the stored string, not from the
  // caller's text, and no name may be removed or changed.
  std::unordered_map<std::string_view, RowKey> ids;
};

KeyTable& keyTable() {
  static KeyTable* table = new KeyTable();  // used by workers until exit
  return *table;
}

}  // namespace

RowKey internRowKey(std::string_view name) {
  KeyTable& t = keyTable();
  std::lock_guard lock(t.mutex);
  if (auto it = t.ids.find(name); it != t.ids.end()) return it->second;
  if (t.names.size() >= kMaxKeys) throw FormatError("too many distinct field names in catalogue rows");
  const std::string& stored = t.names.emplace_back(name);
  auto id = static_cast<RowKey>(t.names.size() - 1);
  t.ids.emplace(std::string_view(stored), id);
  return id;
}

std::optional<RowKey> findRowKey(std::string_view name) {
  KeyTable& t = keyTable();
  std::lock_guard lock(t.mutex);
  if (auto it = t.ids.find(name); it != t.ids.end()) return it->second;
  return std::nullopt;
}

std::string_view rowKeyName(RowKey key) {
  KeyTable& t = keyTable();
  std::lock_guard lock(t.mutex);
  if (key >= t.names.size()) throw std::out_of_range("unknown row key");
  return t.names[key];
}

// ---- CatalogueRows ----

FieldValue CatalogueRows::Row::get(RowKey key) const noexcept {
  // Scans from the row's end so that the last duplicate is found first. list_ is the list that
  // holds the row itself, never a joined one, so its own buffers can be read directly.
  const detail::PackedField* fields = list_->fields_.data();
  for (std::size_t i = end_; i > begin_; --i) {
    if ((fields[i - 1].head & kKeyMask) == key) return FieldValue::fromPacked(fields[i - 1], list_->text_.data());
  }
  return {};
}

FieldValue CatalogueRows::Row::get(std::string_view name) const {
  auto key = findRowKey(name);
  return key ? get(*key) : FieldValue();
}

engine::EncodableValue CatalogueRows::Row::toEncodable() const {
  engine::EncodableMap map;
  for (std::size_t i = 0; i < fieldCount(); ++i) {
    map.insert_or_assign(std::string(rowKeyName(keyAt(i))), valueAt(i).toEncodable());
  }
  return engine::EncodableValue(std::move(map));
}

CatalogueRows::Row CatalogueRows::at(std::size_t i) const {
  if (i >= size()) throw std::out_of_range("catalogue row index out of range");
  return (*this)[i];
}

CatalogueRows::Row CatalogueRows::partRow(std::size_t i) const noexcept {
  // Finds the first part whose end lies beyond i. With partEnds_ {3, 8} and partFirst_ {0, 10},
  // row 4 falls in part 1 and reads that part's row 10 + 4 - 3 = 11. The caller must ensure i <
  // size(), or p runs past the last part.
  auto at = std::upper_bound(partEnds_.begin(), partEnds_.end(), i);
  const std::size_t p = static_cast<std::size_t>(at - partEnds_.begin());
  return (*parts_[p])[partFirst_[p] + i - (p == 0 ? 0 : partEnds_[p - 1])];
}

std::size_t CatalogueRows::memoryBytes() const noexcept {
  std::size_t bytes = text_.capacity() + fields_.capacity() * sizeof(detail::PackedField) +
                      rowEnds_.capacity() * sizeof(std::uint32_t);
  // A part counts with its whole buffers even when only a stretch of it is read, so sums over
  // lists that share parts count the same memory more than once.
  for (const auto& part : parts_) bytes += part->memoryBytes();
  return bytes;
}

std::size_t CatalogueRows::fieldCount() const noexcept {
  std::size_t count = fields_.size();
  for (std::size_t p = 0; p < parts_.size(); ++p) {
    const std::size_t first = partFirst_[p], last = first + partEnds_[p] - (p == 0 ? 0 : partEnds_[p - 1]);
    // Row ends are running field totals, so the fields of rows [first, last) are one subtraction:
    // with ends {2, 5, 9}, rows 1 and 2 have 9 - 2 = 7. ends[last - 1] is valid because addPart()
    // refuses empty stretches.
    const std::uint32_t* ends = parts_[p]->rowEnds_.data();
    count += ends[last - 1] - (first == 0 ? 0 : ends[first - 1]);
  }
  return count;
}

void CatalogueRows::addPart(const std::shared_ptr<const CatalogueRows>& part, std::size_t first, std::size_t count) {
  if (!part || count == 0) return;
  // Two stretches of one part that meet are read as one.
  if (!parts_.empty() && parts_.back() == part &&
      partFirst_.back() + partEnds_.back() - (parts_.size() == 1 ? 0 : partEnds_[parts_.size() - 2]) == first) {
    // Only the end moves: rows 0 to 3 of a list followed by its rows 4 to 9 stay one part, with
    // first 0 and end 10.
    partEnds_.back() += count;
    return;
  }
  parts_.push_back(part);
  partFirst_.push_back(first);
  partEnds_.push_back((partEnds_.empty() ? 0 : partEnds_.back()) + count);
}

CatalogueRows CatalogueRows::joined(const std::vector<std::shared_ptr<const CatalogueRows>>& lists) {
  CatalogueRows out;
  std::size_t count = 0;
  for (const auto& list : lists) count += list && list->partCount() ? list->partCount() : 1;
  out.parts_.reserve(count);
  out.partEnds_.reserve(count);
  out.partFirst_.reserve(count);
  for (const auto& list : lists) {
    if (!list) continue;
    if (!list->partCount()) {
      out.addPart(list, 0, list->size());
      continue;
    }
    // Passes on the inner parts rather than the joined list itself. Adding the list whole would
    // nest parts, and fieldCount() and clone() would then read its empty buffers.
    for (std::size_t p = 0; p < list->parts_.size(); ++p)
      out.addPart(list->parts_[p], list->partFirst_[p], list->partEnds_[p] - (p == 0 ? 0 : list->partEnds_[p - 1]));
  }
  return out;
}

CatalogueRows CatalogueRows::rowsOf(const std::shared_ptr<const CatalogueRows>& list, std::size_t begin,
                                    std::size_t end) {
  CatalogueRows out;
  if (!list) return out;
  end = std::min(end, list->size());
  if (begin >= end) return out;
  if (!list->partCount()) {
    out.addPart(list, begin, end - begin);
    return out;
  }
  std::size_t partBegin = 0;
  // The step moves partBegin to the end of the part just seen before p advances, also after
  // continue. For rows [2, 5) of a list with partEnds_ {3, 8}, part 0 gives its stretch's row 2
  // and part 1 its rows 0 and 1.
  for (std::size_t p = 0; p < list->parts_.size() && partBegin < end; partBegin = list->partEnds_[p++]) {
    const std::size_t partEnd = list->partEnds_[p];
    if (partEnd <= begin) continue;
    const std::size_t from = std::max(begin, partBegin), to = std::min(end, partEnd);
    out.addPart(list->parts_[p], list->partFirst_[p] + from - partBegin, to - from);
  }
  return out;
}

engine::EncodableList CatalogueRows::toEncodable() const {
  engine::EncodableList out;
  out.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) out.push_back((*this)[i].toEncodable());
  return out;
}

CatalogueRows CatalogueRows::fromEncodable(const engine::EncodableList& rows) {
  CatalogueRowsBuilder builder;
  for (const auto& item : rows) {
    if (!item.is<engine::EncodableMap>()) throw FormatError("catalogue row is not a map");
    builder.beginRow();
    for (const auto& [name, value] : item.asMap()) {
      RowKey key = internRowKey(name);
      if (value.isNull()) builder.addNull(key);
      else if (value.is<bool>()) builder.addBool(key, value.asBool());
      else if (value.is<std::int64_t>()) builder.addInt(key, value.asInt());
      else if (value.is<double>()) builder.addDouble(key, std::get<double>(value));
      else if (value.is<std::string>()) builder.addText(key, value.asString());
      else builder.addJson(key, encodeJson(value));
    }
    builder.endRow();
  }
  return std::move(builder).finish();
}

CatalogueRows CatalogueRows::clone() const {
  if (!parts_.empty()) {
    CatalogueRowsBuilder builder;
    // Sums whole parts, so the reservation can exceed what is needed when only stretches of them
    // are read.
    std::size_t text = 0, fields = 0;
    for (const auto& part : parts_) {
      text += part->text_.size();
      fields += part->fields_.size();
    }
    builder.reserveText(text);
    builder.reserveFields(fields);
    builder.reserveRows(size());
    for (std::size_t i = 0; i < size(); ++i) builder.appendRow((*this)[i]);
    return std::move(builder).finish();
  }
  // The buffers can be copied byte for byte because row ends are plain counts and a field's text
  // is looked up from the text start handed to fromPacked(). The size checks matter because memcpy
  // must not be given a null pointer, even for zero bytes.
  CatalogueRows copy;
  copy.text_.reserve(text_.size());
  if (text_.size()) std::memcpy(copy.text_.prepare(text_.size()), text_.data(), text_.size());
  copy.text_.grow(text_.size());
  copy.fields_.reserve(fields_.size());
  if (fields_.size())
    std::memcpy(copy.fields_.prepare(fields_.size()), fields_.data(), fields_.size() * sizeof(detail::PackedField));
  copy.fields_.grow(fields_.size());
  copy.rowEnds_.reserve(rowEnds_.size());
  if (rowEnds_.size())
    std::memcpy(copy.rowEnds_.prepare(rowEnds_.size()), rowEnds_.data(), rowEnds_.size() * sizeof(std::uint32_t));
  copy.rowEnds_.grow(rowEnds_.size());
  return copy;
}

}  // namespace narvo::core
