/*
 * Tests the source tree rules in two ways: against the real tree under NARVO_SOURCE_DIR, where a
 * broken rule fails the build's tests, and against tiny trees written into temporary directories,
 * where the expected outcome is known. The results go through the describe overloads, which give
 * both the failure message for the real tree and the exact text some small trees are compared
 * with. The layer table comes from docs/ARCHITECTURE.md and also judges most of the small layering
 * trees, so moving a row in that document can change their expected counts.
 */
#include "tests/structure/source_rules.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "tests/support/temp_home.hpp"

namespace narvo::test {
namespace {

namespace fs = std::filesystem;

// Gives one line per violation in the order the checker returned them, without sorting, so tests
// that compare the text also fix that order. No violations give an empty string, which is what the
// tests of clean trees expect. Every entry ends in a newline, the last one too, so expected texts
// must end in one.
std::string describe(const std::vector<Violation>& violations) {
  std::string text;
  for (const Violation& v : violations) text += v.file + ":" + std::to_string(v.line) + ": " + v.what + "\n";
  return text;
}

// Puts a space before each definition and the newline only after the last, so two definitions of
// one type read "n::T defined in a.hpp:3 (struct) b.hpp:3 (enum)" on a single line.
std::string describe(const std::vector<TypeClash>& clashes) {
  std::string text;
  for (const TypeClash& c : clashes) {
    text += c.name + " defined in";
    for (const std::string& d : c.definitions) text += " " + d;
    text += "\n";
  }
  return text;
}

// Reads the table on the first call and hands out the same vector afterwards. Callers rely on
// that: they subtract iterators taken from separate calls, which is only valid within one
// container.
const std::vector<std::string>& layers() {
  static const std::vector<std::string> table = readLayerTable(fs::path(NARVO_SOURCE_DIR) / "docs/ARCHITECTURE.md");
  return table;
}

// Pins both ends of the table and a few neighbouring pairs rather than the whole list, so a new
// folder can be added without touching this test.
TEST(SourceRulesTest, TheLayerTableRunsFromTheCoreToTheLibraryEntry) {
  // This has to be an ASSERT: front() and back() on an empty vector are undefined, so the test
  // must stop here when no table was read.
  ASSERT_GE(layers().size(), 3u) << "docs/ARCHITECTURE.md has no layer table";
  EXPECT_EQ(layers().front(), "app/core");
  EXPECT_EQ(layers().back(), "app");
  // The halves of the catalogue's neighbours sit on either side of it.
  auto at = [](const char* folder) { return std::find(layers().begin(), layers().end(), folder) - layers().begin(); };
  // Position 0 is the bottom layer, so "less than" means "below". A folder missing from the table
  // gets the position size(), past every real one, so a missing left-hand name fails the
  // comparison.
  EXPECT_LT(at("app/sources"), at("app/catalogue"));
  EXPECT_LT(at("app/catalogue"), at("app/catalogue_data"));
  EXPECT_LT(at("app/shell"), at("app/browse"));
  EXPECT_LT(at("app/bootstrap"), at("app/frame"));
}

TEST(SourceRulesTest, TheTreeKeepsItsLayers) {
  // The root is the whole source directory, not app/, because the checker looks for app/ beneath
  // it and reports paths relative to it.
  const auto violations = checkLayering(NARVO_SOURCE_DIR, layers());
  EXPECT_TRUE(violations.empty()) << describe(violations);
}

// The helper structs of this file sit in an anonymous namespace, so they do not count as
// definitions, and the types spelled inside its string literals must not count either.
TEST(SourceRulesTest, NoTwoFilesDefineOneTypeName) {
  const auto clashes = findTypeNameClashes(NARVO_SOURCE_DIR);
  EXPECT_TRUE(clashes.empty()) << describe(clashes);
}

// A tree of a single file. The path decides both the layer the file belongs to and whether it is
// read as C++ or as CMake; `violations` is how many reports it must give. The headers it includes
// do not exist in the tree, so the verdict rests on the included path alone.
struct LayeringCase {
  const char* file;
  const char* text;
  std::size_t violations;
};

TEST(SourceRulesTest, WrongIncludesAndLinksAreFound) {
  // Each offending include or target counts once, so linking narvo_playback and narvo_browse_ui
  // from app/library/ui gives 2. Folder names are matched whole: narvo_catalogue_data_local
  // belongs to app/catalogue_data, not to app/catalogue with a part named data_local, and so is
  // above app/catalogue and gives 1. app/extras gives 1 although it includes only the bottom
  // layer, because the folder itself is not in the table. Text behind a comment sign, in C++ or
  // CMake, gives nothing.
  const LayeringCase cases[] = {
      {"app/core/net/a.cpp", "#include \"app/shell/janela_desktop.hpp\"\n", 1},
      {"app/core/a.hpp", "#pragma once\n  #  include \"app/ui_kit/cores.hpp\"\n", 1},
      {"app/core/a.hpp", "#include \"app/l10n/ui/toolkit_locale.hpp\"\n", 1},
      {"app/core/a.hpp", "#include \"app/bootstrap/bootstrap.hpp\"\n#include \"app/catalogue/x.hpp\"\n", 2},
      {"app/core/a.cpp", "#include \"app/core/async/task.hpp\"\n#include <glib.h>\n", 0},
      {"app/core/a.cpp", "// #include \"app/shell/janela_desktop.hpp\" was here\n", 0},
      // Every edge of the table: down is allowed, up is not, a folder's name is no prefix of another's.
      {"app/sources/a.hpp", "#include \"app/catalogue/content_item.hpp\"\n", 1},
      {"app/ui_kit/images/a.cpp", "#include \"app/sources/picture_urls.hpp\"\n", 0},
      {"app/catalogue/a.cpp", "#include \"app/sources/m3u_functions.hpp\"\n#include \"app/catalogue_data/trending.hpp\"\n", 1},
      {"app/catalogue_data/a.cpp", "#include \"app/catalogue/content_item.hpp\"\n#include \"app/ui_kit/images/x.hpp\"\n", 0},
      {"app/shell/a.hpp", "#include \"app/catalogue/content_item.hpp\"\n#include \"app/frame/fluxo_de_inicio.hpp\"\n", 1},
      {"app/shell/ui/a.cpp", "#include \"app/account/ui/portao_de_conta.hpp\"\n", 1},
      {"app/account/ui/a.cpp", "#include \"app/shell/janela_desktop.hpp\"\n", 0},
      {"app/library/ui/a.cpp", "#include \"app/browse/ui/content_actions.hpp\"\n", 1},
      {"app/playback/a.hpp", "#include \"app/library/download_item.hpp\"\n#include \"app/settings/x.hpp\"\n", 1},
      {"app/browse/ui/a.cpp", "#include \"app/library/ui/download_actions.hpp\"\n#include \"app/settings/ui/x.hpp\"\n", 0},
      {"app/bootstrap/a.hpp", "#include \"app/browse/buscas_recentes.hpp\"\n#include \"app/frame/ui/casca_desktop.hpp\"\n", 1},
      {"app/frame/ui/a.cpp", "#include \"app/bootstrap/bootstrap.hpp\"\n#include \"app/browse/ui/home_screen.hpp\"\n", 0},
      {"app/main.cpp", "#include \"app/frame/ui/raiz_do_aplicativo.hpp\"\n", 0},
      {"app/library/ui/demo/main.cpp", "#include \"app/browse/ui/content_actions.hpp\"\n", 0},
      {"app/extras/a.cpp", "#include \"app/core/async/task.hpp\"\n", 1},
      // GTK only under ui/.
      {"app/shell/a.cpp", "#include <gtkmm/box.h>\n", 1},
      {"app/sources/a.cpp", "#include <gdk/gdk.h>\n#include <gtk/gtk.h>\n", 2},
      {"app/shell/ui/a.cpp", "#include <gtkmm/box.h>\n", 0},
      {"app/ui_kit/images/a.hpp", "#include <gdk-pixbuf/gdk-pixbuf.h>\n", 0},
      // Links, by the targets' names.
      {"app/core/x/CMakeLists.txt", "target_link_libraries(x PRIVATE narvo_core_log narvo_ui_kit_images)\n", 1},
      {"app/core/x/CMakeLists.txt", "target_link_libraries(x PRIVATE PkgConfig::GTK3)\n", 1},
      {"app/core/x/CMakeLists.txt", "target_link_libraries(x PRIVATE narvo_core_settings)  # not narvo_shell\n", 0},
      {"app/shell/CMakeLists.txt", "target_link_libraries(x PRIVATE narvo_ui_kit)\n", 0},
      {"app/shell/CMakeLists.txt", "target_link_libraries(narvo_shell\n  PUBLIC narvo_catalogue\n  PRIVATE narvo_frame_ui)\n", 1},
      {"app/catalogue/CMakeLists.txt", "target_link_libraries(narvo_catalogue PUBLIC narvo_catalogue_data_local)\n", 1},
      {"app/catalogue_data/CMakeLists.txt", "target_link_libraries(x PUBLIC narvo_catalogue narvo_sources_m3u)\n", 0},
      {"app/library/ui/CMakeLists.txt", "target_link_libraries(narvo_library_ui PRIVATE narvo_playback narvo_browse_ui)\n", 2},
      {"app/library/ui/demo/CMakeLists.txt", "target_link_libraries(demo PRIVATE narvo_browse_ui)\n", 0},
  };
  for (const LayeringCase& c : cases) {
    // Each case needs a root of its own, since the checker scans the whole tree and would count
    // the files of earlier cases again.
    TempDir root;
    writeFile(root.path() / c.file, c.text);
    const auto violations = checkLayering(root.path(), layers());
    // Only the number is compared; the message adds the case and the reports found, which shows
    // which line was judged wrongly.
    EXPECT_EQ(violations.size(), c.violations) << c.file << ": " << c.text << describe(violations);
  }
}

TEST(SourceRulesTest, ATargetBelongsToTheFolderThatDefinesIt) {
  TempDir root;
  // This target's name lacks the narvo_<folder> form, so its folder can only come from the place
  // where add_library defines it.
  writeFile(root.path() / "app/browse/ui/CMakeLists.txt", "add_library(grade_de_teste STATIC a.cpp)\n");
  writeFile(root.path() / "app/shell/CMakeLists.txt",
            "add_library(narvo_shell STATIC a.cpp)\ntarget_link_libraries(narvo_shell\n  PRIVATE grade_de_teste)\n");
  // The target is defined in app/browse/ui, yet the report says app/browse: the layer is the
  // folder as the table lists it, without its sub-folder.
  EXPECT_EQ(describe(checkLayering(root.path(), layers())),
            "app/shell/CMakeLists.txt:3: links grade_de_teste (app/browse is above app/shell in the layer table)\n");
}

TEST(SourceRulesTest, TheReportNamesFileLineAndRule) {
  TempDir root;
  writeFile(root.path() / "app/core/api/a.cpp", "#include <string>\n\n#include \"app/shell/janela_desktop.hpp\"\n");
  writeFile(root.path() / "app/library/ui/a.cpp", "#include \"app/browse/ui/content_actions.hpp\"\n");
  // The folder is missing from the table but holds no file, so it must not be reported, unlike
  // app/extras with a source file in it.
  fs::create_directories(root.path() / "app/emptied/ui");  // what a move leaves: no folder to git
  EXPECT_EQ(describe(checkLayering(root.path(), layers())),
            "app/core/api/a.cpp:3: includes app/shell/janela_desktop.hpp (app/shell is above app/core in the layer table)\n"
            "app/library/ui/a.cpp:1: includes app/browse/ui/content_actions.hpp (app/browse is above app/library in the "
            "layer table)\n");
}

TEST(SourceRulesTest, TheLayerTableIsReadFromItsSection) {
  TempDir root;
  // Surrounds the real table with things to be skipped: a table under an earlier heading, the
  // header and dash rows, and a row in backquotes that a blank line separates from the table.
  writeFile(root.path() / "ARCHITECTURE.md",
            "## Areas\n\n| folder | what |\n|---|---|\n| `app/x` | not a layer |\n\n"
            "## Layers\n\n### Layer table\n\nTop first.\n\n| folder | holds |\n|---|---|\n"
            "| `app` | the entry |\n| `app/frame/` | the frame |\n| `app/core` | the core |\n\n| `app/y` | after the table |\n");
  // The document lists app, app/frame/ and app/core from the top down; the result is reversed to
  // bottom first and drops the trailing slash of app/frame/.
  EXPECT_EQ(readLayerTable(root.path() / "ARCHITECTURE.md"), (std::vector<std::string>{"app/core", "app/frame", "app"}));
  writeFile(root.path() / "EMPTY.md", "# Nothing\n");
  EXPECT_TRUE(readLayerTable(root.path() / "EMPTY.md").empty());
  // The root holds only the two markdown files, so the single violation can come from nothing but
  // the empty layer list. Without it, a renamed heading would let the real tree pass unchecked.
  EXPECT_EQ(checkLayering(root.path(), {}).size(), 1u) << "no table is itself a violation";
}

// The text of two files and the number of type names that clash between them. It counts names, not
// definitions, so one name defined in both files is 1.
struct ClashCase {
  const char* first;
  const char* second;
  std::size_t clashes;
};

TEST(SourceRulesTest, TypeNameClashesAcrossFiles) {
  // Names are compared fully qualified, so a::b written as nested namespaces or in one go is the
  // same, extern "C" adds nothing, and Item inside A differs from Item inside B. A::Impl is
  // declared in one file and defined in the other, which makes one definition. In the raw string
  // case only the T after the string counts, and "struct sockaddr_in a{}" declares a variable, not
  // a type.
  const ClashCase cases[] = {
      {"namespace n { enum class Estilo { a, b }; }", "namespace n {\nstruct Estilo {\n int x;\n};\n}", 1},
      {"namespace n { enum class E : int { a }; }", "namespace n { struct E final : Base<int> { }; }", 1},
      {"namespace a { namespace b { class T {}; } }", "namespace a::b { class T { void f() {} }; }", 1},
      {"extern \"C\" { struct S { int x; }; }", "struct S { };", 1},
      {"namespace n { using Id = std::string; }", "namespace n { using Id = int; }", 1},
      {"namespace n { using Id = std::string; }", "namespace n { using Id = std::string; }", 0},
      {"namespace n { struct T; class U; }", "namespace n { struct T { }; class U {}; }", 0},
      {"namespace n { namespace { struct T {}; } }", "namespace n { namespace { struct T {}; } }", 0},
      {"namespace n { struct T {}; }", "namespace m { struct T {}; }", 0},
      {"namespace n { struct A { struct Item {}; }; }", "namespace n { struct B { struct Item {}; }; }", 0},
      {"void f() { struct Local {}; }", "int g() { struct Local { int x; }; return 0; }", 0},
      {"namespace std { template <> struct hash<X> { }; }", "namespace std { template <> struct hash<X> {}; }", 0},
      {"template <class T, class U = int> struct P {};", "namespace q { struct P {}; }", 0},
      {"auto s = R\"x(namespace n { struct T {}; })x\"; namespace n { struct T {}; }",
       "const char* t = \"struct T {\"; struct sockaddr_in a{}; namespace n { struct U {}; }", 0},
      {"namespace n { struct A { struct Impl; }; }", "namespace n { struct A::Impl { int x; }; }", 0},
  };
  for (const ClashCase& c : cases) {
    TempDir root;
    writeFile(root.path() / "app/x/first.hpp", c.first);
    // The second file goes under tests/ while the first is under app/, so every expected clash
    // also proves that the scanned folders are compared with each other.
    writeFile(root.path() / "tests/x/second.cpp", c.second);
    const auto clashes = findTypeNameClashes(root.path());
    EXPECT_EQ(clashes.size(), c.clashes) << c.first << "  |  " << c.second << "\n" << describe(clashes);
  }
}

TEST(SourceRulesTest, AClashNamesTheTypeAndBothDefinitions) {
  TempDir root;
  writeFile(root.path() / "app/ui_kit/menu.hpp", "#pragma once\nnamespace narvo::ui_kit {\nenum class EstiloDeTexto { item };\n}\n");
  writeFile(root.path() / "app/ui_kit/markdown/estilos.hpp", "namespace narvo {\nnamespace ui_kit {\nstruct EstiloDeTexto {};\n}\n}\n");
  // The definitions come in path order, not in the order written here: "markdown/" sorts before
  // "menu.hpp". The two ways of spelling the namespace must give the same name.
  EXPECT_EQ(describe(findTypeNameClashes(root.path())),
            "narvo::ui_kit::EstiloDeTexto defined in app/ui_kit/markdown/estilos.hpp:3 (struct) "
            "app/ui_kit/menu.hpp:3 (enum)\n");
}

// Types that share a header on purpose, each with its reason.
const std::map<std::string, std::string>& filePerTypeExceptions() {
  // The key is the header's path and the type's name joined by a colon, without a line number.
  // Edits inside a header keep an entry valid; moving the header or renaming the type requires
  // changing the key.
  static const std::map<std::string, std::string> allowed{
      {"app/core/async/when_all.hpp:Join", "the awaitable state behind whenAll; nothing else names it"},
      {"app/core/async/when_all.hpp:VectorJoin", "the awaitable state behind whenAll; nothing else names it"},
      {"app/core/async/when_all.hpp:TupleJoin", "the awaitable state behind whenAll; nothing else names it"},
      {"app/core/async/cancellation.hpp:CancellationToken", "the faces of one shared cancellation state"},
      {"app/core/async/cancellation.hpp:CancellationSource", "the faces of one shared cancellation state"},
      {"app/core/async/cancellation.hpp:CancellationRegistration", "the faces of one shared cancellation state"},
      {"app/core/async/cancellation.hpp:OperationCancelled", "the faces of one shared cancellation state"},
      {"app/core/net/curl_handles.hpp:CurlSlist", "the curl handle owners, one line each, kept together"},
  };
  return allowed;
}

TEST(SourceRulesTest, EveryMainTypeLivesInTheHeaderNamedAfterIt) {
  const std::vector<Violation> found = checkFilePerType(NARVO_SOURCE_DIR, filePerTypeExceptions());
  EXPECT_TRUE(found.empty()) << describe(found);
}

// `mainTypes` lists the expected names in source order; an empty list means that the source has no
// main type.
struct MainTypeCase {
  const char* source;
  std::vector<std::string> mainTypes;
};

TEST(SourceRulesTest, AMainTypeIsAClassWithMemberFunctions) {
  // Many cases hold parentheses that are no member function: the signature inside
  // std::function<void(int)>, initialisers such as g(1), static_assert and alignas. Outer is not a
  // main type either, since the only function belongs to its nested Inner. A lone constructor,
  // destructor or static function is enough.
  const MainTypeCase cases[] = {
      {"namespace n { class A { public: A(); }; }", {"A"}},
      {"namespace n { class W : public Gtk::Box { public: ~W() override; }; }", {"W"}},
      {"namespace n { template <class T> class Box { T get() const; }; }", {"Box"}},
      {"namespace n { struct S final { static S make(); }; }", {"S"}},
      {"namespace n { struct P { int x; bool operator==(const P&) const = default; }; }", {}},
      {"namespace n { struct O { std::function<void(int)> f; int y = g(1); Q q{h(2)}; }; }", {}},
      {"namespace n { struct C { static_assert(sizeof(int) == 4); alignas(8) char b[8]; }; }", {}},
      {"namespace n { class Outer { struct Inner { void f(); }; int x; }; }", {}},
      {"namespace { class Local { void f(); }; }", {}},
      {"void f() { struct Local { void g(); }; }", {}},
      {"namespace std { template <> struct hash<X> { size_t operator()(X) const; }; }", {}},
      {"namespace n { struct Later; enum class E { a }; int free(int); }", {}},
      {"namespace n { struct A { void f(); }; struct B { int x; }; class C { C(int); }; }", {"A", "C"}},
  };
  for (const MainTypeCase& c : cases) {
    std::vector<std::string> names;
    for (const MainType& t : findMainTypes(c.source)) names.push_back(t.name);
    // Vectors compare by order as well as content, so the last case must give A and then C, with
    // the plain aggregate B between them left out.
    EXPECT_EQ(names, c.mainTypes) << c.source;
  }
}

// A whole small tree, as relative path to file text, and the exact report it must give; an empty
// `reported` means that no rule is broken.
struct FilePerTypeCase {
  const char* what;
  std::map<std::string, std::string> files;
  std::string reported;
};

TEST(SourceRulesTest, AMainTypeOtherFoldersUseLivesInItsOwnHeader) {
  const std::string screens =
      "#pragma once\nnamespace narvo::browse {\nclass CatalogScreen {\n public:\n  CatalogScreen();\n};\n}\n";
  // The function g makes CategoryTile a main type, and tile.hpp is not named after it. That case
  // passes only because app/frame, which reaches the header through category_screen.hpp, never
  // names the tile.
  const std::string tile = "#pragma once\nnamespace narvo::browse {\nclass CategoryTile {\n  void g();\n};\n}\n";
  // A report takes both conditions at once: a product file of another folder names the type, and
  // its includes lead to the header, directly or through others. Cases that lack either one expect
  // an empty text.
  const FilePerTypeCase cases[] = {
      {"in its own header, used everywhere",
       {{"app/browse/ui/catalog_screen.hpp", screens},
        {"app/frame/ui/pages.cpp", "#include \"app/browse/ui/catalog_screen.hpp\"\nnarvo::browse::CatalogScreen s;\n"}},
       ""},
      {"hidden in another header, named by another folder",
       {{"app/browse/ui/screens.hpp", screens},
        {"app/frame/ui/pages.cpp", "#include \"app/browse/ui/screens.hpp\"\nnarvo::browse::CatalogScreen s;\n"}},
       "app/browse/ui/screens.hpp:3: CatalogScreen is a main type that app/frame/ui/pages.cpp uses: it lives in "
       "catalog_screen.hpp\n"},
      {"reached through another folder's header",
       {{"app/browse/ui/screens.hpp", screens},
        {"app/frame/ui/pages.hpp", "#include \"app/browse/ui/screens.hpp\"\n"},
        {"app/shell/root.cpp", "#include \"app/frame/ui/pages.hpp\"\nvoid f(narvo::browse::CatalogScreen&);\n"}},
       "app/browse/ui/screens.hpp:3: CatalogScreen is a main type that app/shell/root.cpp uses: it lives in "
       "catalog_screen.hpp\n"},
      {"a sub-folder is another folder",
       {{"app/browse/screens.hpp", screens},
        {"app/browse/ui/pages.cpp", "#include \"app/browse/screens.hpp\"\nnarvo::browse::CatalogScreen s;\n"}},
       "app/browse/screens.hpp:3: CatalogScreen is a main type that app/browse/ui/pages.cpp uses: it lives in "
       "catalog_screen.hpp\n"},
      {"a part of its owner, used in its own folder only",
       {{"app/browse/ui/category_screen.hpp",
         "#include \"app/browse/ui/tile.hpp\"\nnamespace narvo::browse {\nclass CategoryScreen {\n  CategoryTile t;\n  "
         "void f();\n};\n}\n"},
        {"app/browse/ui/tile.hpp", tile},
        {"app/browse/ui/category_screen.cpp", "#include \"app/browse/ui/category_screen.hpp\"\nCategoryTile x;\n"},
        {"app/frame/ui/pages.cpp", "#include \"app/browse/ui/category_screen.hpp\"\nCategoryScreen s;\n"}},
       ""},
      {"other folders include the owner without naming the part",
       {{"app/browse/ui/category_screen.hpp",
         "namespace narvo::browse {\nclass CategoryScreen {\n  void f();\n};\nclass CategoryTile {\n  void g();\n};\n}\n"},
        {"app/frame/ui/pages.cpp", "#include \"app/browse/ui/category_screen.hpp\"\nCategoryScreen s;\n"}},
       ""},
      {"a name elsewhere that does not reach the header is another type",
       {{"app/browse/ui/screens.hpp", screens},
        {"app/frame/ui/pages.cpp", "namespace narvo::frame {\nstruct CatalogScreen {};\n}\n"}},
       ""},
      {"demo programs and tests do not count",
       {{"app/browse/ui/screens.hpp", screens},
        {"app/browse/ui/demo/main.cpp", "#include \"app/browse/ui/screens.hpp\"\nCatalogScreen s;\n"},
        {"app/browse/ui/demo/main.hpp", "class DemoWindow { void f(); };\n"},
        {"tests/app/browse/ui/screens_test.cpp", "#include \"app/browse/ui/screens.hpp\"\nCatalogScreen s;\n"}},
       ""},
      {"rules headers of free functions and plain aggregates",
       {{"app/browse/regras.hpp", "namespace narvo::browse {\nstruct Opcoes { int a = 0; };\nint f(Opcoes);\n}\n"},
        {"app/frame/ui/pages.cpp", "#include \"app/browse/regras.hpp\"\nnarvo::browse::Opcoes o;\n"}},
       ""},
  };
  for (const FilePerTypeCase& c : cases) {
    TempDir root;
    // The whole tree must be written before the check, because the path from a user to the type
    // may run through several of the files.
    for (const auto& [file, text] : c.files) writeFile(root.path() / file, text);
    EXPECT_EQ(describe(checkFilePerType(root.path(), {})), c.reported) << c.what;
  }
  TempDir root;
  writeFile(root.path() / "app/browse/ui/screens.hpp", screens);
  writeFile(root.path() / "app/frame/ui/pages.cpp", "#include \"app/browse/ui/screens.hpp\"\nCatalogScreen s;\n");
  // The same arrangement is reported in the cases above, so the empty result here comes from the
  // exception alone. Its key must match the header's path from the root and the bare type name.
  EXPECT_EQ(describe(checkFilePerType(root.path(), {{"app/browse/ui/screens.hpp:CatalogScreen", "a test"}})), "");
}

}  // namespace
}  // namespace narvo::test
