#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/encodable_value.hpp"

namespace narvo::sources {

// Stream id to address, compact: addresses in playlist order, each stored as the length of the
// prefix it shares with the one before and the rest (a full address every 16), and an index
// sorted by id. Lists of one server share long prefixes, so this holds a fraction of the text.
class StreamUrlTable {
  struct Entry {
    std::uint32_t id;
    std::uint32_t index;  // in playlist order
  };

 public:
  StreamUrlTable() = default;
  std::optional<std::string> find(std::int64_t id) const;
  std::size_t size() const noexcept { return index_.size(); }
  bool empty() const noexcept { return index_.empty(); }
  // Calls fn(id, url) for every address, in playlist order.
  template <class F>
  void forEach(F&& fn) const {
    std::string url;
    std::size_t at = 0;
    for (std::size_t i = 0; i < ids_.size(); ++i) {
      at = decodeNext(at, i, url);
      fn(static_cast<std::int64_t>(ids_[i]), std::string_view(url));
    }
  }
  // Bytes held.
  std::size_t memoryBytes() const noexcept;
  // {"<id>": url, ...}, the stored form.
  engine::EncodableMap toEncodable() const;
  // From the stored form: keys that are no id are dropped, values turned into text.
  static StreamUrlTable fromEncodable(const engine::EncodableMap& map);

  class Builder {
   public:
    void reserve(std::size_t entries, std::size_t textBytes);
    // Ids must be distinct (they are: ids are claimed, stored keys are distinct).
    void add(std::int64_t id, std::string_view url);
    StreamUrlTable finish() &&;

   private:
    std::vector<std::uint32_t> ids_;
    std::vector<std::uint32_t> blocks_;
    std::string text_;
    std::string previous_;
  };

 private:
  // Decodes entry i (whose record starts at `at`) onto url, which holds entry i - 1 unless i
  // starts a block; returns where entry i + 1 starts.
  std::size_t decodeNext(std::size_t at, std::size_t i, std::string& url) const;
  static void sortById(std::vector<Entry>& entries);

  std::vector<std::uint32_t> ids_;     // in playlist order
  std::vector<std::uint32_t> blocks_;  // where every 16th entry starts in text_
  std::vector<Entry> index_;           // sorted by id
  std::string text_;
};

}  // namespace narvo::sources
