/*
 * Routes diagnostic lines to a replaceable target and supplies the default one, which writes to
 * stderr. debugPrint copies the target's shared pointer under the mutex and calls it unlocked, so
 * a target may print or replace itself without deadlock, and a replaced one lives until its
 * running calls end.
 */
#include "app/core/log/debug_print.hpp"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace narvo::core {

namespace {

struct Target {
  std::mutex mutex;
  std::shared_ptr<const DebugPrintFunction> function =
      std::make_shared<const DebugPrintFunction>(defaultDebugPrint);
};

Target& target() {
  static Target instance;
  return instance;
}

std::shared_ptr<const DebugPrintFunction> currentTarget() {
  auto& t = target();
  std::lock_guard lock(t.mutex);
  return t.function;
}

void writeLine(std::string_view line) {
  std::string out(line);
  out += '\n';
  std::fwrite(out.data(), 1, out.size(), stderr);
}

}  // namespace

void defaultDebugPrint(std::optional<std::string_view> message, std::optional<int> wrapWidth) {
  if (!message) return;
  std::string_view rest = *message;
  // Without a positive width the message goes out whole, embedded newlines included.
  if (!wrapWidth || *wrapWidth <= 0) {
    writeLine(rest);
    return;
  }
  const auto width = static_cast<std::size_t>(*wrapWidth);
  while (true) {
    auto newline = rest.find('\n');
    std::string_view line = rest.substr(0, newline);
    while (line.size() > width) {
      // A space at index width still counts, so width 5 splits "hello world" into "hello" and
      // "world". With no space, or only one at index 0, the cut falls at width: "abcdefgh" at
      // width 4 gives "abcd" and "efgh".
      auto cut = line.rfind(' ', width);
      if (cut == std::string_view::npos || cut == 0) cut = width;
      writeLine(line.substr(0, cut));
      line.remove_prefix(cut);
      while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    }
    writeLine(line);
    // Tested after writing, so in wrapped mode "a\n" prints "a" and then an empty line.
    if (newline == std::string_view::npos) break;
    rest.remove_prefix(newline + 1);
  }
}

void debugPrint(std::optional<std::string_view> message, std::optional<int> wrapWidth) noexcept {
  try {
    auto function = currentTarget();
    (*function)(message, wrapWidth);
  } catch (...) {
    // A failing console must not take the caller down with it.
  }
}

DebugPrintFunction debugPrintTarget() { return *currentTarget(); }

void setDebugPrintTarget(DebugPrintFunction function) {
  auto next = std::make_shared<const DebugPrintFunction>(
      function ? std::move(function) : DebugPrintFunction(defaultDebugPrint));
  auto& t = target();
  std::lock_guard lock(t.mutex);
  t.function = std::move(next);
}

}  // namespace narvo::core
