/*
 * Checks the project's source tree by reading its text: which layer includes or links which, where
 * GTK is used, which type names are defined in several files, and which header a type belongs in.
 * The layer table is read from markdown and turned bottom row first, so a larger index means a
 * higher layer. Includes and link commands are found by text matching, while the type checks walk
 * the tokens of tokenize(), which carry line numbers for the reports. Paths are relative to the
 * root with '/', the spelling that ties table, include lines and reports together.
 */
#include "tests/structure/source_rules.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace narvo::test {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, not an error. A missing architecture
// document therefore ends as an empty layer table, which checkLayering() reports.
std::string readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The extension is compared with its case. CMakeLists.txt is not a source file here, so
// sourcesUnder() admits it by name and callers sort it out themselves.
bool isSourceFile(const fs::path& file) {
  static const std::set<std::string> extensions{".hpp", ".h", ".cpp", ".cc", ".inl"};
  return extensions.count(file.extension().string()) > 0;
}

// Source files under root/folder, sorted, as paths relative to root with '/' separators.
std::vector<std::string> sourcesUnder(const fs::path& root, const std::string& folder) {
  std::vector<std::string> files;
  const fs::path base = root / folder;
  // A tree without this folder gives an empty list, so callers may name folders that do not exist.
  if (!fs::is_directory(base)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(base)) {
    if (entry.is_regular_file() && (isSourceFile(entry.path()) || entry.path().filename() == "CMakeLists.txt"))
      files.push_back(fs::relative(entry.path(), root).generic_string());
  }
  // Directory iteration has no fixed order; sorting keeps the reports the same from run to run.
  std::sort(files.begin(), files.end());
  return files;
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

bool isGtkHeader(const std::string& header) {
  // After the library name must come a version, a slash or a final ".h": "gtkmm.h" and
  // "gtk-4.0/gtk/gtk.h" match, "gtk_helpers.h" does not.
  static const std::regex gtk(R"(^(gtk|gtkmm|gdk|gdkmm)(-[0-9.]+)?(/|\.h$))");
  return std::regex_search(header, gtk);
}

// Code that may include GTK although it is not under a ui/ folder: the kit's demo program and
// the library's entry, which starts gtkmm.
bool mayIncludeGtk(const std::string& file) {
  return file.find("/ui/") != std::string::npos || startsWith(file, "app/ui_kit/demo/") || file == "app/main.cpp";
}

// A demo program shows one screen over sample data, as a test does: like the tests it sits
// above the layers.
bool isDemo(const std::string& file) { return file.find("/demo/") != std::string::npos; }

// Where a path sits in the table: the index of the longest folder that holds it, else -1.
int layerOf(const std::vector<std::string>& layers, const std::string& path) {
  // With "app/core" and "app/core/net" in the table, "app/core/net/a.cpp" belongs to the second,
  // which is longer. The slash added to the folder keeps "app/core" from claiming
  // "app/core_tools/a.cpp".
  int best = -1;
  std::size_t length = 0;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const std::string& folder = layers[i];
    const bool holds = folder == "app" ? startsWith(path, "app/") : startsWith(path, folder + "/");
    if (holds && folder.size() >= length) {
      best = static_cast<int>(i);
      length = folder.size();
    }
  }
  return best;
}

// The folder of a CMake target: where the tree defines it, else by the naming rule
// (narvo_<folder>, narvo_<folder>_<part>; the longest folder name wins). -1: not a target of
// the table's folders (the engine, the plug-ins, test support, imported targets).
class TargetFolders {
 public:
  // Only a reference to `layers` is kept, so the table must outlive this object. Definitions whose
  // name is a CMake variable do not match the pattern and are left to the naming rule in of().
  TargetFolders(const fs::path& root, const std::vector<std::string>& layers) : layers_(layers) {
    static const std::regex definition(R"(\badd_(library|executable)\s*\(\s*([A-Za-z0-9_.+-]+))");
    for (const std::string& file : sourcesUnder(root, "app")) {
      if (fs::path(file).filename() != "CMakeLists.txt") continue;
      const std::string text = readText(root / file);
      for (auto it = std::sregex_iterator(text.begin(), text.end(), definition); it != std::sregex_iterator(); ++it)
        defined_[(*it)[2].str()] = layerOf(layers_, file);
    }
  }

  int of(const std::string& target) const {
    // A defined target ends the search even when its folder is not in the table: the stored -1 is
    // returned and the naming rule is not tried.
    if (auto it = defined_.find(target); it != defined_.end()) return it->second;
    int best = -1;
    std::size_t length = 0;
    for (std::size_t i = 0; i < layers_.size(); ++i) {
      const std::string name = fs::path(layers_[i]).filename().string();
      const std::string prefix = "narvo_" + name;
      const bool named = target == prefix || startsWith(target, prefix + "_");
      // For "narvo_ui_kit_demo", folders named "ui" and "ui_kit" both fit as prefixes; "ui_kit"
      // wins with 6 characters against 2.
      if (named && name.size() > length) {
        best = static_cast<int>(i);
        length = name.size();
      }
    }
    return best;
  }

 private:
  const std::vector<std::string>& layers_;
  std::map<std::string, int> defined_;
};

// Both indexes must be valid rows. The callers ensure it by testing `own >= 0 && layer > own`
// first.
std::string above(const std::vector<std::string>& layers, int upper, int lower) {
  return " (" + layers[upper] + " is above " + layers[lower] + " in the layer table)";
}

// CMake text with its comments blanked, line breaks kept.
std::string withoutCMakeComments(const std::string& text) {
  // Comments are overwritten with spaces instead of being removed, so offsets and line numbers in
  // the result are those of the original text.
  std::string out = text;
  bool quoted = false;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '"') quoted = !quoted;
    // A quote left open counts only to the end of its line, so one stray quote cannot hide the
    // comments in the rest of the file.
    if (out[i] == '\n') quoted = false;
    if (!quoted && out[i] == '#') {
      while (i < out.size() && out[i] != '\n') out[i++] = ' ';
    }
  }
  return out;
}

// Splits the arguments of each target_link_libraries command at white space and looks every word
// after the first up as a target. Keywords such as PUBLIC need no special case:
// TargetFolders::of() gives -1 for them, which is never above a layer.
void checkLinks(const std::string& file, const std::string& text, const std::vector<std::string>& layers,
                const TargetFolders& targets, std::vector<Violation>& found) {
  static const std::regex gtk(R"(^PkgConfig::GTK\w*$)");
  const int own = layerOf(layers, file);
  // The GTK rule for links is applied to app/core/ only, unlike the include rule in
  // checkLayering(), which covers the files under app/.
  const bool inCore = startsWith(file, "app/core/");
  const std::string code = withoutCMakeComments(text);
  static const std::regex command(R"(\btarget_link_libraries\s*\()");
  for (auto it = std::sregex_iterator(code.begin(), code.end(), command); it != std::sregex_iterator(); ++it) {
    std::size_t i = static_cast<std::size_t>(it->position() + it->length());
    const std::size_t close = code.find(')', i);
    bool first = true;  // the target being linked
    while (i < close) {
      while (i < close && std::isspace(static_cast<unsigned char>(code[i]))) ++i;
      std::size_t j = i;
      while (j < close && !std::isspace(static_cast<unsigned char>(code[j]))) ++j;
      if (j == i) break;
      const std::string word = code.substr(i, j - i);
      // Counts the line breaks before the word, so the report points at the library's own line
      // even when the command spans several.
      const int line = 1 + static_cast<int>(std::count(code.begin(), code.begin() + static_cast<long>(i), '\n'));
      if (!first) {
        const int layer = targets.of(word);
        // Linking the same or a lower layer is allowed. A file outside the table has `own` -1 and
        // is not checked.
        if (own >= 0 && layer > own) found.push_back({file, line, "links " + word + above(layers, layer, own)});
        if (inCore && std::regex_match(word, gtk))
          found.push_back({file, line, "links " + word + " (only code under a ui/ folder uses GTK)"});
      }
      first = false;
      i = j;
    }
  }
}

}  // namespace

// Reads the first column of the table under a heading that contains "Layer table". The document
// lists the top layer first and the result is reversed: rows `app/ui/` and `app/core/` give
// {"app/core", "app/ui"}, so index 0 is the lowest layer.
std::vector<std::string> readLayerTable(const fs::path& markdown) {
  std::istringstream lines(readText(markdown));
  std::string line;
  bool inSection = false;
  bool inTable = false;
  std::vector<std::string> topDown;
  // Only a first cell in backquotes matches, which passes over the header and separator rows. A
  // trailing slash stays outside the captured name, because layerOf() adds its own.
  static const std::regex row(R"(^\|\s*`([a-z0-9_/]*[a-z0-9_])/?`\s*\|)");
  while (std::getline(lines, line)) {
    if (startsWith(line, "#")) {
      // Once table rows have been seen, the next heading ends the reading; before that, a heading
      // only decides whether the section is the right one.
      if (inTable) break;
      inSection = line.find("Layer table") != std::string::npos;
      continue;
    }
    if (!inSection) continue;
    if (startsWith(line, "|")) {
      inTable = true;
      std::smatch m;
      if (std::regex_search(line, m, row)) topDown.push_back(m[1].str());
    } else if (inTable) {
      break;
    }
  }
  return {topDown.rbegin(), topDown.rend()};
}

std::vector<Violation> checkLayering(const fs::path& root, const std::vector<std::string>& layers) {
  static const std::regex include(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
  std::vector<Violation> found;
  // Without a table each file would have layer -1 and no layer check could fail, so an empty table
  // is itself reported.
  if (layers.empty()) return {{"docs/ARCHITECTURE.md", 0, "no layer table"}};
  if (fs::is_directory(root / "app")) {
    std::vector<std::string> folders;
    // A folder that holds no file is no folder to git.
    auto holdsAFile = [](const fs::path& folder) {
      for (const auto& inside : fs::recursive_directory_iterator(folder))
        if (inside.is_regular_file()) return true;
      return false;
    };
    for (const auto& entry : fs::directory_iterator(root / "app"))
      if (entry.is_directory() && holdsAFile(entry.path())) folders.push_back("app/" + entry.path().filename().string());
    std::sort(folders.begin(), folders.end());
    for (const std::string& folder : folders) {
      // The folder itself must be a row. Having only "app/x/y" in the table does not cover
      // "app/x".
      if (std::find(layers.begin(), layers.end(), folder) == layers.end())
        found.push_back({folder, 0, "is not in the layer table"});
    }
  }
  const TargetFolders targets(root, layers);
  for (const std::string& file : sourcesUnder(root, "app")) {
    const std::string text = readText(root / file);
    const bool demo = isDemo(file);
    if (fs::path(file).filename() == "CMakeLists.txt") {
      if (!demo) checkLinks(file, text, layers, targets, found);
      continue;
    }
    const int own = layerOf(layers, file);
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
      ++number;
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string header = m[1].str();
      // Headers that do not start with "app/" get -1, which never exceeds a valid `own`, so system
      // and engine headers pass the layer check.
      const int layer = startsWith(header, "app/") ? layerOf(layers, header) : -1;
      if (!demo && own >= 0 && layer > own) found.push_back({file, number, "includes " + header + above(layers, layer, own)});
      // Demo files are exempt from the layer check above but not from this one; only those that
      // mayIncludeGtk() accepts get through.
      if (isGtkHeader(header) && !mayIncludeGtk(file))
        found.push_back({file, number, "includes " + header + " (only code under a ui/ folder uses GTK)"});
    }
  }
  return found;
}

namespace {

// Numbers produce no token at all, so code that looks at neighbouring tokens sees straight past
// them.
struct Token {
  std::string text;  // identifiers and punctuation as written; every literal is "\""
  int line;
};

// The cast matters for non-ASCII bytes: passing a negative char to the <cctype> functions is
// undefined.
bool isIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentifier(const std::string& t) { return !t.empty() && isIdentifierStart(t[0]); }

// C++ tokens without comments, preprocessor lines and the contents of literals.
std::vector<Token> tokenize(const std::string& s) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  int line = 1;
  bool lineStart = true;
  // Moves `i` forward and counts the line breaks it crosses, so tokens after a multi-line comment
  // or raw string still get the right line.
  auto advanceTo = [&](std::size_t end) {
    for (; i < end && i < s.size(); ++i)
      if (s[i] == '\n') ++line;
  };
  auto skipQuoted = [&](char quote) {  // i at the opening quote
    std::size_t j = i + 1;
    while (j < s.size() && s[j] != quote && s[j] != '\n') j += s[j] == '\\' ? 2 : 1;
    advanceTo(j + 1);
  };
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\n') {
      ++line;
      ++i;
      lineStart = true;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (c == '#' && lineStart) {  // a directive, with its continuation lines
      std::size_t j = i;
      while (j < s.size() && !(s[j] == '\n' && s[j - 1] != '\\')) ++j;
      advanceTo(j);
      continue;
    }
    lineStart = false;
    if (s.compare(i, 2, "//") == 0) {
      std::size_t j = s.find('\n', i);
      advanceTo(j == std::string::npos ? s.size() : j);
      continue;
    }
    if (s.compare(i, 2, "/*") == 0) {
      std::size_t j = s.find("*/", i + 2);
      advanceTo(j == std::string::npos ? s.size() : j + 2);
      continue;
    }
    if (isIdentifierStart(c)) {
      std::size_t j = i;
      while (j < s.size() && isIdentifierChar(s[j])) ++j;
      std::string word = s.substr(i, j - i);
      if (j < s.size() && s[j] == '"' && (word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR")) {
        // A raw string ends only at its own delimiter: R"x(...)x" is closed by `)x"`. Quotes and
        // backslashes in between are plain content, so skipQuoted() cannot be used. Without a
        // closing delimiter the rest of the text is consumed.
        const std::size_t open = s.find('(', j);
        const std::string close = ")" + s.substr(j + 1, open - j - 1) + "\"";
        const std::size_t end = s.find(close, open);
        tokens.push_back({"\"", line});
        advanceTo(end == std::string::npos ? s.size() : end + close.size());
        continue;
      }
      if (j < s.size() && (s[j] == '"' || s[j] == '\'') && (word == "u8" || word == "u" || word == "U" || word == "L")) {
        tokens.push_back({"\"", line});
        i = j;
        skipQuoted(s[j]);
        continue;
      }
      tokens.push_back({word, line});
      i = j;
      continue;
    }
    // The quotes in 1'000'000 have to be consumed here, or the first would be taken for the start
    // of a character literal. The sign in 1e-5 belongs to the number as well.
    if (std::isdigit(static_cast<unsigned char>(c))) {  // digit separators and exponents included
      std::size_t j = i + 1;
      while (j < s.size() && (isIdentifierChar(s[j]) || s[j] == '.' || s[j] == '\'' ||
                              ((s[j] == '+' || s[j] == '-') && (s[j - 1] == 'e' || s[j - 1] == 'E'))))
        ++j;
      i = j;
      continue;
    }
    if (c == '"' || c == '\'') {
      tokens.push_back({"\"", line});
      skipQuoted(c);
      continue;
    }
    // Kept as one token so that a lone ":" can be read as the start of a base clause or an enum's
    // underlying type.
    if (s.compare(i, 2, "::") == 0) {
      tokens.push_back({"::", line});
      i += 2;
      continue;
    }
    // One character per token: ">>" becomes two ">" tokens, so the depth counters close nested
    // template arguments correctly.
    tokens.push_back({std::string(1, c), line});
    ++i;
  }
  return tokens;
}

struct Definition {
  std::string file;
  int line;
  std::string kind;
  std::string aliasOf;  // aliases only
};

// Decides what a brace does to the types inside it. `named` adds to their qualified name, and
// `transparent` (an extern "C" block) lets them through without adding anything. Types below
// `anonymous` or `other`, such as function bodies, are not recorded.
enum class ScopeKind { named, anonymous, transparent, other };
struct Scope {
  ScopeKind kind;
  std::string name;
};

// Walks one file's tokens and records each type definition under its qualified name. step()
// handles the token at an index and returns where to go on, while `scopes_` mirrors the braces
// open at that point. A new collector is made per file, so an unbalanced file cannot disturb the
// next.
class TypeCollector {
 public:
  TypeCollector(std::string file, std::map<std::string, std::vector<Definition>>& out)
      : file_(std::move(file)), out_(out) {}

  void run(const std::vector<Token>& t) {
    t_ = &t;
    std::size_t i = 0;
    while (i < t.size()) i = step(i);
  }

 private:
  // Gives an empty string for an index out of range, so look-ahead needs no bounds checks. This
  // includes `at(i - 1)` at index 0, where the unsigned index wraps to a huge value.
  const std::string& at(std::size_t i) const {
    static const std::string end;
    return i < t_->size() ? (*t_)[i].text : end;
  }

  bool recordable() const {
    return std::all_of(scopes_.begin(), scopes_.end(), [](const Scope& s) {
      return s.kind == ScopeKind::named || s.kind == ScopeKind::transparent;
    });
  }

  // A type B inside struct A in namespace narvo becomes "narvo::A::B".
  std::string qualified(const std::string& name) const {
    std::string q;
    for (const Scope& s : scopes_)
      if (s.kind == ScopeKind::named) q += s.name + "::";
    return q + name;
  }

  // Silently drops names in scopes that are not recordable, so callers need not check. `at` is a
  // token index here, not the member function.
  void record(const std::string& name, std::size_t at, std::string kind, std::string aliasOf = {}) {
    if (name.empty() || !recordable()) return;
    out_[qualified(name)].push_back({file_, (*t_)[at].line, std::move(kind), std::move(aliasOf)});
  }

  // A possibly qualified name starting at i; returns the index after it.
  std::size_t readName(std::size_t i, std::string& name) const {
    name.clear();
    // A leading "::" is dropped; "Outer::Inner" is returned as one name.
    if (at(i) == "::") ++i;
    while (isIdentifier(at(i))) {
      name += at(i++);
      if (at(i) != "::") break;
      name += at(i++);
    }
    return i;
  }

  std::size_t skipAttributes(std::size_t i) const {
    for (;;) {
      if (at(i) == "[" && at(i + 1) == "[") {
        while (i < t_->size() && !(at(i) == "]" && at(i + 1) == "]")) ++i;
        i += 2;
      } else if (at(i) == "alignas" && at(i + 1) == "(") {
        int depth = 0;
        do {
          if (at(i) == "(") ++depth;
          if (at(i) == ")") --depth;
          ++i;
        } while (i < t_->size() && depth > 0);
      } else {
        return i;
      }
    }
  }

  // From i, the index of the first "{" or ";" outside angle brackets and parentheses.
  std::size_t findBodyOrEnd(std::size_t i) const {
    // For `: Base<T> {` the brace is found after the template arguments have closed. If neither
    // "{" nor ";" follows, the result is the token count, for which at() gives an empty string.
    int depth = 0;
    for (; i < t_->size(); ++i) {
      const std::string& x = at(i);
      if (x == "<" || x == "(") ++depth;
      else if ((x == ">" || x == ")") && depth > 0) --depth;
      else if (depth == 0 && (x == "{" || x == ";")) return i;
    }
    return i;
  }

  // The returned index is always greater than `i`; run() relies on that to end.
  std::size_t step(std::size_t i) {
    const std::string& x = at(i);
    // A brace that no other handler has claimed opens a function body, an initialiser or the like.
    // It is pushed all the same, so that its "}" pops this entry and not an enclosing namespace.
    if (x == "{") {
      scopes_.push_back({ScopeKind::other, {}});
      return i + 1;
    }
    if (x == "}") {
      if (!scopes_.empty()) scopes_.pop_back();
      return i + 1;
    }
    if (x == "namespace") return onNamespace(i);
    if (x == "extern" && at(i + 1) == "\"" && at(i + 2) == "{") {
      scopes_.push_back({ScopeKind::transparent, {}});
      return i + 3;
    }
    if (x == "using") return onUsing(i);
    if (x == "enum") return onType(i, true);
    // Template parameters such as `class T` also get this far; onType() returns without a scope
    // because neither a body nor a base clause follows.
    if ((x == "class" || x == "struct" || x == "union") && at(i - 1) != "friend") return onType(i, false);
    return i + 1;
  }

  std::size_t onNamespace(std::size_t i) {
    std::size_t j = i + 1;
    std::string name;
    while (isIdentifier(at(j)) || at(j) == "::") {
      // "inline" is left out of the name, so `namespace a::inline b` is recorded as "a::b".
      if (at(j) != "inline") name += at(j);
      ++j;
    }
    if (at(j) == "{") {
      scopes_.push_back({name.empty() ? ScopeKind::anonymous : ScopeKind::named, name});
      return j + 1;
    }
    return j;  // an alias or a using-directive
  }

  std::size_t onUsing(std::size_t i) {
    // Only `using Name =` is an alias; using-declarations and using-directives are stepped over.
    if (isIdentifier(at(i + 1)) && at(i + 1) != "namespace" && at(i + 2) == "=") {
      const std::string name = at(i + 1);
      std::size_t j = i + 3;
      std::string target;
      int depth = 0;
      for (; j < t_->size() && !(depth == 0 && at(j) == ";"); ++j) {
        if (at(j) == "(" || at(j) == "<" || at(j) == "{") ++depth;
        if (at(j) == ")" || at(j) == ">" || at(j) == "}") --depth;
        // Joining tokens with spaces makes the text independent of how the source was laid out, so
        // findTypeNameClashes() can compare aliases from two files as strings.
        target += at(j) + " ";
      }
      record(name, i + 1, "alias", target);
      return j;
    }
    return i + 1;
  }

  std::size_t onType(std::size_t i, bool isEnum) {
    std::size_t j = i + 1;
    if (isEnum && (at(j) == "class" || at(j) == "struct")) ++j;
    j = skipAttributes(j);
    std::string name;
    j = readName(j, name);
    const bool specialisation = at(j) == "<";
    if (at(j) == "final") ++j;
    // Forward declarations and variables of an elaborated type leave here without a scope. For an
    // enum the walk resumes after the name, so the "class" in `enum class` is not taken for a
    // class of its own.
    if (!(at(j) == "{" || at(j) == ":" || specialisation)) return isEnum ? j : i + 1;
    const std::size_t body = at(j) == "{" ? j : findBodyOrEnd(j);
    if (at(body) != "{") return body;
    // A specialisation repeats the primary template's name legitimately, so it is not recorded,
    // and neither are the types nested in it. The scope is still pushed to match the closing
    // brace.
    if (specialisation || name.empty()) {
      scopes_.push_back({ScopeKind::other, {}});
    } else {
      record(name, i, isEnum ? "enum" : at(i));
      scopes_.push_back({ScopeKind::named, name});
    }
    // Continues inside the body rather than after it, which is how nested types are found.
    return body + 1;
  }

  std::string file_;
  // Owned by the caller and shared by the collectors of all files, so definitions of one name from
  // different files meet in one list.
  std::map<std::string, std::vector<Definition>>& out_;
  const std::vector<Token>* t_ = nullptr;
  std::vector<Scope> scopes_;
};

}  // namespace

// Gathers the definitions of all folders first and compares them afterwards, since a clash needs
// two files. A name that clashes is reported with each of its definitions, in the map's
// alphabetical order of names.
std::vector<TypeClash> findTypeNameClashes(const fs::path& root) {
  std::map<std::string, std::vector<Definition>> definitions;
  for (const char* folder : {"app", "engine", "plugins", "runner", "tests"}) {
    for (const std::string& file : sourcesUnder(root, folder)) {
      if (fs::path(file).filename() == "CMakeLists.txt") continue;
      // The token vector is a temporary that lives until the end of this statement, which covers
      // the pointer run() keeps to it.
      TypeCollector(file, definitions).run(tokenize(readText(root / file)));
    }
  }
  std::vector<TypeClash> clashes;
  for (const auto& [name, defs] : definitions) {
    bool clash = false;
    for (const Definition& a : defs) {
      for (const Definition& b : defs) {
        // Repeated definitions within one file, for instance in preprocessor branches, are not a
        // clash; neither are aliases in two files that name the same target. An alias against a
        // struct is one.
        if (a.file == b.file) continue;
        if (a.kind == "alias" && b.kind == "alias" && a.aliasOf == b.aliasOf) continue;
        clash = true;
      }
    }
    if (!clash) continue;
    TypeClash c{name, {}};
    for (const Definition& d : defs) c.definitions.push_back(d.file + ":" + std::to_string(d.line) + " (" + d.kind + ")");
    clashes.push_back(std::move(c));
  }
  return clashes;
}

namespace {

// "CatalogScreen" -> "catalog_screen", "LeitorDaListaM3u" -> "leitor_da_lista_m3u",
// "Pcre2Pattern" -> "pcre2_pattern", "XMLReader" -> "xml_reader".
std::string snakeCase(const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (std::isupper(c) && i > 0) {
      const unsigned char before = static_cast<unsigned char>(name[i - 1]);
      const bool nextLower = i + 1 < name.size() && std::islower(static_cast<unsigned char>(name[i + 1]));
      // An underscore goes before a capital that follows a lower-case letter or digit, or that
      // ends a run of capitals. In "XMLReader" the M and L are followed by capitals and get none,
      // while the R is followed by "e" and gives "xml_reader".
      if (std::islower(before) || std::isdigit(before) || (std::isupper(before) && nextLower)) out += '_';
    }
    out += static_cast<char>(std::tolower(c));
  }
  return out;
}

// Walks a header's tokens for its main types: classes and structs at namespace scope (not
// nested in a type or a function, not in an anonymous namespace) that declare a member function
// or a constructor. Operators do not count, so a plain aggregate with `==` stays one.
class MainTypeFinder {
 public:
  explicit MainTypeFinder(const std::vector<Token>& t) : t_(t) {}

  std::vector<MainType> run() {
    // The flags are pushed and popped with the braces, and a type counts only while all of them
    // are true. One function body or anonymous namespace on the stack is enough to rule out what
    // it contains.
    std::vector<bool> namedNamespace;  // one per open brace: a named namespace (or extern "C")?
    for (std::size_t i = 0; i < t_.size(); ++i) {
      const std::string& x = at(i);
      if (x == "namespace") {
        std::size_t j = i + 1;
        bool named = false;
        while (isIdentifier(at(j)) || at(j) == "::") named |= isIdentifier(at(j++)) && at(j - 1) != "inline";
        if (at(j) == "{") {
          namedNamespace.push_back(named);
          // Moves to the brace just handled; otherwise the loop would push it a second time as an
          // unnamed one.
          i = j;
        }
      } else if (x == "extern" && at(i + 1) == "\"" && at(i + 2) == "{") {
        namedNamespace.push_back(true);
        i += 2;
      } else if (x == "{") {
        namedNamespace.push_back(false);
      } else if (x == "}") {
        if (!namedNamespace.empty()) namedNamespace.pop_back();
      } else if ((x == "class" || x == "struct") && at(i - 1) != "enum" && at(i - 1) != "friend" &&
                 std::all_of(namedNamespace.begin(), namedNamespace.end(), [](bool n) { return n; })) {
        // Lands on the closing brace of a definition, so nested types are never visited and the
        // type's own braces never reach the stack. For anything else the index comes back
        // unchanged and the loop moves on by one.
        i = onType(i);
      }
    }
    return found_;
  }

 private:
  const std::string& at(std::size_t i) const {
    static const std::string end;
    return i < t_.size() ? t_[i].text : end;
  }

  // Returns the index of the type's closing brace (or where its declaration ends).
  std::size_t onType(std::size_t i) {
    std::size_t j = i + 1;
    while (at(j) == "[" || at(j) == "alignas") j = skipGroup(j);
    if (!isIdentifier(at(j))) return i;
    const std::string name = at(j++);
    if (at(j) == "<" || at(j) == "::") return i;  // a specialisation or a nested type's definition
    if (at(j) == "final") ++j;
    if (at(j) == ":") {
      // Skips the base clause: in `: Base<T> {` only a brace outside angle brackets and
      // parentheses opens the body.
      int depth = 0;
      while (j < t_.size() && !(depth == 0 && (at(j) == "{" || at(j) == ";"))) {
        if (at(j) == "<" || at(j) == "(") ++depth;
        if ((at(j) == ">" || at(j) == ")") && depth > 0) --depth;
        ++j;
      }
    }
    if (at(j) != "{") return i;  // a forward declaration, or a variable of an elaborated type
    const std::size_t close = matching(j);
    // The line reported is that of the "class" or "struct" keyword.
    if (declaresFunction(j + 1, close)) found_.push_back({name, t_[i].line});
    return close;
  }

  // [[...]] or alignas(...) starting at i: the index after it.
  std::size_t skipGroup(std::size_t i) const {
    const std::string open = at(i) == "[" ? "[" : "(";
    const std::string close = open == "[" ? "]" : ")";
    if (at(i) == "alignas") ++i;
    int depth = 0;
    do {
      if (at(i) == open) ++depth;
      if (at(i) == close) --depth;
      ++i;
    } while (i < t_.size() && depth > 0);
    return i;
  }

  // `open` must be the index of a "{". Without a matching brace the token count is returned, which
  // ends the loop in run().
  std::size_t matching(std::size_t open) const {
    int depth = 0;
    for (std::size_t i = open; i < t_.size(); ++i) {
      if (at(i) == "{") ++depth;
      if (at(i) == "}" && --depth == 0) return i;
    }
    return t_.size();
  }

  // Whether the member declarations in (begin, end) declare a function: a "(" right after a
  // name, outside nested braces, template arguments and initialisers.
  bool declaresFunction(std::size_t begin, std::size_t end) const {
    // Words that can stand before a "(" without declaring a member function. "operator" covers
    // `operator()`, and the `at(i - 2)` test below covers conversions such as `operator bool()`.
    static const std::set<std::string> notFunctions{"static_assert", "decltype", "alignas", "alignof", "sizeof",
                                                    "noexcept", "requires", "__attribute__", "operator"};
    int braces = 0, angles = 0;
    bool initialiser = false;
    for (std::size_t i = begin; i < end; ++i) {
      const std::string& x = at(i);
      if (x == "{") ++braces;
      else if (x == "}") --braces;
      // Skips inline bodies and braced initialisers, where calls would look like declarations.
      if (braces > 0 || x == "}") continue;
      if (x == ";") {
        initialiser = false;
        angles = 0;
      } else if (x == "=") {
        // Up to the next ";" a "(" belongs to a value, as in `int x = f();`, and does not count.
        initialiser = true;
      } else if (x == "<" && i > begin && (isIdentifier(at(i - 1)) || at(i - 1) == ">")) {
        // Parentheses inside template arguments are ignored, so `std::function<void(int)> done;`
        // is a data member and leaves its struct a plain aggregate.
        ++angles;
      } else if (x == ">" && angles > 0) {
        --angles;
      } else if (x == "(" && !initialiser && angles == 0 && i > begin && isIdentifier(at(i - 1)) &&
                 !notFunctions.count(at(i - 1)) && at(i - 2) != "operator") {
        return true;
      }
    }
    return false;
  }

  const std::vector<Token>& t_;
  std::vector<MainType> found_;
};

}  // namespace

// The finder only refers to the token vector; the temporary lives until run() has returned its own
// copy of the result.
std::vector<MainType> findMainTypes(const std::string& source) { return MainTypeFinder(tokenize(source)).run(); }

namespace {

// The quoted includes of `text`, as written ("app/x/y.hpp").
std::vector<std::string> quotedIncludes(const std::string& text) {
  // Works on the raw lines because tokenize() drops directives. Space around the "#" is accepted,
  // and an include in angle brackets has no quote and is passed over.
  std::vector<std::string> found;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') continue;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) continue;
    const std::size_t open = line.find('"', i + 7);
    const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close != std::string::npos) found.push_back(line.substr(open + 1, close - open - 1));
  }
  return found;
}

std::string folderOf(const std::string& file) { return fs::path(file).parent_path().generic_string(); }

// The product files (demo programs aside) with what each includes, directly or through other
// headers, and the identifiers each names.
class ProductSources {
 public:
  // Reads each file once and keeps its includes and identifiers under its path from the root. An
  // include is matched to a file only if it is written as that same path.
  explicit ProductSources(const fs::path& root) {
    for (const char* folder : {"app", "runner", "plugins", "engine"})
      for (const std::string& file : sourcesUnder(root, folder)) {
        if (!isSourceFile(file) || isDemo(file)) continue;
        const std::string text = readText(root / file);
        direct_[file] = quotedIncludes(text);
        std::set<std::string>& names = names_[file];
        for (const Token& t : tokenize(text))
          if (isIdentifier(t.text)) names.insert(t.text);
      }
  }

  // Files of folders other than `header`'s that reach `header` and name `type`.
  std::vector<std::string> usersElsewhere(const std::string& header, const std::string& type) {
    std::vector<std::string> users;
    // The cheap tests come first, so the include graph is followed only for files in another
    // folder that name the type. Users come out in path order.
    for (const auto& [file, names] : names_)
      if (folderOf(file) != folderOf(header) && names.count(type) && reached(file).count(header)) users.push_back(file);
    return users;
  }

 private:
  // Follows includes recursively and remembers the result per file. An included path that is not
  // among the product files gets an empty set. References into the map stay valid while the
  // recursion adds entries, because std::map does not move its elements.
  const std::set<std::string>& reached(const std::string& file) {
    if (const auto it = reached_.find(file); it != reached_.end()) return it->second;
    std::set<std::string>& all = reached_[file];  // empty while being filled: cycles end here
    const auto direct = direct_.find(file);
    if (direct == direct_.end()) return all;
    std::set<std::string> found;
    for (const std::string& included : direct->second) {
      found.insert(included);
      const std::set<std::string>& further = reached(included);
      found.insert(further.begin(), further.end());
    }
    return reached_[file] = std::move(found);
  }

  std::map<std::string, std::vector<std::string>> direct_;
  std::map<std::string, std::set<std::string>> names_;
  // Filled on demand by reached(), which is why usersElsewhere() is not const.
  std::map<std::string, std::set<std::string>> reached_;
};

}  // namespace

// Reports a main type in a header under app/ whose file name is not the type's name in snake case,
// but only if a file in another folder uses it. `allowed` lists exceptions by the key "file:Type";
// its values are not read here.
std::vector<Violation> checkFilePerType(const fs::path& root, const std::map<std::string, std::string>& allowed) {
  std::vector<Violation> found;
  ProductSources sources(root);
  for (const std::string& file : sourcesUnder(root, "app")) {
    const fs::path path(file);
    if (path.extension() != ".hpp" || isDemo(file)) continue;
    for (const MainType& type : findMainTypes(readText(root / file))) {
      const std::string expected = snakeCase(type.name);
      // Both tests come before the search for users, which may have to walk the include graph.
      if (expected == path.stem().string() || allowed.count(file + ":" + type.name)) continue;
      const std::vector<std::string> users = sources.usersElsewhere(file, type.name);
      if (users.empty()) continue;
      // Names only the first user as evidence. A CatalogScreen found in "screens.hpp" is reported
      // as belonging in "catalog_screen.hpp".
      found.push_back({file, type.line,
                       type.name + " is a main type that " + users.front() + " uses: it lives in " + expected + ".hpp"});
    }
  }
  return found;
}

}  // namespace narvo::test
