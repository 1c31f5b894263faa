/*
 * Pins the numeric locale once per process, with concurrent callers blocked until it is done.
 */
#include "plugins/media_engine/media_engine_init.hpp"

#include <clocale>
#include <mutex>

namespace narvo::plugins {

void ensureMediaEngineInitialized() {
  static std::once_flag once;
  std::call_once(once, [] { std::setlocale(LC_NUMERIC, "C"); });
}

}  // namespace narvo::plugins
