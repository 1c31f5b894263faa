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

std::string readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool isSourceFile(const fs::path& file) {
  static const std::set<std::string> extensions{".hpp", ".h", ".cpp", ".cc", ".inl"};
  return extensions.count(file.extension().string()) > 0;
}

// Source files under root/folder, sorted, as paths relative to root with '/' separators.
std::vector<std::string> sourcesUnder(const fs::path& root, const std::string& folder) {
  std::vector<std::string> files;
  const fs::path base = root / folder;
  if (!fs::is_directory(base)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(base)) {
    if (entry.is_regular_file() && (isSourceFile(entry.path()) || entry.path().filename() == "CMakeLists.txt"))
      files.push_back(fs::relative(entry.path(), root).generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Folders of the application library above the core.
const std::vector<std::string>& foldersAboveTheCore() {
  static const std::vector<std::string> folders{
      "app/shell/",   "app/ui_kit/",  "app/l10n/ui/", "app/catalogue/", "app/content/", "app/playback/",
      "app/account/", "app/browse/",  "app/library/", "app/settings/",  "app/bootstrap/"};
  return folders;
}

bool isGtkHeader(const std::string& header) {
  static const std::regex gtk(R"(^(gtk|gtkmm|gdk|gdkmm)(-[0-9.]+)?(/|\.h$))");
  return std::regex_search(header, gtk);
}

// Code that may include GTK although it is not under a ui/ folder: the kit's demo program and
// the library's entry, which starts gtkmm.
bool mayIncludeGtk(const std::string& file) {
  return file.find("/ui/") != std::string::npos || startsWith(file, "app/ui_kit/demo/") || file == "app/main.cpp";
}

}  // namespace

std::vector<Violation> checkLayering(const fs::path& root) {
  static const std::regex include(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
  static const std::regex upperTarget(
      R"(\b(narvo_(shell|ui_kit|l10n_ui|bootstrap|catalogue|content|playback|account|browse|library|settings)\w*|PkgConfig::GTK\w*)\b)");
  std::vector<Violation> found;
  for (const std::string& file : sourcesUnder(root, "app")) {
    const bool inCore = startsWith(file, "app/core/");
    const bool cmake = fs::path(file).filename() == "CMakeLists.txt";
    if (cmake && !inCore) continue;
    std::istringstream lines(readText(root / file));
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
      ++number;
      std::smatch m;
      if (cmake) {
        const std::string code = line.substr(0, line.find('#'));
        if (std::regex_search(code, m, upperTarget))
          found.push_back({file, number, "links " + m[1].str() + " (the core depends on nothing above it)"});
        continue;
      }
      if (!std::regex_search(line, m, include)) continue;
      const std::string header = m[1].str();
      if (inCore) {
        for (const std::string& folder : foldersAboveTheCore()) {
          if (startsWith(header, folder))
            found.push_back({file, number, "includes " + header + " (the core depends on nothing above it)"});
        }
      }
      if (isGtkHeader(header) && !mayIncludeGtk(file))
        found.push_back({file, number, "includes " + header + " (only code under a ui/ folder uses GTK)"});
    }
  }
  return found;
}

namespace {

struct Token {
  std::string text;  // identifiers and punctuation as written; every literal is "\""
  int line;
};

bool isIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentifier(const std::string& t) { return !t.empty() && isIdentifierStart(t[0]); }

// C++ tokens without comments, preprocessor lines and the contents of literals.
std::vector<Token> tokenize(const std::string& s) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  int line = 1;
  bool lineStart = true;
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
    if (s.compare(i, 2, "::") == 0) {
      tokens.push_back({"::", line});
      i += 2;
      continue;
    }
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

enum class ScopeKind { named, anonymous, transparent, other };
struct Scope {
  ScopeKind kind;
  std::string name;
};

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
  const std::string& at(std::size_t i) const {
    static const std::string end;
    return i < t_->size() ? (*t_)[i].text : end;
  }

  bool recordable() const {
    return std::all_of(scopes_.begin(), scopes_.end(), [](const Scope& s) {
      return s.kind == ScopeKind::named || s.kind == ScopeKind::transparent;
    });
  }

  std::string qualified(const std::string& name) const {
    std::string q;
    for (const Scope& s : scopes_)
      if (s.kind == ScopeKind::named) q += s.name + "::";
    return q + name;
  }

  void record(const std::string& name, std::size_t at, std::string kind, std::string aliasOf = {}) {
    if (name.empty() || !recordable()) return;
    out_[qualified(name)].push_back({file_, (*t_)[at].line, std::move(kind), std::move(aliasOf)});
  }

  // A possibly qualified name starting at i; returns the index after it.
  std::size_t readName(std::size_t i, std::string& name) const {
    name.clear();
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
    int depth = 0;
    for (; i < t_->size(); ++i) {
      const std::string& x = at(i);
      if (x == "<" || x == "(") ++depth;
      else if ((x == ">" || x == ")") && depth > 0) --depth;
      else if (depth == 0 && (x == "{" || x == ";")) return i;
    }
    return i;
  }

  std::size_t step(std::size_t i) {
    const std::string& x = at(i);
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
    if ((x == "class" || x == "struct" || x == "union") && at(i - 1) != "friend") return onType(i, false);
    return i + 1;
  }

  std::size_t onNamespace(std::size_t i) {
    std::size_t j = i + 1;
    std::string name;
    while (isIdentifier(at(j)) || at(j) == "::") {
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
    if (isIdentifier(at(i + 1)) && at(i + 1) != "namespace" && at(i + 2) == "=") {
      const std::string name = at(i + 1);
      std::size_t j = i + 3;
      std::string target;
      int depth = 0;
      for (; j < t_->size() && !(depth == 0 && at(j) == ";"); ++j) {
        if (at(j) == "(" || at(j) == "<" || at(j) == "{") ++depth;
        if (at(j) == ")" || at(j) == ">" || at(j) == "}") --depth;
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
    if (!(at(j) == "{" || at(j) == ":" || specialisation)) return isEnum ? j : i + 1;
    const std::size_t body = at(j) == "{" ? j : findBodyOrEnd(j);
    if (at(body) != "{") return body;
    if (specialisation || name.empty()) {
      scopes_.push_back({ScopeKind::other, {}});
    } else {
      record(name, i, isEnum ? "enum" : at(i));
      scopes_.push_back({ScopeKind::named, name});
    }
    return body + 1;
  }

  std::string file_;
  std::map<std::string, std::vector<Definition>>& out_;
  const std::vector<Token>* t_ = nullptr;
  std::vector<Scope> scopes_;
};

}  // namespace

std::vector<TypeClash> findTypeNameClashes(const fs::path& root) {
  std::map<std::string, std::vector<Definition>> definitions;
  for (const char* folder : {"app", "engine", "plugins", "runner", "tests"}) {
    for (const std::string& file : sourcesUnder(root, folder)) {
      if (fs::path(file).filename() == "CMakeLists.txt") continue;
      TypeCollector(file, definitions).run(tokenize(readText(root / file)));
    }
  }
  std::vector<TypeClash> clashes;
  for (const auto& [name, defs] : definitions) {
    bool clash = false;
    for (const Definition& a : defs) {
      for (const Definition& b : defs) {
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

}  // namespace narvo::test
