#pragma once
// How a decoded list reaches its reader: the first 1000 rows as the result, the rest chunk by
// chunk through the chunk callback, each chunk built by the row builder on the CPU workers from
// the decoded parts it covers; a part goes once its last row is built. Without a row builder the
// parts came named from the decoder, and each chunk shares the rows of the parts it covers. The list may be whole
// (deliverList) or still being decoded (deliverStreamedList: its parts arrive through a ListFeed
// as the decoder finishes them). Main loop, but for ListFeed::push.
#include <cstddef>
#include <memory>

#include "app/catalogue/catalog_payload_decoder.hpp"
#include "app/catalogue/list_feed.hpp"
#include "app/catalogue/list_parts.hpp"
#include "app/core/async/task.hpp"

namespace narvo::catalogue::detail {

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
