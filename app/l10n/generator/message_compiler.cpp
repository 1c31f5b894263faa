// Build-time tool: reads the message sets (English first, it is the template) and writes the
// typed members of the catalogue and the tables every set renders from. Any fault in a set
// stops the build with the file and the member named.
//
//   narvo_l10n_gen <out-dir> <site-address> <support-email> <en.json> <other sets...>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// A fault in the input or the output files. Inner code throws it with the bare reason, readSet
// adds the file and member to a parser fault, and main prints the result.
struct Fault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A parsed text: literal pieces, arguments, and plural or select choices over an argument.
struct Node {
  // The order matters: TableWriter::emit uses the value as an index into its list of kind names.
  enum Kind { literal, argument, plural, select } kind = literal;
  std::string text;  // literal text or argument name
  // Category or select key with its form, in source order. Empty for literals and arguments, and
  // never empty for a parsed choice, since that needs an "other" form; emit tells the two apart by
  // this.
  std::vector<std::pair<std::string, std::vector<Node>>> branches;
};
using Nodes = std::vector<Node>;

// The category names a plural form may have. Exact-number forms such as "=0" are not accepted, as
// word() cannot read the "=".
const std::set<std::string> kPluralCategories = {"zero", "one", "two", "few", "many", "other"};

// Recursive descent over one text: parseNodes reads a run of text and placeholders,
// parsePlaceholder reads what stands in braces and calls parseNodes again for each form of a
// choice. There is no escape syntax, so a brace is always structure, while apostrophes and "#" are
// plain text.
class Parser {
 public:
  explicit Parser(const std::string& text) : s_(text) {}

  // parseNodes stops at the end or at a '}' it did not open. At the top level nobody is waiting
  // for that brace, so anything left over is a fault.
  Nodes parseAll() {
    Nodes nodes = parseNodes();
    if (pos_ != s_.size()) fail("unbalanced '}'");
    return nodes;
  }

 private:
  // The offset counts bytes in the text as parsed, after readSet has put in the site address and
  // the support email.
  [[noreturn]] void fail(const std::string& why) {
    throw Fault(why + " at offset " + std::to_string(pos_));
  }
  // Called only between the tokens inside braces; spaces in literal text, including those at the
  // start of a form, are kept.
  void skipSpace() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\t')) ++pos_;
  }
  // The cast is needed because isalnum is undefined for negative values, which bytes of UTF-8 text
  // can have where char is signed.
  std::string word() {
    skipSpace();
    size_t begin = pos_;
    while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_'))
      ++pos_;
    if (begin == pos_) fail("expected a name");
    return s_.substr(begin, pos_ - begin);
  }
  void expect(char c) {
    skipSpace();
    if (pos_ >= s_.size() || s_[pos_] != c) fail(std::string("expected '") + c + "'");
    ++pos_;
  }
  // Leaves pos_ on the closing '}' or at the end, for the caller to judge. "Hi {name}!" gives the
  // literal "Hi ", the argument name and the literal "!".
  Nodes parseNodes() {
    Nodes nodes;
    std::string literal;
    while (pos_ < s_.size() && s_[pos_] != '}') {
      if (s_[pos_] != '{') {
        literal += s_[pos_++];
        continue;
      }
      if (!literal.empty()) nodes.push_back({Node::literal, std::move(literal), {}});
      // A moved-from string has an unspecified value, so it is emptied before it collects the next
      // literal.
      literal.clear();
      ++pos_;
      nodes.push_back(parsePlaceholder());
    }
    if (!literal.empty()) nodes.push_back({Node::literal, std::move(literal), {}});
    return nodes;
  }
  // Entered just after the '{' and left just after the matching '}'. "{name}" gives a plain
  // argument; "{n, plural, one{a file} other{files}}" gives a plural node over n with two
  // branches.
  Node parsePlaceholder() {
    Node node{Node::argument, word(), {}};
    skipSpace();
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      return node;
    }
    expect(',');
    std::string kind = word();
    if (kind == "plural") node.kind = Node::plural;
    else if (kind == "select") node.kind = Node::select;
    else fail("unknown choice kind '" + kind + "'");
    expect(',');
    std::set<std::string> seen;
    for (;;) {
      skipSpace();
      if (pos_ < s_.size() && s_[pos_] == '}') break;
      std::string key = word();
      if (node.kind == Node::plural && !kPluralCategories.count(key))
        fail("'" + key + "' is no plural category");
      if (!seen.insert(key).second) fail("form '" + key + "' given twice");
      expect('{');
      Nodes form = parseNodes();
      // Also catches a form that runs to the end of the text without its closing brace.
      expect('}');
      node.branches.emplace_back(key, std::move(form));
    }
    ++pos_;
    // Refuses a choice without any forms too, so a plural or select node has at least one branch.
    if (!seen.count("other")) fail("a choice needs an 'other' form");
    return node;
  }

  // Not a copy: the text handed to the constructor must outlive the parser, so don't pass a
  // temporary to a named one.
  const std::string& s_;
  size_t pos_ = 0;
};

// What a text refers to: each argument name with how it is used (0 plain, 1 plural, 2 select).
void collectUse(const Nodes& nodes, std::map<std::string, std::set<int>>& use) {
  for (const Node& n : nodes) {
    if (n.kind == Node::literal) continue;
    // A set, because one argument can be used in several ways: "{n, plural, one{{n} file}
    // other{{n} files}}" records both 0 and 1 for n. The keys of the forms are not recorded, so
    // translations are free to have other plural categories than the template.
    use[n.text].insert(n.kind == Node::argument ? 0 : n.kind == Node::plural ? 1 : 2);
    for (const auto& [key, form] : n.branches) collectUse(form, use);
  }
}

// One message as the template declares it. The order of params is the order of the generated
// method's arguments, and a parameter's position there is also its argument index in the tables
// and its bit in the header's masks.
struct Member {
  std::string name;
  std::vector<std::pair<std::string, bool>> params;  // name, isInt
  std::set<std::string> notInserted;                 // parameters no text may insert
  std::set<std::string> translatedOnlyIn;            // empty: every set translates it
  std::set<std::string> englishIn;     // languages that show the English text: no own text
  std::set<std::string> ownEnglishIn;  // languages that must give a wording of their own
  std::string sameTextAs;              // another member whose text this one returns in every set
  bool sameInEverySet = false;
  // How the English text uses its arguments; checkTranslation demands exactly the same map from a
  // translation.
  std::map<std::string, std::set<int>> use;
  // The text as the file has it, before the site address and email are put in; used for the
  // header's comments, in fault messages and to compare members that share a text.
  std::string englishText;
};

// One message file. own holds just the texts the file itself gives; what it lacks is found through
// parent when the tables are written.
struct MessageSet {
  std::string locale;
  std::string parent;  // empty for English
  // Lets an unfinished set lack members, which then show the parent's text; the members named by
  // ownEnglishIn are still demanded.
  bool pending = false;
  std::string file;
  std::map<std::string, Nodes> own;
};

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains from is not
  // replaced again. from must not be empty, or the loop would not end.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string cString(const std::string& text) {
  std::string out = "\"";
  // Bytes are taken as unsigned so that the range test and the octal print see 0 to 255 and not
  // negative values.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buffer[8];
      // Exactly three octal digits, the most an escape can take, so a digit that follows in the
      // text cannot be read as part of it. "é" in UTF-8 becomes \303\251 and a line feed \012.
      std::snprintf(buffer, sizeof buffer, "\\%03o", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// headerText puts the result behind "//", where a line feed would turn the rest of the text into
// code.
std::string cppComment(std::string text) {
  text = replaceAll(text, "*/", "* /");
  return replaceAll(text, "\n", " ");
}

// Writes the arrays for one message. Names are numbered from 0 in each writer, so two writers'
// outputs clash unless they are put in separate namespaces, as tablesText does. argIndex is held
// by reference and must outlive the writer.
class TableWriter {
 public:
  explicit TableWriter(const std::map<std::string, int>& argIndex) : argIndex_(argIndex) {}

  // Writes the arrays of one text and returns the name of its node array.
  std::string emit(const Nodes& nodes) {
    // Inner arrays go out before the ones that point at them, as C++ needs the names declared
    // first. For "{n, plural, one{a} other{b}}" the order is n0 for "a", n1 for "b", b2 for the
    // branches and n3 for the plural node, whose name is returned.
    std::vector<std::string> branchArrays;
    for (const Node& n : nodes) {
      if (n.branches.empty()) {
        // Keeps branchArrays in step with nodes, as the loop below reads both with the same index.
        branchArrays.emplace_back();
        continue;
      }
      std::vector<std::string> forms;
      for (const auto& [key, form] : n.branches) forms.push_back(emit(form));
      std::string name = "b" + std::to_string(counter_++);
      out_ << "const Branch " << name << "[] = {";
      for (size_t i = 0; i < n.branches.size(); ++i)
        out_ << "{" << cString(n.branches[i].first) << ", " << forms[i] << ", "
             << n.branches[i].second.size() << "}, ";
      out_ << "};\n";
      branchArrays.push_back(name);
    }
    std::string name = "n" + std::to_string(counter_++);
    // C++ has no arrays of length zero, so an empty text or form becomes a null pointer; its
    // length of 0 is written by whoever refers to it.
    if (nodes.empty()) {
      out_ << "const Node* const " << name << " = nullptr;\n";
      return name;
    }
    out_ << "const Node " << name << "[] = {";
    for (size_t i = 0; i < nodes.size(); ++i) {
      const Node& n = nodes[i];
      // Must stay in the order of Node::Kind.
      static const char* kinds[] = {"NodeKind::literal", "NodeKind::argument", "NodeKind::plural",
                                    "NodeKind::select"};
      out_ << "{" << kinds[n.kind] << ", ";
      if (n.kind == Node::literal) out_ << "0, " << cString(n.text) << ", nullptr, 0}, ";
      else
        out_ << argIndex_.at(n.text) << ", nullptr, " << (branchArrays[i].empty() ? "nullptr" : branchArrays[i])
             << ", " << n.branches.size() << "}, ";
    }
    out_ << "};\n";
    return name;
  }
  std::ostringstream& out() { return out_; }

 private:
  const std::map<std::string, int>& argIndex_;
  std::ostringstream out_;
  int counter_ = 0;
};

// ordered_json keeps the keys in file order, which for the template fixes the order of the members
// and their ids. A parse error is thrown again with the path in front.
Json readJson(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw Fault("cannot read " + path);
  try {
    return Json::parse(in);
  } catch (const std::exception& e) {
    throw Fault(path + ": " + e.what());
  }
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  // A file that could not be opened shows up here too, because writing to it fails.
  if (!out) throw Fault("cannot write " + path);
}

// The sets read so far, the template first, and the members the template declares.
struct Catalogue {
  // In template order, which becomes the order of MessageId and of the arrays indexed by it.
  std::vector<Member> members;
  std::map<std::string, size_t> memberIndex;
  std::vector<MessageSet> sets;
  // Points into sets, so it is filled by checkCatalogue once all sets are read; adding a set after
  // that could move them and leave the pointers dangling.
  std::map<std::string, const MessageSet*> byLocale;
};

// A template member: its placeholders and rules, checked against how its text uses them.
Member readTemplateMember(const std::string& file, const std::string& key, const Json& json,
                          const std::map<std::string, std::set<int>>& use) {
  Member m;
  m.name = key;
  m.englishText = json[key].get<std::string>();
  m.use = use;
  // A const Json must not be indexed with a missing key, hence the test first. Without an "@"
  // entry the member has no parameters, and a placeholder in its text is then refused below.
  Json meta = json.contains("@" + key) ? json["@" + key] : Json::object();
  if (meta.contains("placeholders"))
    for (const auto& [pname, pmeta] : meta["placeholders"].items()) {
      // Only the type "int" makes a number; a missing type or another one counts as text.
      m.params.emplace_back(pname, pmeta.value("type", "String") == "int");
      if (!pmeta.value("inserted", true)) m.notInserted.insert(pname);
    }
  if (meta.contains("translatedOnlyIn"))
    for (const auto& l : meta["translatedOnlyIn"]) m.translatedOnlyIn.insert(l.get<std::string>());
  // The two lists are read alike; the first letter of the field name, 'e' or 'o', picks the one to
  // fill.
  for (const char* field : {"englishIn", "ownEnglishIn"})
    if (meta.contains(field))
      for (const auto& l : meta[field]) (field[0] == 'e' ? m.englishIn : m.ownEnglishIn).insert(l.get<std::string>());
  m.sameTextAs = meta.value("sameTextAs", "");
  m.sameInEverySet = meta.value("sameInEverySet", false);
  // The header packs one bit per parameter into 32-bit masks, and paramBits would shift out of
  // range beyond that.
  if (m.params.size() > 32) throw Fault(file + ": " + key + ": more than 32 placeholders");
  std::set<std::string> declared;
  for (const auto& [pname, isInt] : m.params) declared.insert(pname);
  for (const auto& [name, kinds] : use) {
    if (!declared.count(name)) throw Fault(file + ": " + key + ": {" + name + "} is not a declared placeholder");
    bool isInt = false;
    for (const auto& p : m.params)
      if (p.first == name) isInt = p.second;
    // Plain insertion works with both types; a plural needs a number and a select needs text.
    if (kinds.count(1) && !isInt) throw Fault(file + ": " + key + ": a plural count must be an int");
    if (kinds.count(2) && isInt) throw Fault(file + ": " + key + ": a select key must be a String");
  }
  // The reverse check: a declared placeholder must appear in the text, unless it is marked as not
  // inserted, in which case it must not.
  for (const auto& name : declared) {
    // An argument the callers pass for their own reasons while every text spells its value.
    if (m.notInserted.count(name)) {
      if (use.count(name)) throw Fault(file + ": " + key + ": placeholder " + name + " is declared as not inserted");
    } else if (!use.count(name)) {
      throw Fault(file + ": " + key + ": placeholder " + name + " is never used");
    }
  }
  return m;
}

// A translated text must belong to a template member that lets this set word it, with the same placeholders.
void checkTranslation(const Catalogue& c, const MessageSet& set, const std::string& key,
                      const std::map<std::string, std::set<int>>& use) {
  const std::string& file = set.file;
  auto found = c.memberIndex.find(key);
  if (found == c.memberIndex.end()) throw Fault(file + ": " + key + ": no such member in the template");
  const Member& m = c.members[found->second];
  if (m.sameInEverySet) throw Fault(file + ": " + key + ": this member has one text in every set");
  if (!m.sameTextAs.empty())
    throw Fault(file + ": " + key + ": this member returns the text of " + m.sameTextAs + " in every set");
  // "pt_BR" gives "pt"; without an underscore the whole name is the language. The englishIn rule
  // therefore binds regional variants as well.
  const std::string language = set.locale.substr(0, set.locale.find('_'));
  if (m.englishIn.count(language)) throw Fault(file + ": " + key + ": this set shows the English text");
  // Names and kinds of use must both match: where the template only inserts n, a translation may
  // not make a plural of it. The order of the placeholders in the text is free.
  if (use != m.use)
    throw Fault(file + ": " + key + ": the placeholders differ from the template's \"" + m.englishText + "\"");
}

void readSet(Catalogue& c, const std::string& file, const std::string& site, const std::string& email) {
  Json json = readJson(file);
  MessageSet set;
  set.file = file;
  set.locale = json.value("@@locale", "");
  if (set.locale.empty()) throw Fault(file + ": no @@locale");
  // The first file read is the template, so the order on the command line matters: later sets are
  // checked against the members it declares.
  const bool isTemplate = c.sets.empty();
  if (isTemplate && set.locale != "en") throw Fault(file + ": the template must be the English set");
  // An empty parent ends the fallback chain, and only the template has one; a set that names no
  // parent falls back to English.
  set.parent = isTemplate ? "" : json.value("@@parent", "en");
  set.pending = json.value("@@pendingTranslation", false);
  for (const auto& [key, value] : json.items()) {
    // Tested before the single '@', which these keys also start with and which is refused outside
    // the template.
    if (key.rfind("@@", 0) == 0) continue;
    if (key[0] == '@') {
      if (!isTemplate) throw Fault(file + ": " + key + ": only the template describes members");
      continue;
    }
    if (!value.is_string()) throw Fault(file + ": " + key + ": the text must be a string");
    // Both values become part of the text before parsing, so they are not placeholders and
    // translations need not declare them. A brace in either value would be read as message syntax.
    std::string text =
        replaceAll(replaceAll(value.get<std::string>(), "{siteAddress}", site), "{supportEmail}", email);
    Nodes nodes;
    try {
      nodes = Parser(text).parseAll();
    } catch (const Fault& f) {
      throw Fault(file + ": " + key + ": " + f.what());
    }
    std::map<std::string, std::set<int>> use;
    collectUse(nodes, use);
    if (isTemplate) {
      // The size before push_back is the index the new member gets.
      c.memberIndex[key] = c.members.size();
      c.members.push_back(readTemplateMember(file, key, json, use));
    } else {
      checkTranslation(c, set, key, use);
    }
    // Done for the template as well, so the English set owns a text for every member and the
    // fallback in tablesText ends there at the latest.
    set.own[key] = std::move(nodes);
  }
  c.sets.push_back(std::move(set));
}

// Members that return another member's text, sets named twice or with a missing parent, and
// sets of their own that leave members untranslated.
void checkCatalogue(Catalogue& c) {
  for (Member& m : c.members) {
    if (m.sameTextAs.empty()) continue;
    auto target = c.memberIndex.find(m.sameTextAs);
    // The target must have its own text, which rules out chains and a member naming itself.
    // tablesText relies on this and follows sameTextAs a single step.
    if (target == c.memberIndex.end() || !c.members[target->second].sameTextAs.empty())
      throw Fault(c.sets[0].file + ": " + m.name + ": sameTextAs names no member with a text of its own");
    const Member& t = c.members[target->second];
    // Equal parameters in equal order mean that the argument indexes in the shared text fit both
    // members.
    if (t.params != m.params || t.englishText != m.englishText)
      throw Fault(c.sets[0].file + ": " + m.name + ": differs from " + t.name + ", whose text it returns");
  }
  // Completed before any parent is looked up, so a set may come earlier on the command line than
  // its parent.
  for (const MessageSet& set : c.sets) {
    if (!c.byLocale.emplace(set.locale, &set).second) throw Fault(set.file + ": set " + set.locale + " given twice");
  }
  for (const MessageSet& set : c.sets) {
    if (!set.parent.empty() && !c.byLocale.count(set.parent))
      throw Fault(set.file + ": parent set " + set.parent + " is missing");
    // A set of its own (not a regional variant) must translate every member, except those
    // the template lets other languages show in English.
    std::string language = set.locale.substr(0, set.locale.find('_'));
    // Stands before the skip below, so it holds for regional variants and pending sets too.
    for (const Member& m : c.members)
      if (m.ownEnglishIn.count(language) && !set.own.count(m.name))
        throw Fault(set.file + ": lacks the member " + m.name + ", which this set words in English of its own");
    // Skips the English set, whose parent is empty, and variants, which inherit from a parent
    // other than English.
    if (set.parent != "en" || set.pending) continue;
    for (const Member& m : c.members) {
      if (m.sameInEverySet || !m.sameTextAs.empty() || set.own.count(m.name)) continue;
      if (m.englishIn.count(language)) continue;
      // With translatedOnlyIn naming just "pt", the set "es" may lack the member and shows
      // English, while "pt" must have it.
      if (!m.translatedOnlyIn.empty() && !m.translatedOnlyIn.count(language)) continue;
      throw Fault(set.file + ": lacks the member " + m.name);
    }
  }
}

// Bit i set where the predicate holds for parameter i.
template <class Predicate>
std::uint32_t paramBits(const Member& m, Predicate holds) {
  // For a text parameter followed by an int, asking for the ints sets only bit 1 and gives 2.
  std::uint32_t bits = 0;
  for (size_t i = 0; i < m.params.size(); ++i)
    if (holds(m.params[i])) bits |= 1u << i;
  return bits;
}

// Writes the enum, the arrays and the typed methods from the same list in the same order, so a
// MessageId works as an index into each array. Changing the order of one loop alone would break
// that.
std::string headerText(const std::vector<Member>& members) {
  std::ostringstream header;
  header << "#pragma once\n// Generated by narvo_l10n_gen from app/l10n/messages; edit the message files instead.\n"
            "#include <array>\n#include <cstddef>\n#include <cstdint>\n#include <initializer_list>\n"
            "#include <string>\n#include <string_view>\n\n#include \"app/l10n/message_arg.hpp\"\n\n"
            "namespace narvo::l10n {\n\nenum class MessageId : std::uint16_t {\n";
  for (const Member& m : members) header << "  " << m.name << ",\n";
  header << "};\n\ninline constexpr std::size_t kMessageCount = " << members.size() << ";\n\n";
  header << "// Member names and their argument counts, by MessageId.\n"
            "inline constexpr std::array<std::string_view, kMessageCount> kMessageNames = {\n";
  for (const Member& m : members) header << "    \"" << m.name << "\",\n";
  header << "};\ninline constexpr std::array<std::uint8_t, kMessageCount> kMessageArgCounts = {\n   ";
  for (const Member& m : members) header << " " << m.params.size() << ",";
  header << "\n};\n// Bit i set: parameter i is an integer.\n"
            "inline constexpr std::array<std::uint32_t, kMessageCount> kMessageIntArgs = {\n   ";
  for (const Member& m : members) header << " " << paramBits(m, [](const auto& p) { return p.second; }) << ",";
  header << "\n};\n// Bit i set: no text inserts parameter i (the texts spell its value themselves).\n"
            "inline constexpr std::array<std::uint32_t, kMessageCount> kMessageNotInsertedArgs = {\n   ";
  for (const Member& m : members)
    header << " " << paramBits(m, [&](const auto& p) { return m.notInserted.count(p.first) > 0; }) << ",";
  header << "\n};\n\n// The typed members every message set has; the texts come from render().\n"
            "class GeneratedMessages {\n public:\n  virtual ~GeneratedMessages() = default;\n\n";
  // A member greeting with a String name becomes a method greeting(std::string_view name) that
  // calls render with its id and MessageArg(name). Parameters that no text inserts are passed as
  // well, so positions agree with the argument indexes in the tables.
  for (const Member& m : members) {
    header << "  // en: " << cppComment(m.englishText) << "\n  std::string " << m.name << "(";
    for (size_t i = 0; i < m.params.size(); ++i)
      header << (i ? ", " : "") << (m.params[i].second ? "std::int64_t " : "std::string_view ") << m.params[i].first;
    header << ") const { return render(MessageId::" << m.name << ", {";
    for (size_t i = 0; i < m.params.size(); ++i) header << (i ? ", " : "") << "MessageArg(" << m.params[i].first << ")";
    header << "}); }\n";
  }
  header << "\n protected:\n  virtual std::string render(MessageId id, std::initializer_list<MessageArg> args) const = 0;\n"
            "};\n\n}  // namespace narvo::l10n\n";
  return header.str();
}

// Works in two passes: first one Message per text a set owns, then per set an array of pointers
// with one entry per member. Sets that fall back to the same text thus share one Message. Needs
// byLocale, so checkCatalogue must have run.
std::string tablesText(const Catalogue& c) {
  std::ostringstream tables;
  tables << "// Generated by narvo_l10n_gen from app/l10n/messages; edit the message files instead.\n"
            "#include \"app/l10n/message_table.hpp\"\n\nnamespace narvo::l10n::detail {\nnamespace {\n\n";
  std::map<std::pair<std::string, std::string>, std::string> messageName;  // (set, member) -> Message
  int messageCounter = 0;
  for (const MessageSet& set : c.sets) {
    for (const Member& m : c.members) {
      auto own = set.own.find(m.name);
      if (own == set.own.end()) continue;
      // Indexes follow the template's parameters, so a translation can use them in another order
      // and still get the right arguments.
      std::map<std::string, int> argIndex;
      for (size_t i = 0; i < m.params.size(); ++i) argIndex[m.params[i].first] = static_cast<int>(i);
      TableWriter writer(argIndex);
      std::string nodes = writer.emit(own->second);
      std::string name = "m" + std::to_string(messageCounter++);
      // The namespace keeps the writer's n0, b2 and the like apart from those of other messages.
      // The locale stored is that of the set that words the text: "pt" even when "pt_BR" shows it.
      tables << "namespace " << name << "_ {\n" << writer.out().str() << "}  // namespace " << name << "_\nconst Message " << name
             << "{" << name << "_::" << nodes << ", " << own->second.size() << ", " << cString(set.locale) << "};\n";
      messageName[{set.locale, m.name}] = name;
    }
  }
  for (const MessageSet& set : c.sets) {
    // The locale becomes part of a C++ name, as in set_pt_BR, so it must use underscores and not
    // hyphens.
    tables << "const Message* const set_" << set.locale << "[] = {\n";
    for (const Member& member : c.members) {
      // A member with sameTextAs takes its target's text, looked up in this same set. For "pt_BR"
      // the walk then tries "pt_BR", "pt" and "en" in turn and stops at the first that owns it.
      const Member& m = member.sameTextAs.empty() ? member : c.members[c.memberIndex.at(member.sameTextAs)];
      // Own text, else the parent's chain, else English.
      const MessageSet* from = &set;
      while (!from->own.count(m.name) && !from->parent.empty()) from = c.byLocale.at(from->parent);
      tables << "    &" << messageName.at({from->locale, m.name}) << ",\n";
    }
    tables << "};\n";
  }
  tables << "\n}  // namespace\n\nconst MessageSetTable kMessageSets[] = {\n";
  for (const MessageSet& set : c.sets) tables << "    {\"" << set.locale << "\", set_" << set.locale << "},\n";
  tables << "};\nconst std::size_t kMessageSetCount = " << c.sets.size()
         << ";\n\n}  // namespace narvo::l10n::detail\n";
  return tables.str();
}

int run(int argc, char** argv) {
  if (argc < 5) throw Fault("usage: narvo_l10n_gen <out-dir> <site> <email> <en.json> [sets...]");
  const std::string outDir = argv[1];
  Catalogue catalogue;
  // Sets start at the fifth argument, the template first; the site address and email go to every
  // one of them.
  for (int i = 4; i < argc; ++i) readSet(catalogue, argv[i], argv[2], argv[3]);
  // Comes before any writing, so a fault in the message files leaves earlier output untouched.
  checkCatalogue(catalogue);
  writeFile(outDir + "/generated_messages.hpp", headerText(catalogue.members));
  writeFile(outDir + "/message_tables.cpp", tablesText(catalogue));
  return 0;
}

}  // namespace

// Faults and the JSON library's own exceptions, such as a wrongly typed field, both end here; the
// exit code of 1 is what stops the build.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "narvo_l10n_gen: " << e.what() << "\n";
    return 1;
  }
}
