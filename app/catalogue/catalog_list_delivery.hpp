#pragma once
// How a decoded list reaches its reader: the first 1000 rows as the result, the rest chunk by
// chunk through the chunk callback, each chunk built by the row builder on the CPU workers from
// the decoded parts it covers; a part goes once its last row is built. The list may be whole
// (deliverList) or still being decoded (deliverStreamedList: its parts arrive through a ListFeed
// as the decoder finishes them). Main loop, but for ListFeed::push.
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "app/catalogue/catalog_payload_decoder.hpp"
#include "app/core/async/completer.hpp"
#include "app/core/async/task.hpp"

namespace narvo::catalogue::detail {

// A decoded list in consecutive parts (a big body is decoded a few megabytes at a time), so that
// each part can go as soon as its rows have been built into chunks.
struct ListParts {
  std::vector<RowsPtr> parts;
  std::vector<std::size_t> ends;  // rows up to the end of each part

  explicit ListParts(std::vector<RowsPtr> list = {}) : parts(std::move(list)) {
    std::size_t total = 0;
    for (const auto& part : parts) ends.push_back(total += part->size());
  }
  std::size_t size() const { return ends.empty() ? 0 : ends.back(); }
  void append(RowsPtr part) {
    ends.push_back(size() + part->size());
    parts.push_back(std::move(part));
  }
};


// The parts of a list being decoded, from the decoding thread to the main loop.
class ListFeed {
 public:
  // Any thread, in the list's order; the main loop is woken.
  static void push(const std::shared_ptr<ListFeed>& feed, RowsPtr part);
  // Any thread, once, after the last part: error when the decoding failed.
  static void finish(const std::shared_ptr<ListFeed>& feed, std::exception_ptr error = nullptr);

  // Main loop: waits until a part has arrived or the decoding has ended; moves what arrived into
  // list and tells whether the decoding has ended (error then holds its failure).
  core::Task<bool> take(ListParts& list, std::exception_ptr& error);

 private:
  void wake();
  std::mutex mutex_;
  std::vector<RowsPtr> arrived_;
  bool ended_ = false;
  std::exception_ptr error_;
  std::optional<core::Completer<void>> waiting_;  // main loop only
};

// The first 1000 rows of a whole list now (complete false) and the rest through onChunk, or
// every row at once.
core::Task<CatalogParseResult> deliverList(ListParts list, CategoryMap map, ChunkCallback onChunk, RowBuilder rowBuilder,
                                           FailureCallback onFailure);
// The same for a list still being decoded: the first rows as soon as more than 1000 have arrived
// (or the list has ended), the chunks as their rows arrive, the last one marked once the feed has
// ended. A decoding failure before any part arrived fails the result; after it, onFailure.
core::Task<CatalogParseResult> deliverStreamedList(std::shared_ptr<ListFeed> feed, CategoryMap map,
                                                   ChunkCallback onChunk, RowBuilder rowBuilder,
                                                   FailureCallback onFailure);
core::Task<void> deliverChunks(ListParts list, std::shared_ptr<const CategoryMap> map, RowBuilder rowBuilder,
                               ChunkCallback onChunk, FailureCallback onFailure, std::size_t start);
core::Task<RowsPtr> buildChunk(RowBuilder rowBuilder, ListParts parts, std::size_t begin, std::size_t end,
                               std::shared_ptr<const CategoryMap> map);

}  // namespace narvo::catalogue::detail
