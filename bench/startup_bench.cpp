// Start-up to the sign-in button on screen: the player (build/bundle/narvo) cold and warm, against
// what no start-up can skip, measured in the same rounds: a one-label gtkmm window
// (startup_baseline) to its window mapped, and libmpv's load on its own (startup_mpv_baseline).
// Cold: the program, every library it and libmpv pull in, libmpv and the bundle's data dropped
// from the page cache (posix_fadvise DONTNEED; what stays because a running process maps it is
// printed), and an empty data folder; the anchors are dropped the same way before their cold
// launch. Warm: the same launch again at once.
// "On screen" is a pixel test of the root window: the longest row of the sign-in button, taken
// once at its final look, is read back until every pixel matches that look. The sign-in view
// fades in from the splash, so the moment it is attached is not the moment it is seen.
// CPU time: the child's user + system time when its milestone was seen. Rounds interleave.
// Run: tests/support/isolated-session.sh --keyring build/bench/startup_bench [rounds]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The sign-in view's cross-fade from the splash.
constexpr double kFadeMs = 320;

long long monotonicMicros() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The value after "<tag><name> " in the output, or nullopt.
std::optional<long long> traced(const std::string& out, const std::string& name, const char* tag = "narvo-startup: ") {
  const std::string key = tag + name + " ";
  const auto at = out.find(key);
  if (at == std::string::npos) return std::nullopt;
  return std::atoll(out.c_str() + at + key.size());
}

// Every milestone line of the output, as milliseconds from the launch.
std::vector<std::pair<std::string, double>> allMilestones(const std::string& out, long long start) {
  std::vector<std::pair<std::string, double>> found;
  const std::string tag = "narvo-startup: ";
  for (auto at = out.find(tag); at != std::string::npos; at = out.find(tag, at + 1)) {
    const auto nameEnd = out.find(' ', at + tag.size());
    if (nameEnd == std::string::npos) break;
    found.emplace_back(out.substr(at + tag.size(), nameEnd - at - tag.size()),
                       static_cast<double>(std::atoll(out.c_str() + nameEnd + 1) - start) / 1000.0);
  }
  return found;
}

// A launched program, its standard error in a file. Spawned directly: the bench itself maps no
// toolkit library, so dropping those from the page cache is not undone by this process.
class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
        const fs::path& errFile)
      : err_(errFile) {
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
      const std::string entry(*e);
      if (!env.count(entry.substr(0, entry.find('=')))) envText.push_back(entry);
    }
    for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
    std::vector<char*> envp, argv{const_cast<char*>(program.c_str())};
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() { end(); }

  std::string errText() const { return readFile(err_); }
  bool running() {
    if (pid_ < 0 || reaped_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) reaped_ = true;
    return !reaped_;
  }
  // User + system time so far, all threads, in ms (the kernel counts in clock ticks).
  double cpuMs() const {
    const std::string stat = readFile("/proc/" + std::to_string(pid_) + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
      if (i == 14) utime = std::atoll(field.c_str());
      if (i == 15) {
        stime = std::atoll(field.c_str());
        break;
      }
    }
    return 1000.0 * static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }
  // Waits for it to end by itself, at most limit.
  bool waitFor(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (running() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(2ms);
    return !running();
  }
  // Terminates it and waits, so the next launch finds the bus name free.
  void end() {
    if (!running()) return;
    ::kill(pid_, SIGTERM);
    if (!waitFor(10s)) {
      ::kill(pid_, SIGKILL);
      waitFor(5s);
    }
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  fs::path err_;
};

// --- the page cache ----------------------------------------------------------------------------

std::string commandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

// The file and the shared libraries the program loader maps for it.
void addWithLibraries(const fs::path& file, std::set<fs::path>& into) {
  std::error_code ec;
  const fs::path real = fs::canonical(file, ec);
  if (ec || !into.insert(real).second) return;
  std::istringstream lines(commandOutput("ldd '" + real.string() + "' 2>/dev/null"));
  for (std::string line; std::getline(lines, line);) {
    const auto arrow = line.find("=> /");
    std::string path;
    if (arrow != std::string::npos) path = line.substr(arrow + 3);
    else if (const auto slash = line.find_first_not_of(" \t"); slash != std::string::npos && line[slash] == '/')
      path = line.substr(slash);
    path = path.substr(0, path.find(" ("));
    if (!path.empty()) {
      const fs::path lib = fs::canonical(path, ec);
      if (!ec) into.insert(lib);
    }
  }
}

bool isElf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  char magic[4] = {};
  in.read(magic, 4);
  return in && std::memcmp(magic, "\x7f" "ELF", 4) == 0;
}

// Reads a launch left queued (its read-ahead outlives it) would land in the cache after the drop
// and slow the next launch: the drop waits until the files' disk has none in progress (3 s at
// most; other programs' reads count too).
void waitForDiskIdle(const fs::path& onDiskOf) {
  struct stat st {};
  if (::stat(onDiskOf.c_str(), &st) != 0) return;
  const unsigned major = ::major(st.st_dev), minor = ::minor(st.st_dev);
  for (int i = 0; i < 600; ++i) {
    std::istringstream lines(readFile("/proc/diskstats"));
    bool busy = false;
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      unsigned ma = 0, mi = 0;
      std::string name;
      unsigned long long value = 0, inProgress = 0;
      if (!(fields >> ma >> mi >> name) || ma != major || mi != minor) continue;
      for (int f = 0; f < 9 && fields >> value; ++f) inProgress = value;
      busy = inProgress > 0;
    }
    if (!busy) return;
    std::this_thread::sleep_for(5ms);
  }
}

void dropFromPageCache(const std::set<fs::path>& files) {
  if (!files.empty()) waitForDiskIdle(*files.begin());
  for (const auto& f : files) {
    const int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

struct Residency {
  double totalMb = 0, residentMb = 0;
};

// How much of the files is in the page cache (mincore over a mapping, which reads nothing).
Residency residency(const std::set<fs::path>& files) {
  Residency r;
  const long page = ::sysconf(_SC_PAGESIZE);
  for (const auto& f : files) {
    const int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
      void* map = ::mmap(nullptr, st.st_size, PROT_READ, MAP_SHARED, fd, 0);
      if (map != MAP_FAILED) {
        std::vector<unsigned char> in((st.st_size + page - 1) / page);
        if (::mincore(map, st.st_size, in.data()) == 0) {
          r.totalMb += st.st_size / 1e6;
          r.residentMb += static_cast<double>(std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; })) * page / 1e6;
        }
        ::munmap(map, st.st_size);
      }
    }
    ::close(fd);
  }
  return r;
}

// --- the pixel test -----------------------------------------------------------------------------

struct ButtonRow {
  int x = 0, y = 0;
  std::vector<unsigned long> look;  // the final pixels
};

class RootScreen {
 public:
  RootScreen() : display_(XOpenDisplay(nullptr)) {
    if (display_) root_ = DefaultRootWindow(display_);
  }
  ~RootScreen() {
    if (display_) XCloseDisplay(display_);
  }
  explicit operator bool() const { return display_ != nullptr; }

  std::vector<unsigned long> grab(int x, int y, int w, int h) {
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(display_, root_, x, y, w, h, AllPlanes, ZPixmap);
    if (!image) return pixels;
    pixels.reserve(static_cast<std::size_t>(w) * h);
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) pixels.push_back(XGetPixel(image, i, j) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
  }
  int width() const { return DisplayWidth(display_, DefaultScreen(display_)); }
  int height() const { return DisplayHeight(display_, DefaultScreen(display_)); }

 private:
  Display* display_;
  Window root_ = 0;
};

bool near(unsigned long a, unsigned long b, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)) > tolerance) return false;
  return true;
}

// The longest row of the primary button's red (#E50914) on the screen; a button, not the logo's
// glow: at least 120 pixels.
std::optional<ButtonRow> findButton(RootScreen& screen) {
  const int w = screen.width(), h = screen.height();
  const auto pixels = screen.grab(0, 0, w, h);
  if (pixels.empty()) return std::nullopt;
  ButtonRow best;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w;) {
      int end = x;
      while (end < w && near(pixels[static_cast<std::size_t>(y) * w + end], 0xE50914, 3)) ++end;
      if (end - x > static_cast<int>(best.look.size())) {
        best.x = x;
        best.y = y;
        best.look.assign(pixels.begin() + static_cast<long>(y) * w + x, pixels.begin() + static_cast<long>(y) * w + end);
      }
      x = end + 1;
    }
  }
  if (best.look.size() < 120) return std::nullopt;
  return best;
}

bool shows(RootScreen& screen, const ButtonRow& row) {
  const auto now = screen.grab(row.x, row.y, static_cast<int>(row.look.size()), 1);
  if (now.size() != row.look.size()) return false;
  for (std::size_t i = 0; i < now.size(); ++i)
    if (!near(now[i], row.look[i], 2)) return false;
  return true;
}

// --- launches -----------------------------------------------------------------------------------

struct Run {
  double mappedMs = -1, shownMs = -1;  // window mapped (traced), milestone seen (traced or pixel)
  double mappedCpuMs = -1, shownCpuMs = -1;
  std::vector<std::pair<std::string, double>> milestones;
};

struct Launcher {
  fs::path scratch;
  int serial = 0;
  fs::path errFile() { return scratch / ("err-" + std::to_string(++serial) + ".txt"); }
};

// A gtkmm window (the anchor or the player) from launch to its window mapped and to `done`:
// the traced "sign-in-painted" (the anchor), or the button's row on screen (the player).
Run launchWindow(Launcher& l, const std::string& program, const std::map<std::string, std::string>& env, RootScreen* screen,
                 const ButtonRow* button) {
  std::map<std::string, std::string> all = env;
  all["NARVO_STARTUP_TRACE"] = "1";
  Run run;
  const long long start = monotonicMicros();
  Child child(program, {}, all, l.errFile());
  std::string out;
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < end && child.running()) {
    if (button && run.shownMs < 0 && shows(*screen, *button)) {
      run.shownMs = static_cast<double>(monotonicMicros() - start) / 1000.0;
      run.shownCpuMs = child.cpuMs();
    }
    out = child.errText();
    if (run.mappedMs < 0) {
      if (auto mapped = traced(out, "window-mapped")) {
        run.mappedMs = static_cast<double>(*mapped - start) / 1000.0;
        run.mappedCpuMs = child.cpuMs();
      }
    }
    if (!button && run.shownMs < 0) {
      if (auto painted = traced(out, "sign-in-painted")) {
        run.shownMs = static_cast<double>(*painted - start) / 1000.0;
        run.shownCpuMs = child.cpuMs();
      }
    }
    if (run.mappedMs >= 0 && run.shownMs >= 0) break;
    std::this_thread::sleep_for(500us);
  }
  run.milestones = allMilestones(child.errText(), start);
  if (run.shownMs < 0) std::fprintf(stderr, "%s reached no milestone; its output:\n%s\n", program.c_str(), out.c_str());
  return run;
}

// libmpv's load in a process of its own: "shown" is the load's time, its CPU the process's.
Run launchMpv(Launcher& l, const std::string& program, const std::string& library) {
  Run run;
  const long long start = monotonicMicros();
  Child child(program, {library}, {}, l.errFile());
  child.waitFor(30s);
  const std::string out = child.errText();
  auto from = traced(out, "mpv-loading"), to = traced(out, "mpv-loaded");
  auto cpu = traced(out, "mpv-loaded", "narvo-startup-cpu: ");
  if (from && to && cpu) {
    run.shownMs = static_cast<double>(*to - *from) / 1000.0;
    run.shownCpuMs = static_cast<double>(*cpu) / 1000.0;
  } else {
    std::fprintf(stderr, "libmpv's load gave no time; its output:\n%s\n", out.c_str());
  }
  run.milestones = allMilestones(out, start);
  return run;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Series {
  std::vector<double> mapped, shown, mappedCpu, shownCpu;
  std::vector<std::string> order;  // milestone names as the first run printed them
  std::map<std::string, std::vector<double>> milestones;
  int failed = 0;
  void add(const Run& r, bool needsMapped = true) {
    if (r.shownMs < 0 || (needsMapped && r.mappedMs < 0)) {
      ++failed;
      return;
    }
    mapped.push_back(r.mappedMs);
    shown.push_back(r.shownMs);
    mappedCpu.push_back(r.mappedCpuMs);
    shownCpu.push_back(r.shownCpuMs);
    for (const auto& [name, at] : r.milestones) {
      if (!milestones.count(name)) order.push_back(name);
      milestones[name].push_back(at);
    }
  }
  bool empty() const { return shown.empty(); }
};

std::map<std::string, std::string> folders(const fs::path& root) {
  for (const char* d : {"share", "config", "cache"}) fs::create_directories(root / d);
  return {{"XDG_DATA_HOME", (root / "share").string()},
          {"XDG_CONFIG_HOME", (root / "config").string()},
          {"XDG_CACHE_HOME", (root / "cache").string()},
          // No backend: its address refuses connections.
          {"NARVO_BACKEND_URL", "http://127.0.0.1:9"}};
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  RootScreen screen;
  if (!std::getenv("DISPLAY") || !screen) {
    std::fprintf(stderr, "no display: run through tests/support/isolated-session.sh --keyring\n");
    return 2;
  }
  const std::string player = NARVO_PLAYER_PROGRAM, label = NARVO_STARTUP_BASELINE, mpvLoad = NARVO_MPV_BASELINE;
  std::error_code ec;
  const std::string libmpv = fs::canonical(NARVO_MPV_LIBRARY, ec).string();
  char scratchTemplate[] = "/tmp/narvo-startup-bench-XXXXXX";
  if (!::mkdtemp(scratchTemplate)) return 2;
  Launcher launcher{scratchTemplate};

  // What a cold launch finds outside the page cache.
  std::set<fs::path> playerFiles, labelFiles, mpvFiles;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(player).parent_path()))
    if (e.is_regular_file()) {
      if (isElf(e.path())) addWithLibraries(e.path(), playerFiles);
      else playerFiles.insert(fs::canonical(e.path()));
    }
  addWithLibraries(libmpv, playerFiles);
  addWithLibraries(label, labelFiles);
  addWithLibraries(mpvLoad, mpvFiles);
  addWithLibraries(libmpv, mpvFiles);
  const Residency all = residency(playerFiles);
  std::printf("cold launches drop: player %zu files (%.0f MB: the bundle, its libraries, libmpv and its libraries), "
              "one-label window %zu files, libmpv's load %zu files\n",
              playerFiles.size(), all.totalMb, labelFiles.size(), mpvFiles.size());

  // Warm-up: one launch of each, and the sign-in button's final look found on screen.
  launchWindow(launcher, label, folders(launcher.scratch / "warmup-label"), nullptr, nullptr);
  launchMpv(launcher, mpvLoad, libmpv);
  std::optional<ButtonRow> button;
  {
    std::map<std::string, std::string> env = folders(launcher.scratch / "warmup-player");
    env["NARVO_STARTUP_TRACE"] = "1";
    Child child(player, {}, env, launcher.errFile());
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!traced(child.errText(), "sign-in-painted") && child.running() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(10ms);
    // Past the fade, and the same look twice.
    for (int tries = 0; tries < 20 && child.running(); ++tries) {
      std::this_thread::sleep_for(500ms);
      auto first = findButton(screen);
      std::this_thread::sleep_for(200ms);
      if (first && shows(screen, *first)) {
        button = first;
        break;
      }
    }
  }
  if (!button) {
    std::printf("the sign-in button was not found on screen\ngoal start-up measured: missed\n");
    return 1;
  }
  std::printf("sign-in button: a row of %zu pixels at (%d, %d)\n\n", button->look.size(), button->x, button->y);

  Series labelCold, labelWarm, mpvCold, mpvWarm, cold, warm;
  std::vector<double> stillCached;
  for (int round = 0; round < rounds; ++round) {
    const fs::path data = launcher.scratch / ("round-" + std::to_string(round));
    dropFromPageCache(labelFiles);
    labelCold.add(launchWindow(launcher, label, folders(data / "label"), nullptr, nullptr));
    labelWarm.add(launchWindow(launcher, label, folders(data / "label"), nullptr, nullptr));
    dropFromPageCache(mpvFiles);
    mpvCold.add(launchMpv(launcher, mpvLoad, libmpv), false);
    mpvWarm.add(launchMpv(launcher, mpvLoad, libmpv), false);
    dropFromPageCache(playerFiles);
    const Residency left = residency(playerFiles);
    stillCached.push_back(left.residentMb);
    const auto env = folders(data / "player");
    const Run c = launchWindow(launcher, player, env, &screen, &*button);
    cold.add(c);
    const Run w = launchWindow(launcher, player, env, &screen, &*button);
    warm.add(w);
    auto last = [](const Series& s, const std::vector<double> Series::*v) { return s.empty() ? -1 : (s.*v).back(); };
    std::printf("round %d: one-label mapped %.0f / %.0f ms, libmpv load %.0f / %.0f ms, player mapped %.0f / %.0f ms, "
                "sign-in on screen %.0f / %.0f ms (cold / warm); %.1f MB of the player's files still cached when cold\n",
                round + 1, last(labelCold, &Series::mapped), last(labelWarm, &Series::mapped), last(mpvCold, &Series::shown),
                last(mpvWarm, &Series::shown), c.mappedMs, w.mappedMs, c.shownMs, w.shownMs, left.residentMb);
  }
  fs::remove_all(launcher.scratch, ec);
  for (const auto& [name, s] : {std::pair<const char*, const Series&>{"one-label cold", labelCold}, {"one-label warm", labelWarm},
                                {"libmpv cold", mpvCold}, {"libmpv warm", mpvWarm}, {"player cold", cold}, {"player warm", warm}})
    if (s.failed) std::printf("%s: %d of %d launches gave no figure (left out of the medians)\n", name, s.failed, rounds);
  if (labelCold.empty() || labelWarm.empty() || mpvCold.empty() || mpvWarm.empty() || cold.empty() || warm.empty()) {
    std::printf("goal start-up measured: missed\n");
    return 1;
  }

  std::printf("\nmedians over %d interleaved rounds; %.1f of %.0f MB of the player's files stayed cached after the drop "
              "(mapped by running processes)\n",
              rounds, median(stillCached), all.totalMb);
  std::printf("%-44s %10s %10s\n", "", "wall ms", "CPU ms");
  auto line = [](const char* what, const std::vector<double>& wall, const std::vector<double>& cpu) {
    std::printf("%-44s %10.0f %10.0f\n", what, median(wall), median(cpu));
  };
  line("one-label window mapped, cold (anchor)", labelCold.mapped, labelCold.mappedCpu);
  line("one-label window mapped, warm (anchor)", labelWarm.mapped, labelWarm.mappedCpu);
  line("libmpv's load, cold (anchor)", mpvCold.shown, mpvCold.shownCpu);
  line("libmpv's load, warm (anchor)", mpvWarm.shown, mpvWarm.shownCpu);
  line("player window mapped, cold", cold.mapped, cold.mappedCpu);
  line("player window mapped, warm", warm.mapped, warm.mappedCpu);
  line("player sign-in button on screen, cold", cold.shown, cold.shownCpu);
  line("player sign-in button on screen, warm", warm.shown, warm.shownCpu);

  std::printf("\nplayer's traced milestones, medians (cold / warm):\n");
  for (const auto& name : cold.order)
    std::printf("  %-26s %7.0f / %7.0f ms\n", name.c_str(), median(cold.milestones[name]), median(warm.milestones[name]));
  std::printf("  %-26s %7.0f / %7.0f ms\n\n", "sign-in on screen (pixels)", median(cold.shown), median(warm.shown));

  bool ok = true;
  for (const auto& [name, s, l, m] : {std::tuple<const char*, const Series&, const Series&, const Series&>{"cold", cold, labelCold, mpvCold},
                                      {"warm", warm, labelWarm, mpvWarm}}) {
    const double mappedRatio = median(s.mapped) / median(l.mapped);
    const bool mappedMet = mappedRatio <= 3;
    std::printf("goal %s window mapped <= 3x the one-label window (%.0f / %.0f ms = %.2fx; CPU %.2fx): %s\n", name,
                median(s.mapped), median(l.mapped), mappedRatio, median(s.mappedCpu) / median(l.mappedCpu),
                mappedMet ? "met" : "missed");
    const double anchor = median(l.mapped) + median(m.shown) + kFadeMs;
    const double anchorCpu = median(l.mappedCpu) + median(m.shownCpu);
    const double ratio = median(s.shown) / anchor;
    const bool shownMet = ratio <= 1.2;
    std::printf("goal %s sign-in on screen <= 1.2x (one-label mapped + libmpv load + %.0f ms fade) "
                "(%.0f / (%.0f + %.0f + %.0f) ms = %.2fx; CPU %.0f / %.0f ms = %.2fx): %s\n",
                name, kFadeMs, median(s.shown), median(l.mapped), median(m.shown), kFadeMs, ratio, median(s.shownCpu),
                anchorCpu, median(s.shownCpu) / anchorCpu, shownMet ? "met" : "missed");
    ok = ok && mappedMet && shownMet;
  }
  return ok ? 0 : 1;
}
