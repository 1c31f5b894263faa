// Saving and loading a 200,000-row movie list (about 100 MB of JSON) through the persistent
// cache, as the catalogue does at start:
//   - save time, and the longest main-loop stall while saving (seen by an idle probe at GTK's
//     redraw priority, so both one long callback and a chain of short ones count);
//   - load time and the peak RSS of a fresh process that only loads (it re-runs this program);
//   - anchors, interleaved with the loads: python3's json.load of the same file, timed inside
//     Python, and a raw simdjson load and walk of it (simdjson_walk_baseline).
// CPU time beside wall time on both sides; the whole benchmark runs on every core and on two.
// Usage: persistent_cache_bench [rows]   (the child mode "--load <folder>" is internal)
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/async/main_thread.hpp"
#include "app/core/async/task.hpp"
#include "app/core/catalogue/catalogue_rows.hpp"
#include "app/core/catalogue/catalogue_rows_builder.hpp"
#include "app/core/cache/persistent_cache_service.hpp"
#include "bench/bench_cpu_time.hpp"
#include "bench/bench_support.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using narvo::core::CatalogueRows;
using narvo::core::CatalogueRowsBuilder;
using narvo::core::PersistentCacheOptions;
using narvo::core::PersistentCacheService;
using narvo::core::RowKey;
using narvo::core::Task;

using narvo::bench::ms;
using narvo::bench::peakRssKb;
using narvo::bench::run;
using narvo::bench::runUntilDone;
using narvo::bench::StallProbe;

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Rows shaped like get_vod_streams replies, about 500 bytes of JSON each.
std::shared_ptr<const CatalogueRows> movieList(std::size_t n) {
  using narvo::core::internRowKey;
  RowKey num = internRowKey("num"), name = internRowKey("name"), type = internRowKey("stream_type"),
         id = internRowKey("stream_id"), icon = internRowKey("stream_icon"), rating = internRowKey("rating"),
         rating5 = internRowKey("rating_5based"), added = internRowKey("added"), adult = internRowKey("is_adult"),
         cat = internRowKey("category_id"), cats = internRowKey("category_ids"), ext = internRowKey("container_extension"),
         sid = internRowKey("custom_sid"), direct = internRowKey("direct_source"), tmdb = internRowKey("tmdb"),
         trailer = internRowKey("trailer"), plot = internRowKey("plot"), year = internRowKey("year");
  CatalogueRowsBuilder b;
  for (std::size_t i = 0; i < n; ++i) {
    std::string index = std::to_string(i);
    b.beginRow();
    b.addInt(num, static_cast<std::int64_t>(i + 1));
    b.addText(name, "PT | O Filme Número " + index + " – Edição \"Especial\" (" + std::to_string(1970 + i % 55) + ")");
    b.addText(type, "movie");
    b.addInt(id, static_cast<std::int64_t>(300000 + i));
    b.addText(icon, "https://image.tmdb.org/t/p/w600_and_h900_bestv2/" + std::to_string(i * 2654435761u % 1000000007u) +
                        "aBcDeFgHiJkLmNoP.jpg");
    b.addText(rating, std::to_string(i % 10) + ".5");
    b.addDouble(rating5, static_cast<double>(i % 10) / 2.0 + 0.25);
    b.addText(added, std::to_string(1600000000 + i * 37));
    b.addInt(adult, 0);
    b.addText(cat, std::to_string(i % 120 + 1));
    b.addJson(cats, "[" + std::to_string(i % 120 + 1) + "]");
    b.addText(ext, i % 3 ? "mkv" : "mp4");
    b.addText(sid, "");
    b.addNull(direct);
    b.addText(tmdb, std::to_string(10000 + i * 13));
    b.addText(trailer, i % 4 ? "" : "https://www.youtube.com/watch?v=" + std::to_string(i * 97 % 100000) + "xYz");
    b.addText(plot, "Uma família enfrenta o inesperado quando o passado volta.\nCapítulo " + index + ".");
    b.addText(year, std::to_string(1970 + i % 55));
    b.endRow();
  }
  return std::make_shared<const CatalogueRows>(std::move(b).finish());
}

PersistentCacheOptions optionsFor(const fs::path& folder) {
  PersistentCacheOptions o;
  o.folder = folder;
  o.buildLabel = [] { return std::string("bench"); };
  return o;
}

int loadChild(const fs::path& folder) {
  narvo::core::markMainThread();
  PersistentCacheService cache(optionsFor(folder));
  long before = peakRssKb();
  const double startCpu = narvo::bench::processCpuMs();
  auto start = Clock::now();
  auto rows = runUntilDone(cache.load("movies_bench"));
  double took = ms(Clock::now() - start);
  const double cpu = narvo::bench::processCpuMs() - startCpu;
  if (!rows) return 3;
  std::printf("%.1f %ld %ld %zu %zu %.1f\n", took, peakRssKb(), before, rows->size(), rows->memoryBytes(), cpu);
  std::fflush(stdout);
  std::_Exit(0);  // the rows' teardown is not what is measured
}

}  // namespace

int runBench(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--load") return loadChild(argv[2]);
  narvo::core::markMainThread();
  std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200000;

  fs::path folder = fs::temp_directory_path() / ("narvo-cache-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  auto rows = movieList(count);

  PersistentCacheService cache(optionsFor(folder));
  runUntilDone(cache.ensureDirectory());
  StallProbe probe;
  probe.start();
  auto start = Clock::now();
  runUntilDone(cache.save("movies_bench", rows));
  double saveMs = ms(Clock::now() - start);
  probe.stop();
  double stallMs = ms(probe.longest);
  // The same probe over a second of doing nothing: what the machine's scheduler alone costs.
  StallProbe idle;
  idle.start();
  for (auto until = Clock::now() + std::chrono::seconds(1); Clock::now() < until;) g_main_context_iteration(nullptr, FALSE);
  idle.stop();

  fs::path file = folder / "movies_bench.json";
  double fileMb = static_cast<double>(fs::file_size(file)) / 1e6;

  // The load and its anchors interleaved, medians of five, so that the load of a shared
  // machine falls on all of them alike.
  double loadMs = 0;
  long peakKb = 0, baseKb = 0;
  std::size_t loadedRows = 0, rowBytes = 0;
  std::vector<double> loads, raws, pythons, rawRatios, pythonRatios, loadCpus, rawCpus;
  std::vector<long> peaks;
  for (int i = 0; i < 5; ++i) {
    std::istringstream child(run({fs::read_symlink("/proc/self/exe").string(), "--load", folder.string()}));
    double loadCpu = 0;
    child >> loadMs >> peakKb >> baseKb >> loadedRows >> rowBytes >> loadCpu;
    loads.push_back(loadMs);
    loadCpus.push_back(loadCpu);
    peaks.push_back(peakKb);
    // The raw walk of the same file, loaded from it as the cache loads it.
    std::istringstream raw(run({NARVO_SIMDJSON_BASELINE, "--with-load", file.string()}));
    double rawMs = 0, rawCpu = 0;
    std::size_t objects = 0, check = 0;
    raw >> rawMs >> objects >> check >> rawCpu;
    raws.push_back(rawMs);
    rawCpus.push_back(rawCpu);
    if (i < 3) {  // python takes seconds: three are enough
      std::string python = run({"python3", "-c",
                                "import json,sys,time\nt=time.perf_counter()\njson.load(open(sys.argv[1]))\n"
                                "print(time.perf_counter()-t)",
                                file.string()});
      pythons.push_back(std::atof(python.c_str()) * 1000.0);
      pythonRatios.push_back(pythons.back() / loadMs);
    }
    rawRatios.push_back(loadMs / raws.back());
  }
  // Every run, so that the spread of a shared machine shows beside the medians.
  auto runs = [](const char* name, const std::vector<double>& v) {
    std::printf("  %s:", name);
    for (double x : v) std::printf(" %.0f", x);
    std::printf("\n");
  };
  std::printf("runs (ms), in the order taken:\n");
  runs("load", loads);
  runs("raw simdjson", raws);
  runs("python3", pythons);
  loadMs = median(loads);
  double rawMs = median(raws), pythonMs = median(pythons);
  std::sort(peaks.begin(), peaks.end());
  peakKb = peaks[peaks.size() / 2];

  double peakMb = static_cast<double>(peakKb) * 1024 / 1e6;
  std::printf("rows %zu, file %.1f MB\n", count, fileMb);
  std::printf("save: %.0f ms; longest main-loop stall %.2f ms (over an idle second, for comparison: %.2f ms)\n", saveMs,
              stallMs, ms(idle.longest));
  std::printf("load: %.0f ms (%zu rows, %.1f MB of rows); peak RSS while loading: %.1f MB "
              "(process before loading: %.1f MB)\n",
              loadMs, loadedRows, static_cast<double>(rowBytes) / 1e6, peakMb, static_cast<double>(baseKb) * 1024 / 1e6);
  std::printf("anchors: python3 json.load %.0f ms, raw simdjson load and walk %.0f ms (medians, interleaved)\n",
              pythonMs, rawMs);

  if (std::getenv("NARVO_BENCH_KEEP")) std::printf("kept %s\n", file.c_str());
  else fs::remove_all(folder);
  const double loadCpu = median(loadCpus), rawCpu = median(rawCpus);
  std::printf("CPU: load %.0f ms, raw simdjson load and walk %.0f ms (%.2fx); cores: %s\n", loadCpu, rawCpu,
              loadCpu / rawCpu, narvo::bench::coresLabel().c_str());
  narvo::bench::Goals goals;
  goals.cores = narvo::bench::coresLabel();
  const bool twoCores = narvo::bench::allowedCores() <= 2;
  goals.check("load vs python json.load (ms)", median(pythonRatios) >= 10 && loadedRows == count, ">= 10x faster",
              loadMs, pythonMs, median(pythonRatios));
  // On two cores the load must keep up with the one-thread raw walk.
  goals.check("load vs raw simdjson (ms)", median(rawRatios) <= (twoCores ? 1.0 : 1.2), twoCores ? "<= 1x" : "<= 1.2x",
              loadMs, rawMs, median(rawRatios));
  goals.check("load CPU vs raw simdjson CPU (ms)", loadCpu <= 1.5 * rawCpu, "<= 1.5x", loadCpu, rawCpu,
              loadCpu / rawCpu);
  goals.check("save main-loop stall (ms)", stallMs <= 8, "<= 8 ms", stallMs, 8, stallMs / 8);
  goals.check("load peak RSS vs file (MB)", peakMb < 2 * fileMb, "< 2x", peakMb, fileMb, peakMb / fileMb);
  return goals.finish();
}

int main(int argc, char** argv) {
  // The internal modes run once, where they are started; the benchmark on every core, then on two.
  if (argc > 1 && std::string(argv[1]).rfind("--", 0) == 0) return runBench(argc, argv);
  return narvo::bench::atAllAndTwoCores(argv, [&] { return runBench(argc, argv); });
}
