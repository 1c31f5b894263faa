#pragma once
// What a page navigator tells those who follow its stack. `argumentos` are the route's, as they
// were given when it was pushed (empty for routes pushed without any).
#include <any>

namespace narvo::ui_kit {

class RouteObserver {
 public:
  virtual ~RouteObserver() = default;
  virtual void routePushed(const std::any& argumentos) = 0;
  virtual void routePopped(const std::any& argumentos) = 0;
  // Taken out of the stack without a pop.
  virtual void routeRemoved(const std::any& argumentos) = 0;
};

}  // namespace narvo::ui_kit
