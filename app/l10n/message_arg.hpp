#pragma once
// One argument of a message member: a text inserted unchanged, or an integer inserted as plain
// decimal digits (no grouping, no locale digits) and used by plural forms as their count.
#include <cstdint>
#include <string_view>

namespace narvo::l10n {

struct MessageArg {
  MessageArg(std::string_view value) : text(value) {}
  MessageArg(const char* value) : text(value) {}
  MessageArg(std::int64_t value) : number(value), isNumber(true) {}
  MessageArg(int value) : number(value), isNumber(true) {}

  std::string_view text;  // borrowed: valid for the call only
  std::int64_t number = 0;
  bool isNumber = false;
};

}  // namespace narvo::l10n
