#include "app/catalogue/catalogue_list_delivery.hpp"

#include <malloc.h>

#include <algorithm>
#include <deque>

#include "app/core/async/main_thread.hpp"
#include "app/core/async/worker_pool.hpp"
#include "app/core/catalogue/catalogue_rows_builder.hpp"

namespace narvo::catalogue::detail {

using core::CatalogueRows;
using core::CatalogueRowsBuilder;

namespace {

RowsPtr share(CatalogueRows rows) { return std::make_shared<const CatalogueRows>(std::move(rows)); }

// Chunks built at once while the earlier ones are handed over.
constexpr std::size_t kChunksInFlight = 4;

// Resumes on a main-loop turn that starts after everything already posted.
core::Task<void> nextLoopTurn() {
  core::Completer<void> done;
  core::Task<void> task = done.task();
  core::postToMainLoop([done = std::move(done)]() mutable { done.complete(); });
  return task;
}

// Rows [begin, end) of parts that came named: the chunk reads them where they are.
RowsPtr viewOf(const ListParts& list, std::size_t begin, std::size_t end) {
  std::vector<RowsPtr> pieces;
  std::size_t partBegin = 0;
  for (std::size_t p = 0; p < list.parts.size() && partBegin < end; partBegin = list.ends[p++]) {
    if (list.ends[p] <= begin || !list.parts[p]) continue;
    pieces.push_back(share(CatalogueRows::rowsOf(list.parts[p], std::max(begin, partBegin) - partBegin,
                                                 std::min(end, list.ends[p]) - partBegin)));
  }
  if (pieces.size() == 1) return pieces.front();
  return share(CatalogueRows::joined(pieces));
}

// Rows [begin, end) of the parts through the row builder, 500 at a time (never across a part),
// joined into one chunk; without a row builder (the parts came named), a view of them. Worker.
RowsPtr buildSlicesOf(const RowBuilder& rowBuilder, const ListParts& list, std::size_t begin, std::size_t end,
                      const std::shared_ptr<const CategoryMap>& map) {
  if (!rowBuilder) return viewOf(list, begin, end);
  std::optional<CatalogueRowsBuilder> out;
  std::size_t partBegin = 0;
  for (std::size_t p = 0; p < list.parts.size() && partBegin < end; partBegin = list.ends[p++]) {
    const std::size_t partEnd = list.ends[p];
    if (partEnd <= begin || !list.parts[p]) continue;
    for (std::size_t start = std::max(begin, partBegin); start < std::min(end, partEnd); start += kSliceRows) {
      const std::size_t stop = std::min({start + kSliceRows, end, partEnd});
      RowBuilderInput input{list.parts[p], start - partBegin, stop - partBegin, std::nullopt, map};
      CatalogueRows slice = rowBuilder(input);
      if (!out) {
        out.emplace(std::move(slice));  // the first slice becomes the chunk: no copy
        continue;
      }
      for (std::size_t i = 0; i < slice.size(); ++i) out->appendRow(slice[i]);
    }
  }
  return share(out ? std::move(*out).finish() : CatalogueRows());
}

RowsPtr buildSlices(const RowBuilder& rowBuilder, ListParts& list, std::size_t begin, std::size_t end,
                    const std::shared_ptr<const CategoryMap>& map) {
  RowsPtr chunk = buildSlicesOf(rowBuilder, list, begin, end, map);
  // The parts whose last rows these were die here, on the worker; their pages go back to the
  // system at once (freed memory would otherwise stay with this thread's allocator arena, out
  // of reach of the others that build the next chunks).
  bool dropped = false;
  for (std::size_t p = 0; p < list.parts.size(); ++p) {
    if (list.parts[p] && list.ends[p] <= end && list.parts[p].use_count() == 1) {
      list.parts[p].reset();
      dropped = true;
    }
  }
  if (dropped) ::malloc_trim(0);
  return chunk;
}

// The parts a chunk [begin, end) reads: moved out of the list when the chunk uses their last
// rows, so that the worker building it drops them (a big free never runs on the main loop).
ListParts takeParts(ListParts& list, std::size_t begin, std::size_t end) {
  ListParts used;
  used.parts.resize(list.parts.size());
  used.ends = list.ends;
  std::size_t partBegin = 0;
  for (std::size_t p = 0; p < list.parts.size(); partBegin = list.ends[p++]) {
    if (list.ends[p] <= begin || partBegin >= end) continue;
    used.parts[p] = list.ends[p] <= end ? std::move(list.parts[p]) : list.parts[p];
  }
  return used;
}

}  // namespace

core::Task<RowsPtr> buildChunk(RowBuilder rowBuilder, ListParts parts, std::size_t begin, std::size_t end,
                               std::shared_ptr<const CategoryMap> map) {
  co_return co_await core::runInBackground(buildSlices, std::move(rowBuilder), std::move(parts), begin, end,
                                           std::move(map));
}

core::Task<void> deliverChunks(ListParts list, std::shared_ptr<const CategoryMap> map, RowBuilder rowBuilder,
                               ChunkCallback onChunk, FailureCallback onFailure, std::size_t start) {
  try {
    // After the caller has taken the first rows.
    co_await nextLoopTurn();
    // A few chunks are built at once on the workers and handed over in order.
    const std::size_t total = list.size();
    std::deque<std::pair<core::Task<RowsPtr>, std::size_t>> building;
    std::size_t next = start;
    for (;;) {
      while (next < total && building.size() < kChunksInFlight) {
        std::size_t end = std::min(next + kChunkRows, total);
        building.emplace_back(buildChunk(rowBuilder, takeParts(list, next, end), next, end, map), end);
        next = end;
      }
      if (building.empty()) break;
      auto [task, end] = std::move(building.front());
      building.pop_front();
      RowsPtr chunk = co_await std::move(task);
      onChunk(std::move(chunk), end >= total);
    }
  } catch (...) {
    if (onFailure) onFailure(std::current_exception());
  }
}

// The first 1000 rows now and the rest through the chunk callback, or every row at once. Each
// chunk is built from the decoded parts it covers, and a part goes once its last row is built.
core::Task<CatalogParseResult> deliverList(ListParts list, CategoryMap map, ChunkCallback onChunk, RowBuilder rowBuilder,
                                           FailureCallback onFailure) {
  auto shared = std::make_shared<const CategoryMap>(std::move(map));
  const std::size_t total = list.size();
  if (total > kFirstRows) {
    RowsPtr first = co_await buildChunk(rowBuilder, takeParts(list, 0, kFirstRows), 0, kFirstRows, shared);
    core::detach(deliverChunks(std::move(list), std::move(shared), std::move(rowBuilder), std::move(onChunk),
                               std::move(onFailure), kFirstRows),
                 "parseCatalogResponse");
    co_return CatalogParseResult{std::move(first), false};
  }
  RowsPtr rows = co_await buildChunk(std::move(rowBuilder), std::move(list), 0, total, shared);
  co_return CatalogParseResult{std::move(rows), true};
}

namespace {

// The rows from `start` on, chunk by chunk as they arrive. A chunk that ends at the last row
// arrived so far is held until it is known whether more follow, so the last one is marked.
core::Task<void> deliverStreamedChunks(std::shared_ptr<ListFeed> feed, ListParts list, bool ended,
                                       std::shared_ptr<const CategoryMap> map, RowBuilder rowBuilder,
                                       ChunkCallback onChunk, FailureCallback onFailure, std::size_t start) {
  try {
    co_await nextLoopTurn();  // after the caller has taken the first rows
    std::deque<std::pair<core::Task<RowsPtr>, std::size_t>> building;
    std::size_t next = start;
    std::exception_ptr error;
    for (;;) {
      while (building.size() < kChunksInFlight &&
             (list.size() - next >= kChunkRows || (ended && next < list.size()))) {
        const std::size_t end = std::min(next + kChunkRows, list.size());
        building.emplace_back(buildChunk(rowBuilder, takeParts(list, next, end), next, end, map), end);
        next = end;
      }
      if (error) std::rethrow_exception(error);
      if (building.empty() && ended) break;
      if (building.empty() || (!ended && building.front().second == list.size())) {
        ended = co_await feed->take(list, error);
        continue;
      }
      auto [task, end] = std::move(building.front());
      building.pop_front();
      RowsPtr chunk = co_await std::move(task);
      onChunk(std::move(chunk), ended && end >= list.size());
    }
  } catch (...) {
    if (onFailure) onFailure(std::current_exception());
  }
}

}  // namespace

core::Task<CatalogParseResult> deliverStreamedList(std::shared_ptr<ListFeed> feed, CategoryMap map,
                                                   ChunkCallback onChunk, RowBuilder rowBuilder,
                                                   FailureCallback onFailure) {
  ListParts list;
  std::exception_ptr error;
  bool ended = false;
  while (!ended && list.size() <= kFirstRows) ended = co_await feed->take(list, error);
  if (error && list.size() == 0) std::rethrow_exception(error);
  if (ended && !error) co_return co_await deliverList(std::move(list), std::move(map), std::move(onChunk),
                                                      std::move(rowBuilder), std::move(onFailure));
  auto shared = std::make_shared<const CategoryMap>(std::move(map));
  // Built here: the workers' queue holds the windows still to decode, and a thousand rows take a
  // millisecond or so. The parts stay with the list until the chunks that end them are built.
  RowsPtr first = buildSlicesOf(rowBuilder, list, 0, std::min(kFirstRows, list.size()), shared);
  core::detach(deliverStreamedChunks(std::move(feed), std::move(list), ended, std::move(shared), std::move(rowBuilder),
                                     std::move(onChunk), std::move(onFailure), kFirstRows),
               "parseCatalogResponse");
  co_return CatalogParseResult{std::move(first), false};
}

}  // namespace narvo::catalogue::detail
