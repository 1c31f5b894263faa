#include "tests/structure/source_rules.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_home.hpp"

namespace narvo::test {
namespace {

std::string describe(const std::vector<Violation>& violations) {
  std::string text;
  for (const Violation& v : violations) text += v.file + ":" + std::to_string(v.line) + ": " + v.what + "\n";
  return text;
}

std::string describe(const std::vector<TypeClash>& clashes) {
  std::string text;
  for (const TypeClash& c : clashes) {
    text += c.name + " defined in";
    for (const std::string& d : c.definitions) text += " " + d;
    text += "\n";
  }
  return text;
}

TEST(SourceRulesTest, TheTreeKeepsItsLayers) {
  const auto violations = checkLayering(NARVO_SOURCE_DIR);
  EXPECT_TRUE(violations.empty()) << describe(violations);
}

TEST(SourceRulesTest, NoTwoFilesDefineOneTypeName) {
  const auto clashes = findTypeNameClashes(NARVO_SOURCE_DIR);
  EXPECT_TRUE(clashes.empty()) << describe(clashes);
}

struct LayeringCase {
  const char* file;
  const char* text;
  std::size_t violations;
};

TEST(SourceRulesTest, WrongIncludesAndLinksAreFound) {
  const LayeringCase cases[] = {
      {"app/core/net/a.cpp", "#include \"app/shell/janela_desktop.hpp\"\n", 1},
      {"app/core/a.hpp", "#pragma once\n  #  include \"app/ui_kit/cores.hpp\"\n", 1},
      {"app/core/a.hpp", "#include \"app/l10n/ui/toolkit_locale.hpp\"\n", 1},
      {"app/core/a.hpp", "#include \"app/bootstrap/bootstrap.hpp\"\n#include \"app/catalogue/x.hpp\"\n", 2},
      {"app/core/a.cpp", "#include \"app/core/async/task.hpp\"\n#include <glib.h>\n", 0},
      {"app/core/a.cpp", "// #include \"app/shell/janela_desktop.hpp\" was here\n", 0},
      {"app/shell/a.cpp", "#include <gtkmm/box.h>\n", 1},
      {"app/content/a.cpp", "#include <gdk/gdk.h>\n#include <gtk/gtk.h>\n", 2},
      {"app/shell/ui/a.cpp", "#include <gtkmm/box.h>\n", 0},
      {"app/ui_kit/images/a.hpp", "#include <gdk-pixbuf/gdk-pixbuf.h>\n", 0},
      {"app/core/x/CMakeLists.txt", "target_link_libraries(x PRIVATE narvo_core_log narvo_ui_kit_images)\n", 1},
      {"app/core/x/CMakeLists.txt", "target_link_libraries(x PRIVATE PkgConfig::GTK3)\n", 1},
      {"app/core/x/CMakeLists.txt", "target_link_libraries(x PRIVATE narvo_core_settings)  # not narvo_shell\n", 0},
      {"app/shell/CMakeLists.txt", "target_link_libraries(x PRIVATE narvo_ui_kit)\n", 0},
  };
  for (const LayeringCase& c : cases) {
    TempDir root;
    writeFile(root.path() / c.file, c.text);
    const auto violations = checkLayering(root.path());
    EXPECT_EQ(violations.size(), c.violations) << c.file << ": " << c.text << describe(violations);
  }
}

TEST(SourceRulesTest, TheReportNamesFileLineAndRule) {
  TempDir root;
  writeFile(root.path() / "app/core/api/a.cpp", "#include <string>\n\n#include \"app/shell/janela_desktop.hpp\"\n");
  const auto violations = checkLayering(root.path());
  ASSERT_EQ(violations.size(), 1u);
  EXPECT_EQ(describe(violations),
            "app/core/api/a.cpp:3: includes app/shell/janela_desktop.hpp (the core depends on nothing above it)\n");
}

struct ClashCase {
  const char* first;
  const char* second;
  std::size_t clashes;
};

TEST(SourceRulesTest, TypeNameClashesAcrossFiles) {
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
    writeFile(root.path() / "tests/x/second.cpp", c.second);
    const auto clashes = findTypeNameClashes(root.path());
    EXPECT_EQ(clashes.size(), c.clashes) << c.first << "  |  " << c.second << "\n" << describe(clashes);
  }
}

TEST(SourceRulesTest, AClashNamesTheTypeAndBothDefinitions) {
  TempDir root;
  writeFile(root.path() / "app/ui_kit/menu.hpp", "#pragma once\nnamespace narvo::ui_kit {\nenum class EstiloDeTexto { item };\n}\n");
  writeFile(root.path() / "app/ui_kit/markdown/estilos.hpp", "namespace narvo {\nnamespace ui_kit {\nstruct EstiloDeTexto {};\n}\n}\n");
  EXPECT_EQ(describe(findTypeNameClashes(root.path())),
            "narvo::ui_kit::EstiloDeTexto defined in app/ui_kit/markdown/estilos.hpp:3 (struct) "
            "app/ui_kit/menu.hpp:3 (enum)\n");
}

}  // namespace
}  // namespace narvo::test
