#pragma once
// How a task fails when nothing will complete it any more.
#include <stdexcept>

namespace narvo::core {

// The failure of a task whose Completer was dropped without completing it.
class AbandonedTask : public std::runtime_error {
 public:
  AbandonedTask() : std::runtime_error("task abandoned: its completer was dropped") {}
};

}  // namespace narvo::core
