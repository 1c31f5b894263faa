#pragma once
#include <optional>

#include "app/core/async/clock.hpp"

namespace narvo::ui_kit {

// What the dialog reads of the parental-control provider: whether PIN entry is locked now and
// until when. The provider implements it; the dialog only reads it. Main thread.
class PinLockout {
 public:
  virtual ~PinLockout() = default;
  // True while lockoutUntil() is set and lies in the future.
  virtual bool bloqueadoAgora() const = 0;
  virtual std::optional<core::WallTime> lockoutUntil() const = 0;
};

}  // namespace narvo::ui_kit
