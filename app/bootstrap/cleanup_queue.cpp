#include "app/bootstrap/cleanup_queue.hpp"

#include <utility>

namespace narvo::bootstrap {

using core::Task;

namespace {

Task<void> filaVazia() { co_return; }

Task<void> depoisDe(Task<void> anterior, std::function<Task<void>()> limpeza) {
  try {
    co_await anterior;
  } catch (...) {
    // The runner logs its own failures; the next wipe runs anyway.
  }
  Task<void> esta = limpeza();
  co_await esta;
}

}  // namespace

CleanupQueue::CleanupQueue() : ultima_(filaVazia()) {}

Task<void> CleanupQueue::enfileirar(std::function<Task<void>()> limpeza) {
  ultima_ = depoisDe(ultima_, std::move(limpeza));
  return ultima_;
}

}  // namespace narvo::bootstrap
