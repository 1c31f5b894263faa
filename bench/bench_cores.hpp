#pragma once
// CPU time beside wall time, and runs on fewer cores, for the decoding and loading benchmarks.
// A benchmark that calls runOnAllAndTwoCores first runs itself twice as a child: once on every
// core this process may use and once on the first two (taskset), so that both its side and its
// anchors see the same cores; each run prints its goals with the cores they were met on.
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace narvo::bench {

// CPU time of this process, every thread of it, in ms.
inline double processCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// CPU time of the children (and theirs) waited for so far, in ms: the difference around a run
// of a child command is that command's CPU time.
inline double childrenCpuMs() {
  rusage u{};
  ::getrusage(RUSAGE_CHILDREN, &u);
  auto msOf = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return msOf(u.ru_utime) + msOf(u.ru_stime);
}

inline int allowedCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return CPU_COUNT(&set);
}

// The cores of this run as the goals name them: "2 cores", "15 cores".
inline std::string coresLabel() { return std::to_string(allowedCores()) + " cores"; }

// The first two CPUs this process may use, as taskset takes them ("3,5").
inline std::string firstTwoCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  ::sched_getaffinity(0, sizeof set, &set);
  std::string list;
  int found = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && found < 2; ++cpu)
    if (CPU_ISSET(cpu, &set)) list += (found++ ? "," : "") + std::to_string(cpu);
  return list;
}

// In the top process: runs this program with the same arguments on every core, then on two, and
// returns the exit status to end with (0 when both runs met every goal). In a child: -1, and the
// benchmark goes on.
inline int runOnAllAndTwoCores(int argc, char** argv) {
  if (std::getenv("NARVO_BENCH_CHILD_RUN")) return -1;
  ::setenv("NARVO_BENCH_CHILD_RUN", "1", 1);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string args;
  for (int i = 1; i < argc; ++i) args += std::string(" '") + argv[i] + "'";
  int status = 0;
  const bool fewCores = allowedCores() <= 2;
  for (int pass = 0; pass < (fewCores ? 1 : 2); ++pass) {
    std::string command = (pass == 0 ? std::string() : "taskset -c " + firstTwoCpus() + " ") + "'" + self + "'" + args;
    std::printf("== run on %s\n", pass == 0 ? coresLabel().c_str() : "2 cores");
    std::fflush(stdout);
    if (std::system(command.c_str()) != 0) status = 1;
  }
  return status;
}

}  // namespace narvo::bench
