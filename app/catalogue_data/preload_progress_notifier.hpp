#pragma once
#include <utility>

#include "app/catalogue_data/preload_progress.hpp"
#include "app/core/async/change_notifier.hpp"

namespace narvo::catalogue_data {

// The holder the loading screen listens to: every publication notifies, equal or not.
class PreloadProgressNotifier : public core::ChangeNotifier {
 public:
  const PreloadProgress& value() const { return value_; }
  void publish(PreloadProgress progress) {
    value_ = std::move(progress);
    notifyListeners();
  }

 private:
  PreloadProgress value_;
};

}  // namespace narvo::catalogue_data
