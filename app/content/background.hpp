#pragma once
// Where this area's blocking file work runs: the worker pool (one place to move it should the
// pools split into CPU and I/O).
#include <utility>

#include "app/core/async/worker_pool.hpp"

namespace narvo::content {

template <class F, class... Args>
auto runBlockingIo(F fn, Args... args) {
  return core::runInBackground(std::move(fn), std::move(args)...);
}

}  // namespace narvo::content
