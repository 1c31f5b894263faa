// The download engine over loopback against the curl program fetching the same file in the
// same run: one job and four at once, throughput, CPU per GiB, peak RSS (a small file first, so
// a growing peak would show) and the longest main-loop stall. Then the resume check: the
// narvo-download command is killed with SIGKILL at five random points and started again; the
// final file's SHA-256 must equal the source's, and the bytes the server sent twice are counted.
// Between the two, the download queue runs the same four transfers beside 96 finished items:
// its throughput against the engine alone, listener notifications and saves per second.
//
// Run build/bench/download_bench [MiB] (default 1024). Needs curl and sha256sum on PATH.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/core/async/main_thread.hpp"
#include "app/core/storage/app_preferences.hpp"
#include "app/library/download_storage.hpp"
#include "app/library/downloads_provider.hpp"
#include "app/library/ranged_downloader.hpp"
#include "bench/bench_support.hpp"
#include "tests/app/library/downloads_provider_test_access.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/temp_home.hpp"

// The environment of this process, passed to posix_spawnp so that curl and narvo-download see the
// same PATH and settings.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace narvo;
using bench::Clock;
using QueueAccess = library::test::DownloadsProviderTestAccess;

// CPU seconds, user plus system. RUSAGE_SELF covers every thread of this process, the in-process
// server's included; RUSAGE_CHILDREN covers a child only once it has been waited for.
double cpuSeconds(int who) {
  rusage u{};
  ::getrusage(who, &u);
  // Whole seconds and microseconds are summed apart: 1 s user, 0 s system, 250,000 and 50,000 µs
  // give 1 + 0.3 = 1.3.
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void makeSource(const fs::path& path, std::size_t bytes) {
  std::string block(1 << 20, '\0');
  // The fixed seed gives the same file contents on every run of a given size.
  std::mt19937_64 random(42);
  for (auto& c : block) c = static_cast<char>(random());
  FILE* f = std::fopen(path.c_str(), "wb");
  for (std::size_t done = 0; done < bytes; done += block.size()) {
    block[0] = static_cast<char>(done >> 20);  // no two blocks alike
    // The last write is cut to what is left, so a size that is no multiple of 1 MiB still comes
    // out exact.
    std::fwrite(block.data(), 1, std::min(block.size(), bytes - done), f);
  }
  std::fclose(f);
}

// Starts argv[0], looked up on PATH, with its stdout sent to `out`; stderr stays shared, so the
// child's errors still reach the terminal. Returns -1 if the start fails. The caller must wait for
// the pid.
pid_t spawn(const std::vector<std::string>& argv, const char* out = "/dev/null") {
  std::vector<char*> args;
  // The pointers borrow the strings in argv, which outlive the call. The cast is there because the
  // argument array is declared with non-const char pointers.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // The argument array must end with a null pointer.
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  // posix_spawnp returns the error number instead of setting errno, so any non-zero result is a
  // failure, and pid is set back to -1.
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Blocks until the child ends and returns the raw wait status; callers read it with WIFEXITED and
// WEXITSTATUS.
int waitChild(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// One run's results: wall-clock seconds, CPU seconds, and the longest main-loop stall in
// milliseconds.
struct Figures {
  double seconds = 0;
  double cpu = 0;
  double stallMs = 0;
};

// curl fetching the URL `jobs` times at once.
Figures curlRun(const std::string& url, const fs::path& dir, int jobs) {
  Figures f;
  // Both counters are read: curl's work lands in the children's figure, the in-process server's in
  // our own. engineRun needs only the second, since engine and server share this process.
  double cpu0 = cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN);
  // The same probe on an idle main loop: what the busy machine alone costs it.
  bench::TimerProbe probe;
  probe.start();
  auto t0 = Clock::now();
  std::vector<pid_t> pids;
  for (int i = 0; i < jobs; ++i) {
    std::string out = (dir / ("curl" + std::to_string(i))).string();
    pids.push_back(spawn({"curl", "-s", "-o", out, url}));
  }
  for (std::size_t done = 0; done < pids.size();) {
    // A child's exit does not wake this loop; the probe's timer does, so the blocking call keeps
    // returning and the pids are polled each time.
    g_main_context_iteration(nullptr, TRUE);
    done = 0;
    for (pid_t& p : pids) {
      // A reaped pid becomes 0 so it is not waited for again; `done` is counted afresh on every
      // round as the number of zeros.
      if (p > 0 && ::waitpid(p, nullptr, WNOHANG) == p) p = 0;
      done += p == 0;
    }
  }
  f.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  probe.stop();
  f.stallMs = bench::ms(probe.longest);
  // Read after the loop has reaped every curl, as the children's figure leaves out processes not
  // yet waited for.
  f.cpu = cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN) - cpu0;
  for (int i = 0; i < jobs; ++i) fs::remove(dir / ("curl" + std::to_string(i)));
  return f;
}

// Runs `jobs` downloads of the URL straight on the engine and checks each output's size. Ids and
// file names come from the tag: "j" with two jobs gives j0 and j1, saved as j0.ts and j1.ts. A
// failed job or a wrong size ends the whole program with status 2.
Figures engineRun(library::RangedDownloader& engine, const std::string& url, const fs::path& dir, int jobs,
                  std::uintmax_t size, const std::string& tag) {
  Figures f;
  int ended = 0, failed = 0;
  // Subscribed before enqueue so that no early event is missed. A failed job counts as ended too;
  // otherwise the wait below would never finish.
  auto id = engine.subscribe([&](const library::DownloadProgressEvent& e) {
    if (e.phase == library::DownloadPhase::concluido) ++ended;
    if (e.phase == library::DownloadPhase::falhou) {
      ++ended;
      ++failed;
      std::fprintf(stderr, "job %s failed: %s\n", e.id.c_str(), e.errorCode.value_or("").c_str());
    }
  });
  std::vector<library::DownloadRequest> requests;
  for (int i = 0; i < jobs; ++i) {
    requests.push_back({tag + std::to_string(i), url, (dir / (tag + std::to_string(i) + ".ts")).string()});
  }
  bench::TimerProbe probe;
  double cpu0 = cpuSeconds(RUSAGE_SELF);
  auto t0 = Clock::now();
  probe.start();
  bench::runUntilDone(engine.enqueue(std::move(requests)));
  while (ended < jobs) g_main_context_iteration(nullptr, TRUE);
  f.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  probe.stop();
  f.cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
  f.stallMs = bench::ms(probe.longest);
  // The listener holds references to this function's locals, so it must be gone before the return.
  engine.unsubscribe(id);
  for (int i = 0; i < jobs; ++i) {
    fs::path out = dir / (tag + std::to_string(i) + ".ts");
    if (failed || fs::file_size(out) != size) {
      std::fprintf(stderr, "wrong result for %s\n", out.c_str());
      std::exit(2);
    }
    // The caller uses the tag "j" for one job and again for four, so j0 comes back: its engine
    // entry and its file are cleared here.
    bench::runUntilDone(engine.forget(tag + std::to_string(i)));
    fs::remove(out);
  }
  return f;
}

// The queue run's results. Notifications and saves are totals for the timed part; main divides
// them by the seconds.
struct QueueFigures {
  double seconds = 0;
  double stallMs = 0;
  int notifications = 0;
  std::uint64_t saves = 0;
};

// The queue with 96 finished items and four new ones on the same URL, until the four complete.
QueueFigures queueRun(library::RangedDownloader& engine, const std::string& url, const fs::path& dir) {
  library::DownloadStorage::instance().setChosenFolder(dir.string());
  fs::path folder = dir / library::kDownloadsFolderName;
  // Creates `dir` as well, which does not exist yet on the first call and which the preferences
  // file below goes into.
  fs::create_directories(folder);
  auto prefs = bench::runUntilDone(core::AppPreferences::open(dir / "queue-prefs.json"));
  std::string list = "[";
  for (int i = 0; i < 96; ++i) {
    library::DownloadItem done;
    done.id = "movie_old" + std::to_string(i);
    done.contentType = "movie";
    done.title = "Old " + std::to_string(i);
    done.streamUrl = url;
    done.fileExtension = "ts";
    done.status = library::DownloadStatus::completed;
    done.progress = 1;
    done.filePath = (folder / ("Old " + std::to_string(i) + ".ts")).string();
    // Each finished item gets a small real file at the path it names.
    std::FILE* f = std::fopen(done.filePath->c_str(), "wb");
    std::fputs("finished", f);
    std::fclose(f);
    list += (i ? "," : "") + done.toJsonText();
  }
  // The key ends in "bench", the account id that lastAccountId returns below; the two must match
  // for the queue to find this list. It has to be stored before start().
  prefs->setString(std::string(library::kDownloadsKeyPrefix) + "bench", list + "]");
  library::DownloadsProviderOptions options;
  // The queue gets plain pointers to the engine and the preferences. Both are created before it,
  // so they are destroyed after it.
  options.engine = &engine;
  options.preferences = prefs.get();
  options.lastAccountId = [] { return std::optional<std::string>("bench"); };
  library::DownloadsProvider queue(options);
  QueueFigures f;
  queue.addListener([&f] { ++f.notifications; });
  bench::runUntilDone(queue.start());
  // Notifications from loading the saved list are dropped, and the save count so far is noted, so
  // that both figures cover only the new transfers.
  f.notifications = 0;
  std::uint64_t saves0 = QueueAccess::saveCount(queue);
  bench::TimerProbe probe;
  probe.start();
  auto t0 = Clock::now();
  for (int i = 0; i < 4; ++i) {
    library::DownloadItem item;
    item.id = "movie_new" + std::to_string(i);
    item.contentType = "movie";
    item.title = "New " + std::to_string(i);
    item.streamUrl = url;
    item.fileExtension = "ts";
    bench::runUntilDone(queue.enqueue(std::move(item)));
  }
  auto finished = [&] {
    for (int i = 0; i < 4; ++i) {
      if (!queue.isDownloaded("movie_new" + std::to_string(i))) return false;
    }
    return true;
  };
  while (!finished()) {
    // A failed item would never satisfy finished(), so it is looked for on every round and ends
    // the program.
    for (const auto& item : queue.items()) {
      if (item.status == library::DownloadStatus::failed) {
        std::fprintf(stderr, "queue item %s failed: %s\n", item.id.c_str(), item.errorMessage.value_or("").c_str());
        std::exit(2);
      }
    }
    g_main_context_iteration(nullptr, TRUE);
  }
  f.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  probe.stop();
  f.stallMs = bench::ms(probe.longest);
  f.saves = QueueAccess::saveCount(queue) - saves0;
  // Deleting the files may call the listener again, so the count is set aside here and put back
  // after the clean-up has drained.
  int notifications = f.notifications;
  bench::runUntilDone(queue.deleteAllFiles());
  while (!QueueAccess::pumpIdle(queue)) g_main_context_iteration(nullptr, TRUE);
  f.notifications = notifications;
  return f;
}

std::string sha256(const fs::path& file) {
  std::string out = bench::run({"sha256sum", file.string()});
  // sha256sum prints the hash, spaces and then the file name; only the part before the first space
  // is kept.
  return out.substr(0, out.find(' '));
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t mib = argc > 1 ? std::stoul(argv[1]) : 1024;
  core::markMainThread();
  test::TempDir dir;
  fs::path small = dir.path() / "small.bin", big = dir.path() / "big.bin";
  makeSource(small, 64u << 20);
  makeSource(big, mib << 20);
  // Declared before the server, whose replies hold a reference to it, so it outlives them.
  std::atomic<std::uint64_t> sent{0};
  test::LoopbackServer server;
  for (auto [path, file] : {std::pair{"/small.ts", small}, std::pair{"/big.ts", big}}) {
    test::ScriptedReply reply;
    reply.file = file;
    reply.ranged = true;
    reply.contentType = "video/mp2t";
    // Counts body bytes for both files and every client; the resume check sets it to zero before
    // relying on it.
    reply.onFileBytesSent = [&sent](std::size_t n) { sent += n; };
    server.on("GET", path, reply);
  }
  library::RangedDownloaderOptions options;
  int parallel = 4;
  options.maxParallel = [&parallel] { return parallel; };
  library::RangedDownloader engine(options);
  const double gib = static_cast<double>(mib) / 1024.0;

  // Only the memory matters here, so the timings are dropped. Peak RSS never goes down, so the
  // small job has to come before any big one for the comparison to mean anything.
  engineRun(engine, server.url("/small.ts"), dir.path(), 1, fs::file_size(small), "warm");
  long rssSmall = bench::peakRssKb();
  std::printf("download_bench: %zu MiB over loopback (peak RSS after a 64 MiB job: %ld KiB)\n", mib, rssSmall);
  for (int jobs : {1, 4}) {
    Figures curl = curlRun(server.url("/big.ts"), dir.path(), jobs);
    Figures ours = engineRun(engine, server.url("/big.ts"), dir.path(), jobs, fs::file_size(big), "j");
    // MiB moved per second over all jobs: four jobs of 1024 MiB in 2 s give 4 * 1 * 1024 / 2 =
    // 2048.
    double curlRate = jobs * gib * 1024 / curl.seconds, ourRate = jobs * gib * 1024 / ours.seconds;
    std::printf("  %d job%s: engine %.0f MiB/s, curl %.0f MiB/s, ratio %.2f; CPU per GiB engine %.2f s, curl %.2f s "
                "(both with the in-process server); longest main-loop stall %.1f ms (%.1f ms idle beside curl)\n",
                jobs, jobs == 1 ? "" : "s", ourRate, curlRate, ourRate / curlRate, ours.cpu / (jobs * gib),
                curl.cpu / (jobs * gib), ours.stallMs, curl.stallMs);
  }
  std::printf("  peak RSS after the %zu MiB jobs: %ld KiB (after 64 MiB: %ld KiB)\n", mib, bench::peakRssKb(), rssSmall);

  // The queue against the engine alone on the same four transfers, one right after the other.
  Figures alone = engineRun(engine, server.url("/big.ts"), dir.path(), 4, fs::file_size(big), "q");
  long rssBefore = bench::peakRssKb();
  QueueFigures queued = queueRun(engine, server.url("/big.ts"), dir.path() / "queue");
  double aloneRate = 4 * gib * 1024 / alone.seconds, queueRate = 4 * gib * 1024 / queued.seconds;
  std::printf("  queue, 4 transfers beside 96 finished items: %.0f MiB/s, engine alone %.0f MiB/s, ratio %.2f; "
              "%.1f notifications/s, %.1f saves/s; longest main-loop stall %.1f ms; peak RSS %ld KiB (before: %ld KiB)\n",
              queueRate, aloneRate, queueRate / aloneRate, queued.notifications / queued.seconds,
              static_cast<double>(queued.saves) / queued.seconds, queued.stallMs, bench::peakRssKb(), rssBefore);

  // Resume after SIGKILL, five times at random points.
  fs::path target = dir.path() / "killed.ts", partial = target.string() + ".parcial";
  std::mt19937 random(std::random_device{}());
  // Kill points lie between 5% and 95% of the file: for 1024 MiB, roughly from 51 to 973 MiB.
  std::uniform_int_distribution<std::uintmax_t> point(fs::file_size(big) / 20, fs::file_size(big) * 19 / 20);
  sent = 0;
  const std::string command = NARVO_DOWNLOAD_COMMAND;
  std::uintmax_t lastLength = 0;
  std::vector<std::uintmax_t> points;
  for (int i = 0; i < 5; ++i) points.push_back(point(random));
  // Each run carries on from the partial file the last one left, so the points have to be in
  // rising order.
  std::sort(points.begin(), points.end());
  for (int kill = 0; kill < 5; ++kill) {
    // At least 1 MiB past the length at the last kill, so each run must make progress even when
    // two points fall close together. With a point at 200 MiB and 200.5 MiB already there, the
    // kill waits for 201.5.
    std::uintmax_t at = std::max(points[kill], lastLength + (1u << 20));
    pid_t pid = spawn({command, server.url("/big.ts"), target.string()});
    std::error_code ec;
    // On an error, such as the partial file not existing yet, file_size returns the largest value,
    // which would pass the comparison; testing ec as well keeps the loop waiting.
    while (fs::file_size(partial, ec) < at || ec) {
      if (::waitpid(pid, nullptr, WNOHANG) == pid) {
        std::fprintf(stderr, "narvo-download ended before the kill\n");
        return 2;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::kill(pid, SIGKILL);
    // The process must be gone before the size is read, or the file could still be growing.
    waitChild(pid);
    // The real length, usually a little past `at`, because the file grows between polls.
    lastLength = fs::file_size(partial);
    std::printf("  kill %d at %ju bytes in the partial file\n", kill + 1, lastLength);
  }
  // The sixth run is left to finish, and must exit with 0 before the hashes are compared.
  int status = waitChild(spawn({command, server.url("/big.ts"), target.string()}));
  bool same = WIFEXITED(status) && WEXITSTATUS(status) == 0 && sha256(target) == sha256(big);
  // Whatever the server sent beyond one full copy, over all six runs: 1034 MiB sent for a 1024 MiB
  // source is 10 MiB, or 2 per kill. Doubles keep a negative difference from wrapping round.
  double twice = static_cast<double>(sent.load()) - static_cast<double>(fs::file_size(big));
  std::printf("  after 5 kills: SHA-256 %s; sent twice %.2f MiB in all, %.2f MiB per kill (flush interval 4 MiB)\n",
              same ? "equal to the source's" : "DIFFERENT", twice / 1048576, twice / 5 / 1048576);
  return same ? 0 : 1;
}
