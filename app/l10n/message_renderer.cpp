/*
 * Renders one compiled message by walking its node tree: literals are copied, arguments inserted,
 * and plural or select nodes pick one branch whose nodes are walked in turn. renderMessage first
 * settles which language's plural rules apply; selectPluralForm then maps a count to one of the
 * forms the message has, asking ICU for the category. The only state kept between calls is the
 * cache of ICU rules, guarded by a mutex.
 */
#include <unicode/locid.h>
#include <unicode/plurrule.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "app/l10n/message_table.hpp"

namespace narvo::l10n::detail {

namespace {

// PluralRules::select is const and thread-safe; creating the rules is what costs.
const icu::PluralRules* pluralRules(std::string_view localeName) {
  // Entries are never erased and map nodes do not move, so the pointer returned stays valid after
  // the lock is released.
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<icu::PluralRules>, std::less<>> cache;
  std::lock_guard lock(mutex);
  auto found = cache.find(localeName);
  if (found != cache.end()) return found->second.get();
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::PluralRules> rules(
      icu::PluralRules::forLocale(icu::Locale(std::string(localeName).c_str()), status));
  // A failure is cached as a null entry and not retried; selectPluralForm then works with the
  // category "other".
  if (U_FAILURE(status)) rules.reset();
  return cache.emplace(std::string(localeName), std::move(rules)).first->second.get();
}

void appendNodes(std::string& out, const Node* nodes, std::size_t count, std::string_view localeName,
                 const MessageArg* args, std::size_t argCount);

void appendArg(std::string& out, const MessageArg& arg) {
  if (arg.isNumber) out += std::to_string(arg.number);
  else out += arg.text;
}

const Branch* findBranch(const Node& node, std::string_view key) {
  for (std::uint8_t i = 0; i < node.branchCount; ++i)
    if (key == node.branches[i].key) return &node.branches[i];
  return nullptr;
}

// Searches nested plural and select branches too, so an argument shown only inside an inner choice
// still counts as shown.
bool showsArgument(const Branch& branch, std::uint8_t arg) {
  for (std::uint16_t i = 0; i < branch.nodeCount; ++i) {
    const Node& node = branch.nodes[i];
    if (node.kind == NodeKind::argument && node.arg == arg) return true;
    if (node.kind != NodeKind::plural && node.kind != NodeKind::select) continue;
    for (std::uint8_t b = 0; b < node.branchCount; ++b)
      if (showsArgument(node.branches[b], arg)) return true;
  }
  return false;
}

void appendChoice(std::string& out, const Node& node, std::string_view localeName, const MessageArg* args,
                  std::size_t argCount) {
  // In range because appendNodes compares node.arg with argCount before calling.
  const MessageArg& arg = args[node.arg];
  std::string key;
  if (node.kind == NodeKind::plural) {
    // Branches keyed "one" and "other" give 2 | 32 = 34, which limits the exact matches and
    // fallbacks in selectPluralForm to forms that exist. A text argument counts as 0.
    unsigned forms = 0;
    for (std::uint8_t i = 0; i < node.branchCount; ++i) forms |= pluralFormBit(node.branches[i].key);
    const std::int64_t count = arg.isNumber ? arg.number : 0;
    key = selectPluralForm(count, localeName, forms);
    // A "one" form written with a literal 1 ("1 canal") speaks of one item; where the language's
    // rules put other counts in "one" as well (0 in Portuguese, French or Hindi), such a count
    // takes the form that shows it.
    if (key == "one" && count != 1) {
      const Branch* one = findBranch(node, "one");
      if (one && !showsArgument(*one, node.arg)) key = "other";
    }
  } else {
    // A number selects by its decimal digits: 2 takes the branch keyed "2", or "other" if there is
    // none.
    key = arg.isNumber ? std::to_string(arg.number) : std::string(arg.text);
  }
  const Branch* branch = findBranch(node, key);
  if (!branch) branch = findBranch(node, "other");  // the generator guarantees it
  if (branch) appendNodes(out, branch->nodes, branch->nodeCount, localeName, args, argCount);
}

void appendNodes(std::string& out, const Node* nodes, std::size_t count, std::string_view localeName,
                 const MessageArg* args, std::size_t argCount) {
  for (std::size_t i = 0; i < count; ++i) {
    const Node& node = nodes[i];
    if (node.kind == NodeKind::literal) {
      out += node.text;
    } else if (node.arg >= argCount) {
      continue;  // the generated members always pass every argument
    } else if (node.kind == NodeKind::argument) {
      appendArg(out, args[node.arg]);
    } else {
      appendChoice(out, node, localeName, args, argCount);
    }
  }
}

}  // namespace

unsigned pluralFormBit(std::string_view category) {
  if (category == "zero") return kZero;
  if (category == "one") return kOne;
  if (category == "two") return kTwo;
  if (category == "few") return kFew;
  if (category == "many") return kMany;
  if (category == "other") return kOther;
  return 0;
}

// Every return is a string literal, so the view does not depend on the local category string.
std::string_view selectPluralForm(std::int64_t count, std::string_view localeName, unsigned forms) {
  // Exact counts come before the locale's rules: 0 takes a "zero" form even in English, whose
  // rules put 0 in "other".
  if (count == 0 && (forms & kZero)) return "zero";
  if (count == 1 && (forms & kOne)) return "one";
  if (count == 2 && (forms & kTwo)) return "two";
  std::string category = "other";
  if (const icu::PluralRules* rules = pluralRules(localeName)) {
    // toUTF8String appends, so the default must be cleared first; "few" would otherwise become
    // "otherfew" and match no form.
    category.clear();
    rules->select(static_cast<double>(count)).toUTF8String(category);
  }
  if (category == "zero" && (forms & kZero)) return "zero";
  if (category == "one" && (forms & kOne)) return "one";
  // With only "few" and "other" present, a count of 2 in Arabic has the category "two" and ends up
  // as "few".
  if (category == "two") {
    if (forms & kTwo) return "two";
    if (forms & kFew) return "few";
  }
  if (category == "few" && (forms & kFew)) return "few";
  if (category == "many" && (forms & kMany)) return "many";
  return "other";
}

const MessageSetTable* findMessageSet(std::string_view localeName) {
  for (std::size_t i = 0; i < kMessageSetCount; ++i)
    if (localeName == kMessageSets[i].localeName) return &kMessageSets[i];
  return nullptr;
}

std::string renderMessage(const Message& message, std::string_view localeName, const MessageArg* args,
                          std::size_t argCount) {
  // "pt_PT" showing the text of "pt" keeps its own rules; "ru" showing English takes English's.
  std::string_view textLocale = message.locale ? std::string_view(message.locale) : localeName;
  // A name without an underscore is kept whole, since find then returns npos: "pt_PT" gives "pt"
  // and "ru" stays "ru".
  auto language = [](std::string_view name) { return name.substr(0, name.find('_')); };
  if (language(textLocale) != language(localeName)) localeName = textLocale;
  std::string out;
  appendNodes(out, message.nodes, message.nodeCount, localeName, args, argCount);
  return out;
}

}  // namespace narvo::l10n::detail
