/*
 * Filters an e-mail field's text and carries the selection over to the shortened text.
 */
#include "app/account/email_input_formatter.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <vector>

#include "app/account/code_points.hpp"
#include "app/core/platform/utf8.hpp"

namespace narvo::account {

EmailFieldValue EmailInputFormatter::format(EmailFieldValue edited) {
  std::vector<UChar32> chars = codePoints(edited.text);
  std::string text;
  text.reserve(edited.text.size());
  // kept[i]: how many characters before position i survive.
  std::vector<int> kept(chars.size() + 1, 0);
  // For " Ab" kept becomes 0, 0, 1, 2, so a caret at offset 2 (after the A) lands on 1.
  for (std::size_t i = 0; i < chars.size(); ++i) {
    kept[i + 1] = kept[i];
    if (u_isUWhiteSpace(chars[i])) continue;
    core::appendUtf8(text, static_cast<char32_t>(u_tolower(chars[i])));
    ++kept[i + 1];
  }
  if (text == edited.text) return edited;
  auto move = [&](int offset) {
    if (offset < 0) return offset;
    // An offset beyond the text counts as its end, which keeps the index inside kept.
    return kept[std::min<std::size_t>(static_cast<std::size_t>(offset), chars.size())];
  };
  // The composing fields are left out here, so they take their default of -1.
  return EmailFieldValue{.text = std::move(text),
                         .selectionBase = move(edited.selectionBase),
                         .selectionExtent = move(edited.selectionExtent)};
}

}  // namespace narvo::account
