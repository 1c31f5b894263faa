#pragma once
// Where this area's blocking file work runs: the core's I/O pool.
#include "app/core/async/worker_pool.hpp"

namespace narvo::sources {

using core::runBlockingIo;

}  // namespace narvo::sources
