#pragma once
// What the benchmarks share: driving the main loop until a task ends, a probe of the longest
// main-loop stall, the peak RSS of the process and running a child command.
#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/async/task.hpp"

namespace narvo::bench {

using Clock = std::chrono::steady_clock;
using narvo::core::Task;

// Title words of the generated catalogues (accents, hyphens, a few real titles).
inline constexpr const char* kWords[] = {
    "Ação", "Coração", "Vingança", "Homem-Aranha", "Poderoso", "Chefão", "Matrix", "Estrelas", "Guerra", "Paz",
    "Órfã", "Família", "Último", "Dragão", "Cidade", "Perdida", "Noite", "Escura", "Amanhã", "Velozes", "Furiosos",
    "Missão", "Impossível", "Além", "Tempestade", "Mundo", "Jurássico", "Rei", "Leão", "Piratas", "Caribe",
    "Senhor", "Anéis", "Espião", "Sombra", "Lua", "Sol", "Mar", "Fúria", "Titãs", "Herói", "Lenda", "Segredo",
    "Ilha", "Reação", "Conexão", "Invasão", "Galáxia", "Spider", "Man", "Dark", "Knight", "Return", "King",
    "Frozen", "Toy", "Story", "Jóia", "Nilo", "Fantasma", "Ópera", "São", "Paulo", "Lúcia", "Mãe", "Irmão",
};
inline constexpr std::size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

inline double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

template <class T>
T runUntilDone(Task<T> task) {
  auto out = std::make_shared<std::optional<narvo::core::detail::Stored<T>>>();
  auto failed = std::make_shared<bool>(false);
  auto watch = [](Task<T> t, std::shared_ptr<std::optional<narvo::core::detail::Stored<T>>> o,
                  std::shared_ptr<bool> f) -> Task<void> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await t;
        o->emplace();
      } else {
        o->emplace(co_await t);
      }
    } catch (...) {
      *f = true;
      o->emplace();
    }
  };
  narvo::core::detach(watch(std::move(task), out, failed), "bench");
  while (!out->has_value()) g_main_context_iteration(nullptr, TRUE);
  if (*failed) {
    std::fprintf(stderr, "operation failed\n");
    std::exit(2);
  }
  if constexpr (!std::is_void_v<T>) return std::move(**out);
}

// Idle at the redraw priority: runs only when no default-priority work is ready.
struct StallProbe {
  Clock::time_point last = Clock::now();
  Clock::duration longest{};
  guint id = 0;
  static gboolean tick(gpointer self) {
    auto* p = static_cast<StallProbe*>(self);
    auto now = Clock::now();
    if (now - p->last > p->longest) p->longest = now - p->last;
    p->last = now;
    return G_SOURCE_CONTINUE;
  }
  void start() {
    last = Clock::now();
    id = g_idle_add_full(G_PRIORITY_HIGH_IDLE + 20, &StallProbe::tick, this, nullptr);
  }
  void stop() { g_source_remove(id); }
};

// The longest stretch the main loop spent outside its poll: callbacks running (or the thread
// waiting for a CPU while it had work). Unlike a timer's lateness it leaves out how late the
// kernel wakes an idle thread on a loaded machine, which no code on the loop can change.
struct BusyStretch {
  static inline GPollFunc poll = nullptr;
  static inline Clock::time_point left = Clock::now();
  static inline Clock::duration worst{};
  static gint measure(GPollFD* fds, guint n, gint timeout) {
    auto entered = Clock::now();
    if (entered - left > worst) worst = entered - left;
    gint r = poll(fds, n, timeout);
    left = Clock::now();
    return r;
  }
  static void start() {
    poll = g_main_context_get_poll_func(nullptr);
    g_main_context_set_poll_func(nullptr, &BusyStretch::measure);
    left = Clock::now();
    worst = {};
  }
  static void stop() { g_main_context_set_poll_func(nullptr, poll); }
};

// A 1 ms main-loop timer; the longest lateness of its ticks is the longest stall. Unlike the
// idle probe it does not keep the main thread busy, so it steals no core from the workers.
struct TimerProbe {
  Clock::time_point due = Clock::now();
  Clock::duration longest{};
  guint id = 0;
  static gboolean tick(gpointer self) {
    auto* p = static_cast<TimerProbe*>(self);
    auto now = Clock::now();
    if (now - p->due > p->longest) p->longest = now - p->due;
    p->due = now + std::chrono::milliseconds(1);
    return G_SOURCE_CONTINUE;
  }
  void start() {
    due = Clock::now() + std::chrono::milliseconds(1);
    id = g_timeout_add(1, &TimerProbe::tick, this);
  }
  void stop() { g_source_remove(id); }
};

// A "Vm...:" line of /proc/self/status, in kB; -1 when absent.
inline long procStatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
  return -1;
}
inline long peakRssKb() { return procStatusKb("VmHWM:"); }
inline long currentRssKb() { return procStatusKb("VmRSS:"); }

// One goal's line: what was measured against what, and "met" or "missed"; the goals of a run
// add up in `allMet`.
struct Goals {
  bool allMet = true;
  std::string cores;  // the cores of the run ("2 cores"), printed before the verdict when set
  void check(const char* name, bool met, const char* format, double now, double anchor, double ratio) {
    allMet = allMet && met;
    std::printf("goal %-34s now %10.2f  anchor %10.2f  ratio %7.2f  %-22s %s%s%s\n", name, now, anchor, ratio, format,
                cores.c_str(), cores.empty() ? "" : "  ", met ? "met" : "missed");
  }
  int finish() const {
    std::printf("%s\n", allMet ? "all goals met" : "TARGET MISSED");
    return allMet ? 0 : 1;
  }
};

inline std::string run(const std::vector<std::string>& argv) {
  std::string command;
  for (const auto& a : argv) command += "'" + a + "' ";
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, pipe)) out += buf;
  ::pclose(pipe);
  return out;
}

// The same, with the program's exit status (-1 when it did not exit normally).
inline std::string run(const std::vector<std::string>& argv, int& status) {
  std::string command;
  for (const auto& a : argv) command += "'" + a + "' ";
  command += "2>&1";
  std::string out;
  status = -1;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, pipe)) out += buf;
  const int raw = ::pclose(pipe);
  if (raw != -1 && WIFEXITED(raw)) status = WEXITSTATUS(raw);
  return out;
}

// narvo-fake-xtream (its path in exe) as a child, with args; stopped with SIGTERM when this goes.
struct FakeServerChild {
  pid_t pid = -1;
  std::string baseUrl;
  FakeServerChild(std::string exe, std::vector<std::string> args) {
    int fds[2];
    if (::pipe(fds) != 0) std::exit(4);
    pid = ::fork();
    if (pid == 0) {
      ::dup2(fds[1], 1);
      ::close(fds[0]);
      std::vector<char*> argv;
      argv.push_back(exe.data());
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(exe.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    FILE* out = ::fdopen(fds[0], "r");
    char line[256] = {};
    if (!std::fgets(line, sizeof line, out)) std::exit(5);
    std::string text = line;
    baseUrl = text.substr(text.find(' ') + 1);
    while (!baseUrl.empty() && (baseUrl.back() == '\n' || baseUrl.back() == '\r')) baseUrl.pop_back();
    std::fclose(out);
  }
  ~FakeServerChild() {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
  }
  FakeServerChild(const FakeServerChild&) = delete;
  FakeServerChild& operator=(const FakeServerChild&) = delete;
};

}  // namespace narvo::bench
