/*
 * Keeps one value of type T and notifies after each setValue, even when the new value equals the
 * old.
 */
#pragma once
#include <utility>

#include "app/core/async/change_notifier.hpp"

namespace narvo::catalogue_data {

// A holder whose every change notifies.
template <class T>
class ValorObservado : public core::ChangeNotifier {
 public:
  explicit ValorObservado(T initial = T{}) : value_(std::move(initial)) {}
  const T& value() const { return value_; }
  void setValue(T value) {
    // Stored before notifying, so listeners read the new one.
    value_ = std::move(value);
    notifyListeners();
  }

 private:
  T value_;
};

}  // namespace narvo::catalogue_data
