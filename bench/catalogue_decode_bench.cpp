// Decoding a get_vod_streams reply of 200,000 rows (about 75 MB) from narvo-fake-xtream, as the
// catalogue does it: the body fetched over loopback, then parseCatalogResponse (decode on the
// worker pool, the first 1000 rows at once, the rest in chunks, names attached).
//   - time to the first chunk and to the last, peak RSS and the longest main-loop stall (the
//     lateness of a 1 ms timer), in a fresh process per run (median of 5);
//   - anchors in the same run: a plain simdjson parse-and-walk of the same body, interleaved with
//     the decodes (simdjson_walk_baseline, fresh process), and python3's json.load timed inside Python;
//   - the whole way, request to the last chunk, against the curl program writing the same body to
//     a file plus the raw parser loading and walking that file, interleaved too;
//   - a damaged 10 MB list (trailing commas in every record) through the repairs against the
//     clean decode of the same 10 MB.
// The list goes the catalogue's own way: XtreamHttpClient::getCatalogBody, then the decoder on
// the padded body it hands over.
// CPU time is measured beside wall time on both sides, and the whole benchmark runs on every core
// and again on two (bench_cpu_time.hpp).
// Usage: catalogue_decode_bench [rows]   (the child mode "--decode <url> <bytes>" is internal)
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/catalogue/catalog_payload_decoder.hpp"
#include "app/catalogue/xtream_http_client.hpp"
#include "app/catalogue/xtream_response.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/net/http_transport.hpp"
#include "bench/bench_cpu_time.hpp"
#include "bench/bench_support.hpp"

namespace fs = std::filesystem;
using namespace narvo;
using bench::Clock;
using bench::ms;

namespace {

struct FakeServerChild : bench::FakeServerChild {
  explicit FakeServerChild(std::vector<std::string> args) : bench::FakeServerChild(NARVO_FAKE_XTREAM, std::move(args)) {}
};

std::string fetch(core::HttpTransport& transport, const std::string& url, std::size_t hint = 0) {
  auto body = std::make_shared<std::string>();
  body->reserve(hint);
  core::TransportRequest request;
  request.url = url;
  request.sink = [body](std::string_view chunk) { body->append(chunk); };
  auto reply = bench::runUntilDone(transport.send(std::move(request)));
  if (reply.status != 200) {
    std::fprintf(stderr, "HTTP %d from %s\n", reply.status, url.c_str());
    std::exit(6);
  }
  return std::move(*body);
}

std::string api(const std::string& base, const std::string& action, const std::string& user = "user") {
  return base + "/player_api.php?username=" + user + "&password=pass&action=" + action;
}

int decodeChild(const std::string& base, std::size_t hint) {
  core::markMainThread();
  core::HttpTransport transport;
  catalogue::CategoryMap map = bench::runUntilDone(catalogue::parseCategoriesReply(
      fetch(transport, api(base, "get_vod_categories")), "filmes", "movies", "bench", nullptr));
  long before = bench::peakRssKb();

  // The machine's own noise: the same timer over a second of doing nothing.
  bench::TimerProbe idle;
  idle.start();
  for (auto until = Clock::now() + std::chrono::seconds(1); Clock::now() < until;)
    g_main_context_iteration(nullptr, TRUE);
  idle.stop();

  bench::TimerProbe probe;
  probe.start();
  const double startCpu = bench::processCpuMs();
  auto start = Clock::now();
  // As the catalogue fetches a list: into the padded buffer the decoder then consumes.
  catalogue::XtreamHttpClient client(transport, nullptr);
  catalogue::XtreamResponse reply = bench::runUntilDone(client.getCatalogBody(api(base, "get_vod_streams")));
  if (reply.statusCode != 200 || !reply.bytes) std::exit(6);
  std::shared_ptr<core::PaddedBytes> body = std::move(reply.bytes);
  reply = catalogue::XtreamResponse();
  auto fetched = Clock::now();
  const double fetchedCpu = bench::processCpuMs();
  std::size_t bytes = body->size();
  (void)hint;

  std::vector<catalogue::RowsPtr> kept;  // the provider keeps every chunk
  std::size_t rows = 0;
  bool last = false;
  Clock::time_point lastAt;
  catalogue::ChunkCallback onChunk = [&](catalogue::RowsPtr chunk, bool isLast) {
    rows += chunk->size();
    kept.push_back(std::move(chunk));
    if (isLast) {
      last = true;
      lastAt = Clock::now();
    }
  };
  catalogue::FailureCallback onFailure = [](std::exception_ptr) { std::exit(7); };
  auto result = bench::runUntilDone(catalogue::parseCatalogResponse(
      std::move(body), onFailure, "filmes", "movies", map, "bench", onChunk, catalogue::buildCatalogRows, nullptr));
  auto firstAt = Clock::now();
  rows += result.rows->size();
  kept.push_back(result.rows);
  if (result.complete) lastAt = firstAt;
  while (!result.complete && !last) g_main_context_iteration(nullptr, TRUE);
  const double lastCpu = bench::processCpuMs();
  probe.stop();
  std::printf("%.1f %.1f %.1f %zu %ld %ld %.2f %zu %.2f %.1f %.1f\n", ms(fetched - start), ms(firstAt - fetched),
              ms(lastAt - fetched), rows, bench::peakRssKb(), before, ms(probe.longest), bytes, ms(idle.longest),
              fetchedCpu - startCpu, lastCpu - fetchedCpu);
  std::fflush(stdout);
  // The rows kept are not freed: their teardown is not what is measured.
  std::_Exit(0);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <class F>
double timedMedian(int runs, F f) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    f();
    times.push_back(ms(Clock::now() - start));
  }
  return median(times);
}

}  // namespace

int runBench(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--decode") return decodeChild(argv[2], std::strtoull(argv[3], nullptr, 10));
  core::markMainThread();
  std::string rows = argc > 1 ? argv[1] : "200000";
  core::HttpTransport transport;

  fs::path folder = fs::temp_directory_path() / ("narvo-decode-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  fs::path file = folder / "vod.json";
  std::size_t bodyBytes = 0;
  std::vector<double> fetchMs, firstMs, totalMs, peakMb, stallMs, idleMs, baseline, ratios, curlMs, loadWalkMs, endToEnd;
  std::vector<double> decodeCpu, wholeCpu, walkCpu, anchorCpu, firstShares;
  std::size_t decodedRows = 0;
  {
    FakeServerChild server({"--vod", rows, "--vod-categories", "120"});
    std::string body = fetch(transport, api(server.baseUrl, "get_vod_streams"));
    bodyBytes = body.size();
    std::ofstream(file, std::ios::binary).write(body.data(), static_cast<std::streamsize>(body.size()));
    body = std::string();
    std::string self = fs::read_symlink("/proc/self/exe").string();
    // The decode and its anchors interleaved, so that the load of a shared machine falls on all.
    for (int i = 0; i < 5; ++i) {
      std::istringstream out(bench::run({self, "--decode", server.baseUrl, std::to_string(bodyBytes)}));
      double f = 0, first = 0, total = 0, stall = 0, idleStall = 0, fetchCpu = 0, cpu = 0;
      long peak = 0, before = 0;
      std::size_t bytes = 0;
      out >> f >> first >> total >> decodedRows >> peak >> before >> stall >> bytes >> idleStall >> fetchCpu >> cpu;
      idleMs.push_back(idleStall);
      fetchMs.push_back(f);
      firstMs.push_back(first);
      totalMs.push_back(total);
      firstShares.push_back(total > 0 ? first / total : 1);
      peakMb.push_back(static_cast<double>(peak) * 1024 / 1e6);
      stallMs.push_back(stall);
      decodeCpu.push_back(cpu);
      wholeCpu.push_back(fetchCpu + cpu);
      std::istringstream walk(bench::run({NARVO_SIMDJSON_BASELINE, file.string()}));
      double walked = 0, walkedCpu = 0;
      std::size_t objects = 0, check = 0;
      walk >> walked >> objects >> check >> walkedCpu;
      baseline.push_back(walked);
      walkCpu.push_back(walkedCpu);
      ratios.push_back(totalMs.back() / baseline.back());
      // The whole way, request to the last chunk, against the curl program writing the body to a
      // file and the raw parser loading and walking that file.
      const fs::path copy = folder / "curl.json";
      bench::ChildRun curl = bench::runChild({"curl", "-s", "-o", copy.string(), api(server.baseUrl, "get_vod_streams")});
      curlMs.push_back(curl.wallMs);
      std::istringstream loadWalk(bench::run({NARVO_SIMDJSON_BASELINE, "--with-load", copy.string()}));
      double loaded = 0, loadedCpu = 0;
      loadWalk >> loaded >> objects >> check >> loadedCpu;
      loadWalkMs.push_back(loaded);
      anchorCpu.push_back(curl.cpuMs + loadedCpu);
      fs::remove(copy);
      endToEnd.push_back((f + total) / (curlMs.back() + loadWalkMs.back()));
    }
  }
  std::vector<double> pythons;
  for (int i = 0; i < 3; ++i)
    pythons.push_back(std::atof(bench::run({"python3", "-c",
                                            "import json,sys,time\nt=time.perf_counter()\njson.load(open(sys.argv[1]))\n"
                                            "print(time.perf_counter()-t)",
                                            file.string()})
                                    .c_str()) *
                      1000.0);
  const double pythonMs = median(pythons);

  // 10 MB, clean and with trailing commas in every record (forces the record recovery).
  double cleanMs = 0, damagedMs = 0, tenMb = 0;
  std::size_t cleanRows = 0, damagedRows = 0;
  {
    FakeServerChild server({"--vod", "27000", "--account", "user:pass", "--account", "bad:pass", "--fault",
                            "get_vod_streams@bad=trailing-commas"});
    std::string clean = fetch(transport, api(server.baseUrl, "get_vod_streams"));
    std::string damaged = fetch(transport, api(server.baseUrl, "get_vod_streams", "bad"));
    tenMb = static_cast<double>(clean.size()) / 1e6;
    cleanMs = timedMedian(3, [&] { cleanRows = catalogue::decodeCatalogPayload(clean, "catálogo de filmes").rows->size(); });
    damagedMs = timedMedian(
        3, [&] { damagedRows = catalogue::decodeCatalogPayload(damaged, "catálogo de filmes").rows->size(); });
  }
  fs::remove_all(folder);

  const bool twoCores = bench::allowedCores() <= 2;
  double mb = static_cast<double>(bodyBytes) / 1e6;
  double total = median(totalMs), base = median(baseline), peak = median(peakMb), stall = median(stallMs);
  std::printf("cores: %s\n", bench::coresLabel().c_str());
  std::printf("body: %s rows, %.1f MB; fetched over loopback in %.0f ms\n", rows.c_str(), mb, median(fetchMs));
  std::printf("decode: first 1000 rows after %.1f ms, all %zu rows after %.0f ms, CPU %.0f ms (medians of 5 fresh "
              "processes)\n",
              median(firstMs), decodedRows, total, median(decodeCpu));
  std::printf("baseline simdjson parse-and-walk: %.0f ms, CPU %.0f ms (median of 5, interleaved with the decodes)\n",
              base, median(walkCpu));
  std::printf("request to the last chunk: %.0f ms, CPU %.0f ms; curl to a file %.0f ms + simdjson load and walk %.0f ms, "
              "CPU of both %.0f ms\n",
              median(fetchMs) + total, median(wholeCpu), median(curlMs), median(loadWalkMs), median(anchorCpu));
  std::printf("python3 json.load: %.0f ms (median of 3)\n", pythonMs);
  std::printf("longest main-loop stall over an idle second, for comparison: %.2f ms\n", median(idleMs));
  std::printf("10 MB list (%.1f MB): clean %.0f ms (%zu rows), damaged in every record %.0f ms (%zu rows)\n", tenMb,
              cleanMs, cleanRows, damagedMs, damagedRows);
  bench::Goals goals;
  goals.cores = bench::coresLabel();
  // On two cores every path must keep up with the one-thread raw walk.
  const double decodeLimit = twoCores ? 1.0 : 2.0;
  const double ratio = median(ratios);
  goals.check("decode vs simdjson walk (ms)", ratio <= decodeLimit && decodedRows > 0, twoCores ? "<= 1x" : "<= 2x",
              total, base, ratio);
  const double cpuRatio = median(decodeCpu) / median(walkCpu);
  goals.check("decode CPU vs simdjson walk CPU (ms)", cpuRatio <= 1.5, "<= 1.5x", median(decodeCpu), median(walkCpu),
              cpuRatio);
  const double whole = median(endToEnd);
  goals.check("request to last chunk vs curl + walk (ms)", whole <= 1.0 && decodedRows > 0, "<= 1x",
              median(fetchMs) + total, median(curlMs) + median(loadWalkMs), whole);
  const double wholeCpuRatio = median(wholeCpu) / median(anchorCpu);
  goals.check("request to last chunk CPU (ms)", wholeCpuRatio <= 1.5, "<= 1.5x curl + walk", median(wholeCpu),
              median(anchorCpu), wholeCpuRatio);
  const double share = median(firstShares);
  goals.check("first rows vs all rows (ms)", share <= 0.25, "<= 25%", median(firstMs), total, share);
  goals.check("peak RSS vs body (MB)", peak <= 1.5 * mb, "<= 1.5x", peak, mb, peak / mb);
  goals.check("python json.load vs decode (ms)", pythonMs >= 10 * total, ">= 10x faster", total, pythonMs,
              pythonMs / total);
  goals.check("damaged vs clean 10 MB (ms)", damagedMs <= 10 * cleanMs && damagedRows == cleanRows,
              "<= 10x, same rows", damagedMs, cleanMs, damagedMs / cleanMs);
  goals.check("main-loop stall (ms)", stall <= 16, "<= 16 ms", stall, 16, stall / 16);
  return goals.finish();
}

int main(int argc, char** argv) {
  // The internal modes run once, where they are started; the benchmark on every core, then on two.
  if (argc > 1 && std::string(argv[1]).rfind("--", 0) == 0) return runBench(argc, argv);
  return narvo::bench::atAllAndTwoCores(argv, [&] { return runBench(argc, argv); });
}
