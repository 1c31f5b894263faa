#pragma once
// debugPrint is the one function through which application code writes diagnostic console
// lines. Its target is replaceable, so the start-up can put the log print filter in front of it.
#include <functional>
#include <optional>
#include <string_view>

namespace narvo::core {

// A message of none prints nothing. wrapWidth, when given, asks for lines of at most that many
// bytes, broken at spaces where possible. Called on the thread that printed; must not throw.
using DebugPrintFunction =
    std::function<void(std::optional<std::string_view> message, std::optional<int> wrapWidth)>;

// Hands the message to the current target. Any thread; never throws.
void debugPrint(std::optional<std::string_view> message,
                std::optional<int> wrapWidth = std::nullopt) noexcept;

// The current target; at start defaultDebugPrint.
DebugPrintFunction debugPrintTarget();
// Replaces the target; an empty function restores defaultDebugPrint. Any thread.
void setDebugPrintTarget(DebugPrintFunction target);

// Writes the message and a newline to stderr, each wrapped line in one write.
void defaultDebugPrint(std::optional<std::string_view> message, std::optional<int> wrapWidth);

}  // namespace narvo::core
