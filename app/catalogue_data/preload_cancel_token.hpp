#pragma once

namespace narvo::catalogue_data {

// One run's cancelled flag; cancelling twice does nothing more.
class PreloadCancelToken {
 public:
  void cancel() { cancelled_ = true; }
  bool isCancelled() const { return cancelled_; }

 private:
  bool cancelled_ = false;
};

}  // namespace narvo::catalogue_data
