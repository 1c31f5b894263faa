#pragma once
// The e-mail field's edit filter. Pure; any thread.
#include <string>

namespace narvo::account {

// A text field's value. Offsets count characters (code points), as the field reports them; -1
// stands for an absent selection end or composing range.
struct EmailFieldValue {
  std::string text;
  int selectionBase = -1;
  int selectionExtent = -1;
  int composingStart = -1;
  int composingEnd = -1;

  friend bool operator==(const EmailFieldValue&, const EmailFieldValue&) = default;
};

// Every edit of an e-mail field comes out without white space (Unicode's) and in lower case.
// When that changes the text, each selection end moves to the number of kept characters before
// it (the caret stays on the same character) and the composing range is cleared; otherwise the
// value comes back as it is.
struct EmailInputFormatter {
  static EmailFieldValue format(EmailFieldValue edited);
};

}  // namespace narvo::account
