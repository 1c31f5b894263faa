#pragma once
// A ChangeNotifier that holds one value. Main thread only, as ChangeNotifier.
#include <utility>

#include "app/core/async/change_notifier.hpp"

namespace narvo::core {

// One value; setting a different value (by ==) notifies.
template <class T>
class ValueNotifier : public ChangeNotifier {
 public:
  explicit ValueNotifier(T initial = T{}) : value_(std::move(initial)) {}
  const T& value() const { return value_; }
  void setValue(T value) {
    if (value == value_) return;
    value_ = std::move(value);
    notifyListeners();
  }

 private:
  T value_;
};

}  // namespace narvo::core
