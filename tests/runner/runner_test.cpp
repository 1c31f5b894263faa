// Drives the real program in its own X display and D-Bus session, with a stand-in
// application library in a bundle laid out like the shipped one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <thread>

#include <sys/stat.h>

#include "tests/support/process.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/support/temp_home.hpp"

using namespace narvo::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

struct WindowInfo {
  int width = 0, height = 0;
  bool viewable = false;
};

// Parses what xwininfo prints for a window title. Without a "Width:" line there is no such window
// and the result is empty. A window that exists but is not mapped is still found, with `viewable`
// false, so the tests can tell hidden from absent.
std::optional<WindowInfo> findWindow(const std::string& title) {
  auto text = commandOutput({"xwininfo", "-name", title});
  std::smatch m;
  WindowInfo info;
  if (!std::regex_search(text, m, std::regex("Width: (\\d+)"))) return std::nullopt;
  info.width = std::stoi(m[1]);
  if (std::regex_search(text, m, std::regex("Height: (\\d+)"))) info.height = std::stoi(m[1]);
  info.viewable = text.find("Map State: IsViewable") != std::string::npos;
  return info;
}

// Tests the condition before looking at the clock, so it is evaluated at least once and again
// after each 20 ms sleep. The result is false only when a check has failed and the deadline has
// passed.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 15s) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Builds a fresh bundle in a temporary directory for each test and runs the copied program from
// there. SetUp() leaves the application library out: a test adds one with installApplication()
// before start(), or leaves it missing to see the failure.
class Runner : public testing::Test {
 protected:
  void SetUp() override {
    // NARVO_BUNDLE_DIR has to be set, since a path cannot be built from a null pointer.
    fs::path bundle = std::getenv("NARVO_BUNDLE_DIR");
    fs::copy_file(bundle / "narvo", program());  // a copy, so /proc/self/exe points into the test bundle
    fs::create_directories(dir_.path() / "lib");
    for (const char* lib : {"libnarvo_engine.so", "libnarvo_channels.so"})
      fs::create_symlink(bundle / "lib" / lib, dir_.path() / "lib" / lib);
    fs::path images = dir_.path() / "data/app_assets/assets/common/images";
    fs::create_directories(images);
    fs::copy_file(bundle / "data/app_assets/assets/common/images/logo.png", images / "logo.png");
  }

  void installApplication(const fs::path& library) {
    fs::create_symlink(library, dir_.path() / "lib/libnarvo_app.so");
  }
  fs::path program() const { return dir_.path() / "narvo"; }
  fs::path recordPath() const { return dir_.path() / "record.txt"; }
  // Empty until the file exists, so a test can poll it while the program is still starting.
  std::string record() const { return fs::exists(recordPath()) ? readFile(recordPath()) : ""; }

  std::unique_ptr<ChildProcess> start(std::vector<std::string> args = {}) {
    args.insert(args.begin(), program().string());
    return std::make_unique<ChildProcess>(args, std::map<std::string, std::string>{{"NARVO_TEST_RECORD", recordPath()}});
  }
  bool entered() const { return record().find("done\n") != std::string::npos; }

  // As a fixture member it outlives the ChildProcess locals of a test body, so the bundle
  // directory is still there when those are destroyed.
  TempDir dir_;
};

TEST_F(Runner, BringsUpTheWindowHiddenAndTheApplicationShowsIt) {
  installApplication(NARVO_TEST_APP);
  auto app = start();
  ASSERT_TRUE(waitFor([&] { return entered(); })) << app->stderrText();
  auto rec = record();
  EXPECT_NE(rec.find("argc=0\n"), std::string::npos);
  EXPECT_NE(rec.find("title=Narvo Player\n"), std::string::npos);
  EXPECT_NE(rec.find("default=1280x720\n"), std::string::npos);
  EXPECT_NE(rec.find("visible=0\nrealized=1\n"), std::string::npos) << "the runner must not show the window itself";
  EXPECT_NE(rec.find("icon_pixbuf=1\n"), std::string::npos);
  // The line is compared from "plugins=" to its newline, so a missing, additional or reordered
  // plug-in fails the test.
  EXPECT_NE(rec.find("plugins=SecureStoragePlugin,MediaEngineLibsPlugin,VideoOutputPlugin,ScreenInfoPlugin,"
                     "UrlLauncherPlugin,VolumeControlPlugin,WindowManagerPlugin,\n"),
            std::string::npos)
      << rec;

  std::optional<WindowInfo> info;
  // Mapping happens in the X server and may lag behind the record, hence the polling. The
  // assignment inside the condition keeps the last result for the size checks below.
  ASSERT_TRUE(waitFor([&] { return (info = findWindow("Narvo Player")) && info->viewable; }));
  EXPECT_EQ(info->width, 1280);
  EXPECT_EQ(info->height, 720);
}

TEST_F(Runner, HandsTheArgumentsToTheApplicationUnchanged) {
  installApplication(NARVO_TEST_APP);
  auto app = start({"--minimizado", "two words", "--opção=é"});
  ASSERT_TRUE(waitFor([&] { return entered(); })) << app->stderrText();
  // The program name is not counted, so three arguments give argc=3. Matching one block also fixes
  // their order and that "two words" stays a single argument.
  EXPECT_NE(record().find("argc=3\narg=--minimizado\narg=two words\narg=--opção=é\n"), std::string::npos) << record();
  auto info = findWindow("Narvo Player");
  ASSERT_TRUE(info);
  EXPECT_FALSE(info->viewable);
}

TEST_F(Runner, SecondStartPresentsTheRunningWindowAndExitsZero) {
  installApplication(NARVO_TEST_APP);
  auto first = start({"--minimizado"});
  ASSERT_TRUE(waitFor([&] { return entered(); })) << first->stderrText();
  ASSERT_FALSE(findWindow("Narvo Player")->viewable);

  auto second = start({"--other"});
  // An empty optional compares unequal to 0, so having no exit status fails here too.
  EXPECT_EQ(second->waitFor(15s), std::optional<int>(0)) << second->stderrText();
  EXPECT_TRUE(waitFor([&] { auto i = findWindow("Narvo Player"); return i && i->viewable; }));
  EXPECT_TRUE(first->running());
  EXPECT_EQ(record().find("--other"), std::string::npos) << "a second start must not reach the application";
  // entered() has already shown that there is a "done", so equal first and last positions mean
  // exactly one.
  EXPECT_EQ(record().find("done\n"), record().rfind("done\n")) << "the application is entered once";
}

TEST_F(Runner, MissingLogoFallsBackToTheThemedIconName) {
  installApplication(NARVO_TEST_APP);
  fs::remove(dir_.path() / "data/app_assets/assets/common/images/logo.png");
  auto app = start();
  ASSERT_TRUE(waitFor([&] { return entered(); })) << app->stderrText();
  EXPECT_NE(record().find("icon_pixbuf=0\nicon_name=com.narvo.player\n"), std::string::npos) << record();
}

TEST_F(Runner, MissingApplicationLibraryIsAClearFailure) {
  auto app = start();
  auto status = app->waitFor(15s);
  ASSERT_TRUE(status);
  EXPECT_NE(*status, 0);
  EXPECT_NE(app->stderrText().find("cannot load the application library " +
                                   (dir_.path() / "lib/libnarvo_app.so").string()),
            std::string::npos)
      << app->stderrText();
}

TEST_F(Runner, LibraryWithoutTheEntryIsAClearFailure) {
  // The engine library stands in for an application library that can be loaded but lacks
  // narvo_app_main.
  installApplication(dir_.path() / "lib/libnarvo_engine.so");
  auto app = start();
  auto status = app->waitFor(15s);
  ASSERT_TRUE(status);
  EXPECT_NE(*status, 0);
  EXPECT_NE(app->stderrText().find("has no entry point narvo_app_main"), std::string::npos) << app->stderrText();
}

TEST(RealApplication, ShowsTheWindowAndKeepsItHiddenWithMinimizado) {
  fs::path program = fs::path(std::getenv("NARVO_BUNDLE_DIR")) / "narvo";
  {
    // The inner scope destroys this process object before the next start. With an instance still
    // running, a further start would only present that window and exit, as the Runner test above
    // shows.
    ChildProcess hidden({program.string(), "--minimizado"});
    // A fixed wait, because staying hidden is not an event that can be polled for.
    std::this_thread::sleep_for(2s);
    auto info = findWindow("Narvo Player");
    ASSERT_TRUE(info) << hidden.stderrText();
    EXPECT_FALSE(info->viewable);
  }
  ChildProcess app({program.string()});
  std::optional<WindowInfo> info;
  ASSERT_TRUE(waitFor([&] { return (info = findWindow("Narvo Player")) && info->viewable; })) << app.stderrText();
}

// Red pixels inside the window: the start-up error screen's icon is the only red thing drawn.
int redPixelsOnScreen() {
  // Needs an open default display in the test process itself. The capture covers the whole screen,
  // and the sync first waits until the X server has handled this connection's requests.
  GdkWindow* root = gdk_get_default_root_window();
  gdk_display_sync(gdk_display_get_default());
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
  if (!shot) return 0;
  // Rows may be padded, so a pixel is addressed through the row stride and channel count, not the
  // width.
  int count = 0, channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* px = gdk_pixbuf_get_pixels(shot);
  for (int y = 0; y < gdk_pixbuf_get_height(shot); ++y)
    for (int x = 0; x < gdk_pixbuf_get_width(shot); ++x) {
      const guchar* p = px + y * stride + x * channels;
      // Adds 1 or 0: (200, 30, 30) counts, (200, 90, 30) does not because its green is not below
      // 60.
      count += p[0] > 150 && p[1] < 60 && p[2] < 60;
    }
  g_object_unref(shot);
  return count;
}

TEST(RealApplication, LocalDataThatNeverOpensEndsOnTheStartErrorScreen) {
  // A preferences file that is a pipe with no writer blocks its reader forever.
  TempDir data;
  fs::create_directories(data.path() / "com.narvo.player");
  ASSERT_EQ(mkfifo((data.path() / "com.narvo.player/preferences.json").c_str(), 0600), 0);
  fs::path program = fs::path(std::getenv("NARVO_BUNDLE_DIR")) / "narvo";
  ChildProcess app({program.string()}, {{"XDG_DATA_HOME", data.path().string()}});
  std::optional<WindowInfo> info;
  ASSERT_TRUE(waitFor([&] { return (info = findWindow("Narvo Player")) && info->viewable; })) << app.stderrText();
  // The window must still be free of the error icon 3 s after it appeared. Below 50 red pixels
  // counts as the splash and above 300 as the error screen, so a few stray pixels decide neither
  // check.
  std::this_thread::sleep_for(3s);
  EXPECT_LT(redPixelsOnScreen(), 50) << "still on the splash";
  EXPECT_TRUE(waitFor([&] { return redPixelsOnScreen() > 300; }, 25s)) << "the error screen never came";
  if (const char* dir = std::getenv("NARVO_SCREENSHOT_DIR")) saveScreenScreenshot(fs::path(dir) / "slow_local_data.png");
  EXPECT_TRUE(app.running()) << "the error screen keeps the program open";
}

}  // namespace
