#pragma once
// The parts of a list still being decoded, handed from the decoding thread to the main loop
// (catalogue_list_delivery.hpp reads them).
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "app/catalogue/catalogue_payload.hpp"
#include "app/catalogue/list_parts.hpp"
#include "app/core/async/completer.hpp"
#include "app/core/async/task.hpp"

namespace narvo::catalogue::detail {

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

}  // namespace narvo::catalogue::detail
