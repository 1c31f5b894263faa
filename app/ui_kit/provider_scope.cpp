/*
 * Holds the parentless root scope, built on the first call.
 */
#include "app/ui_kit/provider_scope.hpp"

namespace narvo::ui_kit {

ProviderScope& ProviderScope::root() {
  static ProviderScope escopo;
  return escopo;
}

}  // namespace narvo::ui_kit
