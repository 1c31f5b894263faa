// Test entry shared by every suite: pinned locale and zone; GTK when a display is present.
// One executable holds the tests of a whole area; --narvo_sources=a_test.cpp,b_test.cpp (paths
// from the source root) keeps only the tests defined in those files, on top of --gtest_filter.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kSourcesFlag = "--narvo_sources=";

// Takes the flag out of argv, so gtest and GTK never see it (nor a death test's child).
std::vector<std::string> takeSources(int& argc, char** argv) {
  std::vector<std::string> sources;
  int kept = 0;
  for (int i = 0; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (i > 0 && arg.starts_with(kSourcesFlag)) {
      std::string_view list = arg.substr(kSourcesFlag.size());
      while (!list.empty()) {
        auto comma = list.find(',');
        if (comma != 0) sources.emplace_back(list.substr(0, comma));
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
      }
      continue;
    }
    argv[kept++] = argv[i];
  }
  argc = kept;
  argv[argc] = nullptr;
  return sources;
}

// __FILE__ is whatever path the compiler was given (absolute, or relative under ccache's base
// directory); the source's path from the root must end it at a folder boundary.
bool definedIn(const char* file, const std::vector<std::string>& sources) {
  std::string_view path = file ? file : "";
  for (const auto& source : sources) {
    if (path == source) return true;
    if (path.size() > source.size() && path.ends_with(source) &&
        path[path.size() - source.size() - 1] == '/')
      return true;
  }
  return false;
}

// Adds every test not defined in the sources to the negative part of the filter.
// Returns how many tests remain selectable.
int keepOnlySources(const std::vector<std::string>& sources) {
  std::string filter = GTEST_FLAG_GET(filter);
  auto dash = filter.find('-');
  std::string positive = dash == std::string::npos ? filter : filter.substr(0, dash);
  std::string negative = dash == std::string::npos ? "" : filter.substr(dash + 1);
  if (positive.empty()) positive = "*";
  int kept = 0;
  auto* unit = testing::UnitTest::GetInstance();
  for (int s = 0; s < unit->total_test_suite_count(); ++s) {
    const auto* suite = unit->GetTestSuite(s);
    std::vector<std::string> others;
    int ours = 0;
    for (int t = 0; t < suite->total_test_count(); ++t) {
      const auto* info = suite->GetTestInfo(t);
      if (definedIn(info->file(), sources))
        ++ours;
      else
        others.push_back(std::string(suite->name()) + "." + info->name());
    }
    kept += ours;
    if (ours == 0) others = {std::string(suite->name()) + ".*"};
    for (const auto& name : others) {
      if (!negative.empty()) negative += ':';
      negative += name;
    }
  }
  GTEST_FLAG_SET(filter, negative.empty() ? positive : positive + "-" + negative);
  return kept;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("TZ", "UTC", 1);
  std::setlocale(LC_ALL, "C.UTF-8");
  auto sources = takeSources(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  if (!sources.empty() && keepOnlySources(sources) == 0) {
    std::fprintf(stderr, "no test is defined in --narvo_sources\n");
    return 1;
  }
  if (std::getenv("DISPLAY")) gtk_init_check(&argc, &argv);
  return RUN_ALL_TESTS();
}
