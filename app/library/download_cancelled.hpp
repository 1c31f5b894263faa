#pragma once
#include "app/core/async/cancellation.hpp"

namespace narvo::library {

// A job was cancelled; never reported as a failure.
class DownloadCancelled : public core::OperationCancelled {
 public:
  DownloadCancelled() : core::OperationCancelled("cancelada") {}
};

}  // namespace narvo::library
