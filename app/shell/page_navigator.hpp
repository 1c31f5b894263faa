#pragma once
// The content navigator as the navigation state drives it: the kit's DesktopNavigator in the
// program, a fake in tests. Main thread only.
#include <any>

#include "app/core/async/task.hpp"
#include "app/shell/pagina_desktop.hpp"

namespace narvo::shell {

// Route arguments are opaque: a page route carries its PaginaPtr, the section root carries
// nothing.
class PageNavigator {
 public:
  virtual ~PageNavigator() = default;
  // Pushes the page's route; completes with the value the page closed with (empty: none).
  virtual core::Task<std::any> pushPage(PaginaPtr page) = 0;
  // Pops the top route without a value, unless it is the first.
  virtual void pop() = 0;
  // Pops routes until the first one is on top.
  virtual void popToFirst() = 0;
};

}  // namespace narvo::shell
