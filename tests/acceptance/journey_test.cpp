// The whole product as a new user meets it, end to end: the real `narvo` under openbox, driven
// by xdotool, against the real stand-ins as programs (narvo-fake-backend for the account
// backend, narvo-fake-xtream with its picture host and a real movie file). Every step waits for
// something a user or the system can observe (a window title, a request in a stand-in's log, a
// file in the data folder, pixels on the screen) under a time limit; a step that fails saves the
// screen and the player's output into $NARVO_JOURNEY_FAILURES (default: journey-failures/ in
// the working folder) and says where. A second start over the same data folder must reach the
// shell from the cache, without any catalogue request. Screens of every step go to
// $NARVO_CAPTURAS when it is set. Start times and the player's peak RSS are printed.
#include <gtest/gtest.h>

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
    const auto media = narvo::test::makeTestMp4(data_.path(), 60);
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
    rows.insert(rows.end(), {"--account", "demo:demo-pass", "--image-host", "--media", media->string(), "--fault",
                             "/movie/demo/demo-pass/200081.=slow-body:6144:200", "--log"});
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
                                 {"NARVO_BACKEND_URL", backend_->baseUrl()}});
    started_ = Clock::now();
  }
  void stop() {
    peakRssKb_ = std::max(peakRssKb_, statusKb(app_->pid(), "VmHWM:"));
    app_->terminate();
    app_->waitFor(15s);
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
    std::ofstream(folder / (name + ".xtream.txt")) << xtream_->log();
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

  // The player's window, whatever its title says (a playing title comes before the name).
  string windowId() {
    string id = narvo::test::commandOutput({"xdotool", "search", "--name", "Narvo Player"});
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
  // The shell is drawn: the selected sidebar entry's red bar.
  bool shellShown() {
    auto w = window();
    if (!w) return false;
    for (int dx = 8; dx <= 14; ++dx) {
      guint8 r = 0, g = 0, b = 0;
      if (narvo::test::screenPixel(w->x + dx, w->y + 33, r, g, b) && r > 200 && g < 60 && b < 70) return true;
    }
    return false;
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
  // The saved position of a movie, from the preferences file.
  std::optional<long> savedPosition(const string& movieId) {
    auto prefs = nlohmann::json::parse(fileText(appData() / "preferences.json"), nullptr, false);
    if (!prefs.is_object()) return std::nullopt;
    for (auto& [key, value] : prefs.items()) {
      if (key.rfind("progress_", 0) != 0 || key.find(movieId) == string::npos) continue;
      // Entries are {"type": ..., "value": ...}; a progress record is JSON text.
      const auto& text = value.is_object() && value.contains("value") ? value["value"] : value;
      auto record = text.is_string() ? nlohmann::json::parse(text.get<string>(), nullptr, false) : text;
      if (record.is_object() && record.contains("positionSeconds")) return record["positionSeconds"].get<long>();
    }
    return std::nullopt;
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

    // The Xtream-style account: profile name, user, password, server.
    const auto added = Clock::now();
    type("Sala");
    key("Return");
    type("demo");
    key("Return");
    type("demo-pass");
    key("Return");
    type(xtream_->baseUrl());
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
};

TEST_F(Journey, ANewUserFromSignInToSignOutAndAWarmStartWithoutCatalogueRequests) {
  start();
  signInAndAddSource();
  if (HasFatalFailure()) return;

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
    return windowTitle() == "Narvo Player" && at && *at >= 20 && *at <= 45;
  })) << "saved position " << savedPosition("200005").value_or(-1);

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
