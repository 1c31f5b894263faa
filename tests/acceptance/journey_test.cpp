// The whole product as a new user meets it, end to end: the real `narvo` under openbox, driven
// by xdotool, against the real stand-ins as programs (narvo-fake-backend for the account
// backend, narvo-fake-xtream with its picture host and a real movie file). Every step waits for
// something a user or the system can observe (a window title, a request in a stand-in's log, a
// file in the data folder, pixels on the screen) under a time limit; a step that fails saves the
// screen and the player's output into $NARVO_JOURNEY_FAILURES (default: journey-failures/ in
// the working folder) and says where. Pictures are told apart by the picture host's colours: a
// poster's top row is a colour computed from its address, as the host draws it. A second start
// over the same data folder must reach the shell from the cache, without any catalogue request.
// Screens of every step go to $NARVO_CAPTURAS when it is set. Start times, the player's peak RSS
// and the longest stall of its main loop (a heartbeat the player runs when NARVO_STALL_REPORT is
// set) are printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/support/process.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/test_media.hpp"

namespace narvo::acceptance {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using std::string;

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

string fileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t countLines(const string& text, const string& part) {
  std::size_t n = 0;
  std::istringstream lines(text);
  for (string line; std::getline(lines, line);) n += line.find(part) != string::npos;
  return n;
}

// A stand-in program: its address from the first "listening" line, its request log on stderr.
class StandIn {
 public:
  StandIn(const string& program, std::vector<string> args) {
    args.insert(args.begin(), program);
    process_ = std::make_unique<narvo::test::ChildProcess>(std::move(args));
    const auto end = Clock::now() + 60s;
    while (Clock::now() < end && process_->running()) {
      std::smatch m;
      const string out = process_->stdoutText();
      if (std::regex_search(out, m, std::regex("listening (\\S+)"))) {
        baseUrl_ = m[1];
        return;
      }
      std::this_thread::sleep_for(50ms);
    }
    throw std::runtime_error(program + " did not start: " + process_->stderrText());
  }
  const string& baseUrl() const { return baseUrl_; }
  string log() const { return process_->stderrText().substr(logStart_); }
  std::size_t count(const string& part) const { return countLines(log(), part); }
  // Forgets what was logged so far.
  void mark() { logStart_ = process_->stderrText().size(); }

 private:
  std::unique_ptr<narvo::test::ChildProcess> process_;
  string baseUrl_;
  std::size_t logStart_ = 0;
};

struct Window {
  int x = 0, y = 0, width = 0, height = 0;
};

class Journey : public testing::Test {
 protected:
  void SetUp() override {
    // Five minutes: a movie left at half has more than the minute left that continue-watching asks.
    const auto media = narvo::test::makeTestMp4(data_.path(), 300);
    ASSERT_TRUE(media);
    mediaBytes_ = fs::file_size(*media);
    downloads_ = data_.path() / "downloads";
    fs::create_directories(downloads_);
    fs::create_directories(data_.path() / "config");
    std::ofstream(data_.path() / "config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << downloads_.string() << "\"\n";
    // The first card's movie comes at 30 kB/s a connection, so its download is under way long
    // enough to be seen and cancelled.
    // NARVO_JOURNEY_SIZE=demo: the demo's catalogue (for the start-time measurement).
    const char* size = std::getenv("NARVO_JOURNEY_SIZE");
    std::vector<string> rows = size && string(size) == "demo"
                                   ? std::vector<string>{"--live", "20000", "--vod", "60000", "--series", "8000",
                                                         "--live-categories", "40", "--vod-categories", "36",
                                                         "--series-categories", "18", "--guide-programmes", "240000"}
                                   : std::vector<string>{"--live", "3000", "--vod", "20000", "--series", "2000",
                                                         "--guide-programmes", "12000"};
    // The guide's slots start a quarter of an hour ago: a programme is half-way now, the next one
    // comes in 15 minutes. The last category of each kind is an adult one.
    const std::string guideStart = std::to_string(std::time(nullptr) - 15 * 60);
    rows.insert(rows.end(), {"--account", "demo:demo-pass", "--image-host", "--media", media->string(), "--fault",
                             "/movie/demo/demo-pass/200081.=slow-body:6144:200", "--guide-start", guideStart,
                             "--adult-categories", "1", "--log"});
    xtream_ = std::make_unique<StandIn>(NARVO_FAKE_XTREAM_PROGRAM, rows);
    backend_ = std::make_unique<StandIn>(NARVO_FAKE_BACKEND_PROGRAM,
                                         std::vector<string>{"--state", (data_.path() / "backend.json").string(), "--log"});
  }

  void start() {
    const fs::path program = fs::path(std::getenv("NARVO_BUNDLE_DIR")) / "narvo";
    app_ = std::make_unique<narvo::test::ChildProcess>(
        std::vector<string>{program.string()},
        std::map<string, string>{{"XDG_DATA_HOME", dataHome().string()},
                                 {"XDG_CONFIG_HOME", (data_.path() / "config").string()},
                                 {"XDG_CACHE_HOME", (data_.path() / "cache").string()},
                                 {"NARVO_BACKEND_URL", backend_->baseUrl()},
                                 {"NARVO_STALL_REPORT", "1"}});
    started_ = Clock::now();
  }
  void stop() {
    peakRssKb_ = std::max(peakRssKb_, statusKb(app_->pid(), "VmHWM:"));
    app_->terminate();
    app_->waitFor(15s);
    longestStallMs_ = std::max(longestStallMs_, longestStall());
  }
  // The longest gap between the main loop's heartbeats the player reported (NARVO_STALL_REPORT).
  long longestStall() const {
    long longest = 0;
    std::istringstream lines(app_->stderrText() + app_->stdoutText());
    for (string line; std::getline(lines, line);)
      if (auto at = line.find("longest main-loop stall "); at != string::npos)
        longest = std::max(longest, std::atol(line.c_str() + at + 24));
    return longest;
  }
  fs::path dataHome() const { return data_.path() / "share"; }
  fs::path appData() const { return dataHome() / "com.narvo.player"; }

  // Waits for `done` up to `limit`; on time-out saves the screen and the player's output and
  // reports the step.
  ::testing::AssertionResult step(const string& name, std::chrono::milliseconds limit, const std::function<bool()>& done) {
    const auto end = Clock::now() + limit;
    while (!done()) {
      if (app_ && !app_->running()) return failed(name, "the player exited");
      if (Clock::now() > end) return failed(name, "no result within " + std::to_string(limit.count()) + " ms");
      std::this_thread::sleep_for(100ms);
    }
    capture(name);
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult failed(const string& name, const string& why) {
    const char* dir = std::getenv("NARVO_JOURNEY_FAILURES");
    const fs::path folder = dir ? fs::path(dir) : fs::current_path() / "journey-failures";
    fs::create_directories(folder);
    const fs::path shot = folder / (name + ".png");
    narvo::test::saveScreenScreenshot(shot);
    const string out = app_ ? app_->stdoutText() + app_->stderrText() : string();
    std::ofstream(folder / (name + ".player.txt")) << out;
    if (xtream_) std::ofstream(folder / (name + ".xtream.txt")) << xtream_->log();
    std::ofstream(folder / (name + ".backend.txt")) << backend_->log();
    return ::testing::AssertionFailure() << "step \"" << name << "\": " << why << "; screen " << shot << ", output in "
                                         << folder << "\n--- the player's last output ---\n"
                                         << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
  }
  void capture(const string& name) {
    const char* dir = std::getenv("NARVO_CAPTURAS");
    if (!dir) return;
    fs::create_directories(dir);
    narvo::test::saveScreenScreenshot(fs::path(dir) / ("jornada_" + name + ".png"));
  }

  // The player's window, whatever its title says (a playing title comes before the name). Only a
  // mapped one: GTK's unmapped helper windows of the process can carry the same name.
  string windowId() {
    string id = narvo::test::commandOutput({"xdotool", "search", "--onlyvisible", "--name", "Narvo Player"});
    return id.substr(0, id.find('\n'));
  }
  std::optional<Window> window() {
    const string id = windowId();
    if (id.empty()) return std::nullopt;
    const string info = narvo::test::commandOutput({"xwininfo", "-id", id});
    if (info.find("IsViewable") == string::npos) return std::nullopt;
    auto value = [&](const string& key) {
      auto p = info.find(key);
      return p == string::npos ? -1 : std::atoi(info.c_str() + p + key.size());
    };
    return Window{value("Absolute upper-left X:"), value("Absolute upper-left Y:"), value("Width:"), value("Height:")};
  }
  string windowTitle() {
    const string id = windowId();
    if (id.empty()) return "";
    string title = narvo::test::commandOutput({"xdotool", "getwindowname", id});
    while (!title.empty() && title.back() == '\n') title.pop_back();
    return title;
  }
  // The shell is drawn: the selected sidebar entry's red bar (at y 33 for home, 77 for live TV).
  bool shellShown(int entryY = 33) {
    auto w = window();
    if (!w) return false;
    for (int dx = 8; dx <= 14; ++dx) {
      guint8 r = 0, g = 0, b = 0;
      if (narvo::test::screenPixel(w->x + dx, w->y + entryY, r, g, b) && r > 200 && g < 60 && b < 70) return true;
    }
    return false;
  }
  // A region of the window (client coordinates) as drawn now.
  struct Region {
    int x0 = 0, y0 = 0, width = 0, height = 0;
    std::vector<guint8> rgb;
    std::array<int, 3> at(int x, int y) const {
      const std::size_t i = (static_cast<std::size_t>(y - y0) * width + (x - x0)) * 3;
      return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
  };
  std::optional<Region> grab(int x, int y, int width, int height) {
    auto w = window();
    if (!w) return std::nullopt;
    gdk_display_sync(gdk_display_get_default());
    GdkPixbuf* p = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), w->x + x, w->y + y, width, height);
    if (!p) return std::nullopt;
    Region r{x, y, width, height, {}};
    r.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    const int stride = gdk_pixbuf_get_rowstride(p), channels = gdk_pixbuf_get_n_channels(p);
    const guchar* px = gdk_pixbuf_get_pixels(p);
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col)
        for (int c = 0; c < 3; ++c)
          r.rgb[(static_cast<std::size_t>(row) * width + col) * 3 + c] = px[row * stride + col * channels + c];
    g_object_unref(p);
    return r;
  }
  // The top row's colour of the picture host's drawing for an address (its path), as
  // narvo-fake-xtream draws it.
  static std::array<int, 3> pictureTop(const string& address) {
    string path = address;
    if (auto scheme = path.find("://"); scheme != string::npos) path = path.substr(path.find('/', scheme + 3));
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : path) h = (h ^ c) * 1099511628211ull;
    return {static_cast<int>(h & 0xFF), static_cast<int>((h >> 8) & 0xFF), static_cast<int>((h >> 16) & 0xFF)};
  }
  static bool near(const std::array<int, 3>& a, const std::array<int, 3>& b, int tolerance = 14) {
    for (int c = 0; c < 3; ++c)
      if (std::abs(a[c] - b[c]) > tolerance) return false;
    return true;
  }
  // Where the region shows a picture's top colour (on a card not under the pointer).
  std::optional<std::pair<int, int>> findPicture(const std::array<int, 3>& top, int x, int y, int width, int height) {
    auto r = grab(x, y, width, height);
    if (!r) return std::nullopt;
    for (int py = y; py < y + height; py += 2)
      for (int px = x; px < x + width; px += 2)
        if (near(r->at(px, py), top)) return std::make_pair(px, py);
    return std::nullopt;
  }
  // Pixels of the brand red in a region.
  int redPixels(int x, int y, int width, int height) {
    auto r = grab(x, y, width, height);
    int n = 0;
    if (r)
      for (int py = y; py < y + height; ++py)
        for (int px = x; px < x + width; ++px) {
          auto c = r->at(px, py);
          n += c[0] > 200 && c[1] < 60 && c[2] < 70;
        }
    return n;
  }
  // The right edge of light text in a region (-1: none): a label's width, which follows its words
  // and the zoom.
  int textRight(int x, int y, int width, int height) {
    auto r = grab(x, y, width, height);
    if (!r) return -1;
    for (int px = x + width - 1; px >= x; --px)
      for (int py = y; py < y + height; ++py) {
        auto c = r->at(px, py);
        if (c[0] > 150 && c[1] > 150 && c[2] > 150) return px;
      }
    return -1;
  }
  // The "Live TV" entry's label in the sidebar, at any zoom up to 125%.
  int sidebarLabelRight() { return textRight(50, 60, 150, 50); }
  // Files of the data and download folders the player holds open.
  std::vector<string> openFiles() {
    std::vector<string> out;
    std::error_code ec;
    for (auto it = fs::directory_iterator("/proc/" + std::to_string(app_->pid()) + "/fd", ec);
         it != fs::directory_iterator(); it.increment(ec)) {
      auto target = fs::read_symlink(it->path(), ec);
      if (!ec) out.push_back(target.string());
    }
    return out;
  }

  // Mouse and keys, at client coordinates of the window.
  void click(int x, int y, int button = 1) {
    auto w = window();
    ASSERT_TRUE(w);
    run("mousemove " + std::to_string(w->x + x) + " " + std::to_string(w->y + y));
    std::this_thread::sleep_for(150ms);
    run("click " + std::to_string(button));
    std::this_thread::sleep_for(400ms);
  }
  void key(const string& name) {
    run("key --clearmodifiers " + name);
    std::this_thread::sleep_for(350ms);
  }
  void type(const string& text) {
    run("type --delay 25 '" + text + "'");
    std::this_thread::sleep_for(200ms);
  }
  void focus() {
    run("search --name 'Narvo Player' windowactivate --sync");
    std::this_thread::sleep_for(300ms);
  }
  static void run(const string& xdotoolArgs) {
    ASSERT_EQ(std::system(("xdotool " + xdotoolArgs).c_str()), 0) << xdotoolArgs;
  }

  // The catalogue's requests since the last mark: the login check and the three lists. (The
  // category lists are refreshed in the background from a cached start too, without holding
  // anything up.)
  std::size_t catalogueRequests() const {
    std::size_t n = 0;
    for (const char* action : {"action=get_vod_streams", "action=get_series [", "action=get_live_streams"})
      n += xtream_->count(action);
    return n + countLines(xtream_->log(), "password=demo-pass [");
  }
  // A preference's value from the preferences file (entries are {"type": ..., "value": ...}).
  std::optional<nlohmann::json> preference(const std::function<bool(const string&)>& keyMatches) {
    auto prefs = nlohmann::json::parse(fileText(appData() / "preferences.json"), nullptr, false);
    if (!prefs.is_object()) return std::nullopt;
    for (auto& [key, value] : prefs.items())
      if (keyMatches(key)) return value.is_object() && value.contains("value") ? value["value"] : value;
    return std::nullopt;
  }
  // The progress record of a movie ({"positionSeconds", "lastUpdated", "contentThumbnail", ...}).
  std::optional<nlohmann::json> progressRecord(const string& movieId) {
    auto text = preference([&](const string& key) { return key.rfind("progress_", 0) == 0 && key.ends_with("_" + movieId); });
    if (!text) return std::nullopt;
    auto record = text->is_string() ? nlohmann::json::parse(text->get<string>(), nullptr, false) : *text;
    if (!record.is_object() || !record.contains("positionSeconds")) return std::nullopt;
    return record;
  }
  std::optional<long> savedPosition(const string& movieId) {
    auto record = progressRecord(movieId);
    return record ? std::optional<long>(record->at("positionSeconds").get<long>()) : std::nullopt;
  }
  bool isFavourite(const string& key) {
    auto set = preference([](const string& k) { return k.rfind("favorites_", 0) == 0; });
    return set && set->is_string() && set->get<string>().find("\"" + key + "\"") != string::npos;
  }
  // On the movies page's "All" list, right-clicks the card at (x, y) and picks "Download", the
  // sixth entry of its menu.
  void startDownload(const string& name, int x, int y) {
    key("ctrl+3");
    std::this_thread::sleep_for(800ms);
    click(289, 142);
    std::this_thread::sleep_for(1200ms);
    click(x, y, 3);
    std::this_thread::sleep_for(600ms);
    for (int i = 0; i < 5; ++i) key("Down");
    capture("menu_" + name);
    key("Return");
  }
  bool listsCached() const {
    std::error_code ec;
    for (auto it = fs::directory_iterator(appData() / "content_cache", ec); it != fs::directory_iterator(); ++it)
      if (it->path().filename().string().find("movies_") != string::npos) return true;
    return false;
  }
  std::vector<fs::path> downloadFiles(const string& suffix) const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(downloads_, ec); it != fs::recursive_directory_iterator(); ++it)
      if (it->is_regular_file() && it->path().string().ends_with(suffix)) out.push_back(it->path());
    return out;
  }
  static long statusKb(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (string line; std::getline(status, line);)
      if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return 0;
  }

  // From the sign-in screen of a first start to the shell: the e-mail sign-in, then the add-a-
  // source form.
  void signInAndAddSource() {
    ASSERT_TRUE(step("entrada", 60s, [&] { return window() && backend_->count("POST /auth/qr/generate") > 0; }));
    // One size for every run, whatever the desktop preferences kept.
    narvo::test::commandOutput({"wmctrl", "-r", "Narvo Player", "-e", "0,0,0,1360,820"});
    std::this_thread::sleep_for(800ms);
    focus();

    // Sign in with the e-mail; without a source yet the start-up offers to add one.
    type("demo@example.org");
    key("Return");
    type("Demo-pass1");
    key("Return");
    ASSERT_TRUE(step("sessao", 30s, [&] {
      return backend_->count("POST /auth/login") == 1 && backend_->count("GET /sync/xtream-accounts") > 0;
    }));
    std::this_thread::sleep_for(1200ms);
    capture("formulario_da_fonte");

    // The Xtream-style account: profile name, user, a mistyped password, server. The server
    // refuses it ("auth" 0): the form says so, keeps the values, and nothing is added or sent.
    type("Sala");
    key("Return");
    type("demo");
    key("Return");
    type("demo-pasz");
    key("Return");
    type(xtream_->baseUrl());
    key("Return");
    ASSERT_TRUE(step("senha_errada", 30s, [&] { return xtream_->count("password=demo-pasz") > 0; }));
    std::this_thread::sleep_for(1500ms);
    capture("fonte_senha_errada");
    EXPECT_EQ(backend_->count("POST /user/xtream-accounts"), 0u);
    EXPECT_EQ(xtream_->count("action=get_vod_streams"), 0u);

    // The password corrected in its field (a click into it): that one is checked, stored and
    // sent.
    const auto added = Clock::now();
    click(430, 536);
    key("ctrl+a");
    type("demo-pass");
    key("Return");
    key("Return");
    ASSERT_TRUE(step("fonte_adicionada", 30s, [&] {
      return backend_->count("POST /user/xtream-accounts") == 1 && xtream_->count("action=get_vod_streams") > 0;
    }));
    ASSERT_TRUE(step("casca", 120s, [&] { return shellShown(); }));
    std::printf("journey: source added to the shell with the catalogue loaded: %.0f ms\n", msSince(added));
  }
  // Process start to the shell's first frame.
  double timedStart() {
    start();
    if (auto shown = step("casca_medida", 120s, [&] { return shellShown(); }); !shown) {
      ADD_FAILURE() << shown.message();
      return -1;
    }
    return msSince(started_);
  }

  narvo::test::TempDir data_;
  fs::path downloads_;
  std::uintmax_t mediaBytes_ = 0;
  std::unique_ptr<StandIn> xtream_, backend_;
  std::unique_ptr<narvo::test::ChildProcess> app_;
  Clock::time_point started_;
  long peakRssKb_ = 0;
  long longestStallMs_ = 0;
};

TEST_F(Journey, ANewUserFromSignInToSignOutAndAWarmStartWithoutCatalogueRequests) {
  start();
  signInAndAddSource();
  if (HasFatalFailure()) return;

  // Parental control, part one: a PIN, typed twice, switches protection on (before any movie
  // plays: see the README's open faults).
  click(82, 786);  // Settings
  std::this_thread::sleep_for(1500ms);
  click(343, 402);  // the Parental control tab
  std::this_thread::sleep_for(1200ms);
  click(935, 319);  // "Set up a PIN"
  // Digit by digit, as a person types a PIN; the repeat once its dialog shows (its red lock).
  ASSERT_TRUE(step("pin_criar", 20s, [&] { return redPixels(600, 320, 100, 60) >= 100; }));
  run("type --delay 150 1234");
  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(step("pin_repetir", 20s, [&] { return redPixels(600, 320, 100, 60) >= 100; }));
  run("type --delay 150 1234");
  ASSERT_TRUE(step("pin", 20s, [&] {
    auto on = preference([](const string& k) { return k == "parental_control.enabled"; });
    return on && on->is_boolean() && on->get<bool>();
  }));

  // Movies: the page asks the picture host for posters; a category and a scroll ask for more.
  key("ctrl+3");
  ASSERT_TRUE(step("filmes", 20s, [&] { return xtream_->count("picture GET") >= 8; }));
  std::size_t pictures = xtream_->count("picture GET");
  click(277, 268);  // the third category of the page's sidebar
  ASSERT_TRUE(step("categoria", 20s, [&] { return xtream_->count("picture GET") > pictures; }));
  pictures = xtream_->count("picture GET");
  auto w = window();
  ASSERT_TRUE(w);
  run("mousemove " + std::to_string(w->x + 900) + " " + std::to_string(w->y + 600));
  for (int i = 0; i < 12; ++i) run("click 5");
  ASSERT_TRUE(step("rolagem", 20s, [&] { return xtream_->count("picture GET") > pictures; }));

  // Search: "coracao" finds "Coração Lágrimas 5"; Shift+Enter plays it.
  key("ctrl+k");
  std::this_thread::sleep_for(1200ms);
  type("coracao lagrimas 5");
  std::this_thread::sleep_for(1500ms);
  capture("busca");
  key("shift+Return");
  ASSERT_TRUE(step("reproducao", 30s, [&] {
    return windowTitle().find("Coração Lágrimas 5") != string::npos && xtream_->count("GET /movie/demo/demo-pass/200005.") > 0;
  }));
  std::this_thread::sleep_for(3s);
  // Seek to the middle on the progress bar (the controls show with the pointer), then close.
  run("mousemove " + std::to_string(w->x + 600) + " " + std::to_string(w->y + 500));
  run("mousemove " + std::to_string(w->x + 680) + " " + std::to_string(w->y + 752));
  std::this_thread::sleep_for(500ms);
  click(680, 752);
  std::this_thread::sleep_for(2s);
  capture("no_meio");
  key("Escape");
  ASSERT_TRUE(step("fim_da_reproducao", 20s, [&] {
    auto at = savedPosition("200005");
    return windowTitle() == "Narvo Player" && at && *at >= 100 && *at <= 225;
  })) << "saved position " << savedPosition("200005").value_or(-1);

  // Home: the movie in the continue-watching row (its poster right below the carousel); a click
  // resumes it where it was left, so the position saved after a few seconds is past that.
  const auto halfWay = progressRecord("200005");
  ASSERT_TRUE(halfWay);
  const auto poster = pictureTop(halfWay->value("contentThumbnail", ""));
  run("mousemove " + std::to_string(w->x + 700) + " " + std::to_string(w->y + 150));
  key("ctrl+1");
  std::optional<std::pair<int, int>> card;
  ASSERT_TRUE(step("continuar_assistindo", 20s, [&] { return (card = findPicture(poster, 250, 560, 1100, 80)).has_value(); }));
  const std::size_t movieRequests = xtream_->count("GET /movie/demo/demo-pass/200005.");
  click(card->first + 70, card->second + 100);
  ASSERT_TRUE(step("retomada", 30s, [&] {
    return windowTitle().find("Coração Lágrimas 5") != string::npos &&
           xtream_->count("GET /movie/demo/demo-pass/200005.") > movieRequests;
  }));
  std::this_thread::sleep_for(3s);
  key("Escape");
  ASSERT_TRUE(step("retomada_salva", 20s, [&] {
    auto now = progressRecord("200005");
    return windowTitle() == "Narvo Player" && now && now->value("lastUpdated", "") != halfWay->value("lastUpdated", "") &&
           now->value("positionSeconds", 0L) >= halfWay->value("positionSeconds", 0L) - 2;
  })) << "saved position " << savedPosition("200005").value_or(-1);

  // Its details page from the card's menu ("View details", the second entry): the resumable
  // state (the red progress line under the poster, the time left, Resume and Restart); the
  // favourite button, then Escape back home.
  run("mousemove " + std::to_string(w->x + 700) + " " + std::to_string(w->y + 150));
  ASSERT_TRUE(step("inicio_de_volta", 20s, [&] { return (card = findPicture(poster, 250, 560, 1100, 80)).has_value(); }));
  click(card->first + 70, card->second + 100, 3);
  std::this_thread::sleep_for(600ms);
  key("Down");
  key("Down");
  key("Return");
  const auto cover = pictureTop(xtream_->baseUrl() + "/movie/200005.jpg");
  ASSERT_TRUE(step("detalhes", 20s, [&] {
    return findPicture(cover, 270, 140, 270, 40) && redPixels(281, 500, 240, 16) >= 20;
  }));
  click(871, 300);  // "Add to favourites", after Resume and Restart
  ASSERT_TRUE(step("favorito", 20s, [&] { return isFavourite("movie_200005"); }));
  key("Escape");
  ASSERT_TRUE(step("detalhes_fechados", 20s, [&] {
    return !findPicture(cover, 270, 140, 270, 40) && shellShown();
  }));

  // Favourites and history: the movie's poster is the first card of both tabs.
  key("ctrl+6");
  ASSERT_TRUE(step("favoritos", 20s, [&] { return findPicture(poster, 260, 198, 160, 30).has_value(); }));
  click(441, 170);
  ASSERT_TRUE(step("historico", 20s, [&] { return findPicture(poster, 272, 210, 72, 24).has_value(); }));

  // Downloads from the cards' menus: one cancelled while under way, one finished.
  startDownload("primeiro", 588, 317);
  ASSERT_TRUE(step("baixando", 30s, [&] { return !downloadFiles(".parcial").empty(); }));
  const auto firstSize = fs::file_size(downloadFiles(".parcial").front());
  ASSERT_TRUE(step("progresso", 40s, [&] {
    auto partial = downloadFiles(".parcial");
    return !partial.empty() && fs::file_size(partial.front()) > firstSize;
  }));
  key("ctrl+7");
  std::this_thread::sleep_for(1500ms);
  capture("downloads_em_andamento");
  click(1296, 265);  // the row's cancel button, then the dialog's "cancel download"
  key("Tab");
  key("Return");
  ASSERT_TRUE(step("cancelado", 20s, [&] { return downloadFiles(".parcial").empty() && downloadFiles(".mkv").empty() &&
                                                  downloadFiles(".mp4").empty(); }));
  startDownload("segundo", 748, 619);
  ASSERT_TRUE(step("baixado", 120s, [&] {
    auto done = downloadFiles(".mkv");
    return downloadFiles(".parcial").empty() && !done.empty() && fs::file_size(done.front()) == mediaBytes_;
  }));
  key("ctrl+7");
  std::this_thread::sleep_for(1500ms);
  capture("downloads_concluidos");

  // Parental control, part two: the adult filter; the movies' adult category is locked:
  // opening it asks for the PIN (the dialog's red lock).
  click(82, 786);  // Settings
  std::this_thread::sleep_for(1500ms);
  click(343, 402);  // the Parental control tab
  std::this_thread::sleep_for(1200ms);
  click(1280, 433);  // the adult filter's switch
  ASSERT_TRUE(step("filtro_adulto", 20s, [&] {
    auto on = preference([](const string& k) { return k == "parental_control.block_adult"; });
    return on && on->is_boolean() && on->get<bool>();
  }));
  key("ctrl+3");
  std::this_thread::sleep_for(1500ms);
  click(300, 496);  // the last category, "Adultos XXX", with its lock (after "Favorites")
  ASSERT_TRUE(step("adulto_bloqueado", 20s, [&] { return redPixels(600, 320, 100, 60) >= 100; }));
  key("Escape");
  std::this_thread::sleep_for(800ms);
  // Live TV: the first folder, its first channel: the stream is asked for and the guide card
  // shows the programme now (its red progress line) and the next; the full-screen live view
  // takes the whole screen and Escape brings the window back at its size.
  key("ctrl+2");
  std::this_thread::sleep_for(1500ms);
  click(400, 196);
  std::this_thread::sleep_for(1500ms);
  click(400, 200);
  ASSERT_TRUE(step("canal", 30s, [&] {
    return xtream_->count("GET /live/demo/demo-pass/") > 0 && redPixels(605, 640, 720, 30) >= 30 &&
           textRight(605, 772, 100, 26) > 0;
  }));
  click(1270, 538);  // "Full screen"
  ASSERT_TRUE(step("ao_vivo_em_tela_cheia", 20s, [&] {
    auto full = window();
    return full && full->width >= 1900 && !shellShown(77);
  }));
  key("Escape");
  ASSERT_TRUE(step("ao_vivo_de_volta", 20s, [&] {
    auto back = window();
    return back && back->width == 1360 && back->height == 820 && shellShown(77);
  })) << "window " << (window() ? window()->width : -1) << " px wide";

  // Settings: the language and the zoom take effect at once (the sidebar's "Live TV" label gets
  // other words, then grows), and go back.
  click(82, 786);  // Settings
  std::this_thread::sleep_for(1500ms);
  click(326, 318);  // the Language tab
  std::this_thread::sleep_for(1200ms);
  const int englishLabel = sidebarLabelRight();
  ASSERT_GT(englishLabel, 0);
  click(1100, 200);  // "Português (Brasil)"
  ASSERT_TRUE(step("idioma", 20s, [&] { return std::abs(sidebarLabelRight() - englishLabel) >= 8; }))
      << "label edge " << englishLabel << " -> " << sidebarLabelRight();
  click(700, 200);  // the automatic language, English here
  ASSERT_TRUE(step("idioma_de_volta", 20s, [&] { return std::abs(sidebarLabelRight() - englishLabel) <= 2; }));
  click(331, 276);  // the Appearance tab
  std::this_thread::sleep_for(1200ms);
  // Zoom + once, to 110 %: at 125 % a 1360 px window is narrower than the open sidebar needs
  // (1,088 logical px), and the sidebar shows its icons only.
  click(1216, 206);
  ASSERT_TRUE(step("zoom", 20s, [&] { return sidebarLabelRight() >= englishLabel + 7; }))
      << "label edge " << englishLabel << " -> " << sidebarLabelRight();
  // Zoomed in, the pages fit the window they are in: it keeps its width.
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(window() ? window()->width : -1, 1360) << "the window widened at 110%";
  key("ctrl+0");
  narvo::test::commandOutput({"wmctrl", "-r", "Narvo Player", "-e", "0,0,0,1360,820"});
  ASSERT_TRUE(step("zoom_de_volta", 20s, [&] {
    auto back = window();
    return std::abs(sidebarLabelRight() - englishLabel) <= 2 && back && back->width == 1360;
  })) << "window " << (window() ? window()->width : -1) << " px wide";

  peakRssKb_ = statusKb(app_->pid(), "VmHWM:");
  std::printf("journey: the player's peak RSS after browsing, playing and downloading: %ld kB\n", peakRssKb_);
  stop();

  // A second start over the same folder: the shell from the cache, no catalogue request.
  xtream_->mark();
  backend_->mark();
  start();
  ASSERT_TRUE(step("casca_do_cache", 60s, [&] { return shellShown(); }));
  std::printf("journey: process start to the shell with a cached catalogue: %.0f ms\n", msSince(started_));
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(catalogueRequests(), 0u) << xtream_->log();

  // Offline: with the Xtream stand-in gone, the finished download plays from its file.
  xtream_.reset();
  focus();
  key("ctrl+7");
  std::this_thread::sleep_for(1500ms);
  click(433, 172);  // the "Completed" tab
  std::this_thread::sleep_for(1200ms);
  capture("downloads_offline");
  const string downloaded = downloadFiles(".mkv").front().string();
  click(700, 266);  // the finished row plays
  ASSERT_TRUE(step("offline", 30s, [&] {
    auto files = openFiles();
    return windowTitle() != "Narvo Player" && std::find(files.begin(), files.end(), downloaded) != files.end();
  })) << "title " << windowTitle();
  key("Escape");
  ASSERT_TRUE(step("offline_fim", 20s, [&] { return windowTitle() == "Narvo Player"; }));

  // Sign out from the account menu: the lists and the watch progress leave this computer.
  std::this_thread::sleep_for(1s);
  focus();
  click(1301, 27);
  std::this_thread::sleep_for(600ms);
  capture("menu_da_conta");
  click(1155, 265);
  std::this_thread::sleep_for(800ms);
  key("Tab");
  key("Return");
  ASSERT_TRUE(step("saida", 30s, [&] {
    return backend_->count("POST /auth/logout") == 1 && backend_->count("POST /auth/qr/generate") > 0 && !listsCached() &&
           !savedPosition("200005");
  }));
  stop();
  // Under Xvfb with software rendering and other tests running: a figure to watch, not a limit.
  std::printf("journey: the longest main-loop stall over both runs: %ld ms\n", longestStallMs_);
}

// Quitting ends the program at once, and the toolkit has nothing to say on the way out: with the
// window manager's close (the window's button) after a details page, a film and a live channel,
// and, on a second start, with the window destroyed by another client (as a session's tools do).
TEST_F(Journey, QuittingEndsWithoutToolkitWarningsHoweverTheWindowGoes) {
  auto saiuLimpo = [&](const char* como) {
    const auto code = app_->waitFor(20s);
    const string out = app_->stderrText();
    const string tail = out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
    EXPECT_EQ(code, std::optional<int>(0)) << como << "\n" << tail;
    for (const char* sinal : {"CRITICAL", "-WARNING **", "unexpectedly destroyed"})
      EXPECT_EQ(out.find(sinal), string::npos) << como << ": " << sinal << "\n" << tail;
  };
  start();
  signInAndAddSource();
  if (HasFatalFailure()) return;
  key("ctrl+3");
  ASSERT_TRUE(step("filmes_antes_de_sair", 20s, [&] { return xtream_->count("picture GET") >= 8; }));
  click(580, 250);  // the first poster: its details page
  std::this_thread::sleep_for(2s);
  key("Return");  // the page's play button holds the focus
  ASSERT_TRUE(step("reproducao_antes_de_sair", 30s, [&] { return windowTitle() != "Narvo Player"; }));
  std::this_thread::sleep_for(2s);
  key("Escape");
  ASSERT_TRUE(step("fim_antes_de_sair", 20s, [&] { return windowTitle() == "Narvo Player"; }));
  std::this_thread::sleep_for(1s);
  key("ctrl+2");
  std::this_thread::sleep_for(2s);
  click(347, 195);  // the first folder
  std::this_thread::sleep_for(1500ms);
  click(347, 195);  // its first channel, in the preview
  std::this_thread::sleep_for(4s);
  narvo::test::commandOutput({"wmctrl", "-c", "Narvo Player"});
  saiuLimpo("the window manager's close");

  start();
  ASSERT_TRUE(step("casca_antes_de_destruir", 60s, [&] { return shellShown(); }));
  std::this_thread::sleep_for(1s);
  narvo::test::commandOutput({"xdotool", "search", "--onlyvisible", "--name", "Narvo Player", "windowclose"});
  saiuLimpo("the window destroyed by another client");
}

// Start times over the demo's catalogue, three cold starts (no cached catalogue: the lists come
// from the server) and three warm ones, with the player's peak RSS in each. Only when asked:
// NARVO_JOURNEY_SIZE=demo NARVO_JOURNEY_MEASURE=1.
TEST_F(Journey, StartTimesOverTheDemoCatalogue) {
  if (!std::getenv("NARVO_JOURNEY_MEASURE")) GTEST_SKIP() << "NARVO_JOURNEY_MEASURE is not set";
  start();
  signInAndAddSource();
  if (HasFatalFailure()) return;
  std::this_thread::sleep_for(5s);  // the lists reach the cache
  stop();
  for (const char* kind : {"cold", "warm"}) {
    for (int run = 1; run <= 3; ++run) {
      if (string(kind) == "cold") {
        fs::remove_all(appData() / "content_cache");
        fs::remove_all(appData() / "bancos");
      }
      xtream_->mark();
      peakRssKb_ = 0;
      const double ms = timedStart();
      ASSERT_GT(ms, 0);
      std::this_thread::sleep_for(string(kind) == "cold" ? 6s : 2s);
      stop();
      std::printf("journey: %s start %d: %.0f ms to the shell, %zu list requests, peak RSS %ld kB\n", kind, run, ms,
                  catalogueRequests(), peakRssKb_);
    }
  }
}

}  // namespace
}  // namespace narvo::acceptance
