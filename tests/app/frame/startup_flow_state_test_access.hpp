#pragma once
// What the tests read of StartupFlowState: test support, outside the product class.
#include "app/frame/startup_flow_state.hpp"

namespace narvo::frame::test {

struct StartupFlowStateTestAccess {
  static bool vencidaAvisada(const StartupFlowState& t) { return t.vencidaAvisada_; }
};

}  // namespace narvo::frame::test
