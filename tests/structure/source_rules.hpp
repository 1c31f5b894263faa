#pragma once
// Rules over the source tree that the compiler does not enforce: which folders may include
// which, that no two files define one fully qualified type, and that a main type other folders
// use lives in the header named after it. Reads files only; any thread.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace narvo::test {

// One broken rule: "app/shell/x.cpp:3: includes app/frame/y.hpp (app/frame is above app/shell in
// the layer table)".
struct Violation {
  std::string file;  // relative to the scanned root
  int line = 0;
  std::string what;
};

// The folders of the layer table in `markdown` (docs/ARCHITECTURE.md), bottom first: the rows
// whose first cell is a folder in backquotes, in the first table under the heading that names
// the "Layer table", which lists them from the top down. Empty without such a table.
std::vector<std::string> readLayerTable(const std::filesystem::path& markdown);

// Under root/app, with `layers` bottom first: every folder of app/ is in the table; a file
// includes nothing of a folder above its own, and a CMake file links no target of one (a
// target's folder is where the tree defines it, else its name's: narvo_<folder>[_<part>]);
// demo programs, which sit above the layers as tests do, are not checked. Code outside `ui/`
// folders includes no GTK, GDK or gtkmm header (the kit's demo program and the library's entry
// excepted), and app/core's CMake files link no GTK.
std::vector<Violation> checkLayering(const std::filesystem::path& root, const std::vector<std::string>& layers);

// A fully qualified class, struct, union, enum or alias name defined in more than one file
// under root's app/, engine/, plugins/, runner/ and tests/ folders. Forward declarations,
// specialisations and names inside anonymous namespaces or functions do not count; two aliases
// to the same spelling do not clash.
struct TypeClash {
  std::string name;                        // "narvo::ui_kit::EstiloDeTexto"
  std::vector<std::string> definitions;    // "app/ui_kit/regras_do_menu.hpp:38 (enum)", ...
};
std::vector<TypeClash> findTypeNameClashes(const std::filesystem::path& root);

// A main type: a class or struct at namespace scope that declares a member function or a
// constructor (operators aside). Plain aggregates, enums, aliases, free functions and nested
// or file-local helpers are not main types.
struct MainType {
  std::string name;
  int line = 0;
};
std::vector<MainType> findMainTypes(const std::string& source);

// Under root/app, a main type of a header (demo programs aside) that a product file of another
// folder names (through that header, directly or not) lives in the header named after it,
// snake_case: `CatalogScreen` in catalog_screen.hpp. A type only its own folder uses may sit in
// its owner's header. `allowed` holds the exceptions as "app/x/file.hpp:TypeName".
std::vector<Violation> checkFilePerType(const std::filesystem::path& root,
                                        const std::map<std::string, std::string>& allowed);

}  // namespace narvo::test
