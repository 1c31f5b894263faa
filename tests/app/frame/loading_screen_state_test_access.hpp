#pragma once
// What the tests read of LoadingScreenState: test support, outside the product class.
#include "app/frame/loading_screen_state.hpp"

namespace narvo::frame::test {

struct LoadingScreenStateTestAccess {
  static bool concluido(const LoadingScreenState& t) { return t.concluido_; }
  static bool cancelado(const LoadingScreenState& t) { return t.cancelado_; }
};

}  // namespace narvo::frame::test
