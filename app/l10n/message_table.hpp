#pragma once
// The compiled form of the message files (written by narvo_l10n_gen into message_tables.cpp)
// and the renderer that turns one message and its arguments into text. Internal to the catalogue.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "app/l10n/message_arg.hpp"

namespace narvo::l10n::detail {

enum class NodeKind : std::uint8_t { literal, argument, plural, select };

struct Branch;

struct Node {
  NodeKind kind;
  std::uint8_t arg;        // argument, plural and select: index in the member's parameters
  const char* text;        // literal
  const Branch* branches;  // plural (keyed by CLDR category) and select (keyed by value)
  std::uint8_t branchCount;
};

struct Branch {
  const char* key;
  const Node* nodes;
  std::uint16_t nodeCount;
};

struct Message {
  const Node* nodes;
  std::uint16_t nodeCount;
  // The set the text was written for. A set that shows another language's text (the English
  // one, until it is translated) chooses its plural forms by that language's rules.
  const char* locale;
};

// One message set: its locale name and one message per MessageId, the inherited ones already
// resolved (a regional set points at its parent's message where it has none of its own).
struct MessageSetTable {
  const char* localeName;
  const Message* const* messages;
};

extern const MessageSetTable kMessageSets[];
extern const std::size_t kMessageSetCount;

const MessageSetTable* findMessageSet(std::string_view localeName);

// Thread-safe. localeName picks the CLDR plural rules.
std::string renderMessage(const Message& message, std::string_view localeName, const MessageArg* args,
                          std::size_t argCount);

// Which forms a plural message gives, as a set of bits.
enum PluralFormBit : unsigned { kZero = 1, kOne = 2, kTwo = 4, kFew = 8, kMany = 16, kOther = 32 };
unsigned pluralFormBit(std::string_view category);  // 0 for a name that is no category

// The form a plural message shows for a count: an exact 0, 1 or 2 takes the "zero", "one" or
// "two" form when the message has it; otherwise the count's CLDR category under the rules of
// the locale (or of its language), falling back as the categories do (two to few to other,
// the rest to other). Returns the category's name. Thread-safe.
std::string_view selectPluralForm(std::int64_t count, std::string_view localeName, unsigned forms);

}  // namespace narvo::l10n::detail
