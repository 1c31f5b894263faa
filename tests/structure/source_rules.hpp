#pragma once
// Rules over the source tree that the compiler does not enforce: which folders may include
// which, and that no two files define one fully qualified type. Reads files only; any thread.
#include <filesystem>
#include <string>
#include <vector>

namespace narvo::test {

// One broken rule: "app/core/x.cpp:3: includes app/shell/y.hpp (core depends on nothing above it)".
struct Violation {
  std::string file;  // relative to the scanned root
  int line = 0;
  std::string what;
};

// Under root/app: files of app/core include nothing of the subsystems above the core (shell,
// UI kit, the catalogue's toolkit side, the later subsystems, the bootstrap), and app/core's
// CMake files link none of their targets; code outside `ui/` folders includes no GTK, GDK or
// gtkmm header (the kit's demo program and the library's entry excepted).
std::vector<Violation> checkLayering(const std::filesystem::path& root);

// A fully qualified class, struct, union, enum or alias name defined in more than one file
// under root's app/, engine/, plugins/, runner/ and tests/ folders. Forward declarations,
// specialisations and names inside anonymous namespaces or functions do not count; two aliases
// to the same spelling do not clash.
struct TypeClash {
  std::string name;                        // "narvo::ui_kit::EstiloDeTexto"
  std::vector<std::string> definitions;    // "app/ui_kit/regras_do_menu.hpp:38 (enum)", ...
};
std::vector<TypeClash> findTypeNameClashes(const std::filesystem::path& root);

}  // namespace narvo::test
