#pragma once
// CPU time beside wall time, child processes measured whole (wall, CPU, peak RSS), and one run of
// a benchmark at all cores followed by one limited to two (the affinity of a re-executed copy of
// itself, which its children and the worker pools inherit).
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace narvo::bench {

inline double processCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

inline double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

inline double usageMs(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// The CPUs this process may run on.
inline int allowedCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return CPU_COUNT(&set);
}

// A whole child process: wall time from spawn to exit, its CPU (user + system, its own children
// included once they were waited for), peak RSS and what it wrote to stdout.
struct ChildRun {
  double wallMs = -1, cpuMs = -1;
  long rssKb = -1;
  int status = -1;
  std::string out;
  bool ok() const { return status == 0; }
};

// argv as a child; its stdout is read back, or written to `to` when one is given.
inline ChildRun runChild(const std::vector<std::string>& argv, const std::filesystem::path& to = {}) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int fds[2] = {-1, -1};
  if (to.empty() && ::pipe(fds) != 0) return {};
  ChildRun r;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = to.empty() ? fds[1] : ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    if (!to.empty()) ::close(out);
    else ::close(fds[0]), ::close(fds[1]);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  if (to.empty()) {
    ::close(fds[1]);
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) r.out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return r;
  r.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  r.cpuMs = usageMs(usage);
  r.rssKb = usage.ru_maxrss;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// "all cores (15)" or "two cores": the label of this run's goals.
inline std::string coresLabel() {
  const char* limit = std::getenv("NARVO_BENCH_CORES");
  return limit ? std::string(limit) == "2" ? "two cores" : std::string(limit) + " cores"
               : "all cores (" + std::to_string(allowedCores()) + ")";
}

// Runs `pass` at all cores, then this program again (same arguments) on the first two CPUs it
// may use; the exit status is the worse of the two. In the re-executed copy, only `pass` runs.
// NARVO_BENCH_CORES=N runs the one pass on N CPUs.
inline int atAllAndTwoCores(char** argv, const std::function<int()>& pass) {
  if (const char* limit = std::getenv("NARVO_BENCH_CORES")) {
    cpu_set_t allowed, chosen;
    CPU_ZERO(&allowed);
    CPU_ZERO(&chosen);
    sched_getaffinity(0, sizeof allowed, &allowed);
    int want = std::atoi(limit);
    for (int c = 0; c < CPU_SETSIZE && want > 0; ++c)
      if (CPU_ISSET(c, &allowed)) CPU_SET(c, &chosen), --want;
    if (sched_setaffinity(0, sizeof chosen, &chosen) != 0) std::perror("sched_setaffinity");
    std::printf("-- %s\n", coresLabel().c_str());
    std::fflush(stdout);
    return pass();
  }
  std::printf("-- %s\n", coresLabel().c_str());
  std::fflush(stdout);
  const int first = pass();
  std::fflush(stdout);
  if (std::getenv("NARVO_BENCH_ALL_CORES_ONLY")) return first;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("NARVO_BENCH_CORES", "2", 1);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    ::execv(self.c_str(), argv);
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const int second = WIFEXITED(status) ? WEXITSTATUS(status) : 3;
  return first != 0 ? first : second;
}

}  // namespace narvo::bench
