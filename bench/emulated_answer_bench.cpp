// The pseudo host's get_vod_streams answer for a link account whose playlist has 100,000 movies:
//   - the JSON encoding of the rows (median of 3), against python3's json.dumps of the same rows
//     timed inside Python in the same run;
//   - the whole answer through answerFromPlaylist with a 1 ms main-loop timer running: the
//     encoding happens on a worker, so the timer is never late by more than 16 ms.
// Usage: emulated_answer_bench [movies]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/catalogue/emulated_player_api.hpp"
#include "app/sources/carregador_da_lista_m3u.hpp"
#include "app/sources/catalogo_m3u.hpp"
#include "app/sources/playlist_bytes.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/cache/persistent_cache_service.hpp"
#include "app/core/net/http_client.hpp"
#include "bench/bench_support.hpp"

namespace fs = std::filesystem;
using namespace narvo;
using bench::Clock;
using bench::ms;

namespace {

const char* const kGroups[] = {"Ação", "Comédia", "Drama", "Ficção Científica", "Animação", "Suspense", "Clássicos"};

// A playlist of numbered movies. The group goes by i % 7 and the file type by i % 3, so movie 3 is
// an .mp4 in "Ficção Científica" and movie 4 an .mkv in "Animação". The reserve is an estimate of
// 190 bytes per movie that saves repeated growing.
std::string playlist(std::size_t movies) {
  std::string out = "#EXTM3U\n";
  out.reserve(movies * 190);
  for (std::size_t i = 1; i <= movies; ++i) {
    std::string n = std::to_string(i);
    out += "#EXTINF:-1 tvg-id=\"\" tvg-name=\"Filme Número " + n + " (2019)\" tvg-logo=\"https://img.example/p/" + n +
           ".jpg\" group-title=\"" + kGroups[i % std::size(kGroups)] + "\",Filme Número " + n +
           " (2019)\nhttp://tv.example:8080/movie/user/pass/" + n + (i % 3 ? ".mkv\n" : ".mp4\n");
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  core::markMainThread();
  std::size_t movies = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  // The process id in the name keeps two runs at once out of each other's folder.
  fs::path folder = fs::temp_directory_path() / ("narvo-emulated-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);

  auto bytes = std::make_shared<const std::string>(playlist(movies));
  auto index = std::make_shared<const sources::CatalogoM3u>(
      sources::parsePlaylistBytes(bytes, "http://tv.example:8080/get.php?username=user&password=pass"));
  std::map<std::string, std::string> params{{"action", "get_vod_streams"}};
  catalogue::EmulatedAnswer answer = catalogue::answerEmulatedAction(*index, params.at("action"), params);
  std::size_t rows = answer.rows->size();

  std::vector<double> times;
  std::string json;
  for (int i = 0; i < 3; ++i) {
    auto start = Clock::now();
    // Each round replaces the text; the last one is the input for Python and the reference for the
    // full answer's body.
    json = catalogue::encodeEmulatedAnswer(answer);
    times.push_back(ms(Clock::now() - start));
  }
  std::sort(times.begin(), times.end());
  // The middle of three sorted times, so one slow round does not count.
  double encodeMs = times[1];

  fs::path file = folder / "rows.json";
  // The temporary stream closes at the end of this statement, so the file is complete before
  // Python opens it.
  std::ofstream(file, std::ios::binary).write(json.data(), static_cast<std::streamsize>(json.size()));
  // Python prints seconds for json.dumps alone, as loading the file comes before its clock starts:
  // "0.45" becomes 450 ms. Output that is not a number reads as 0 and so misses the target.
  double pythonMs = std::atof(bench::run({"python3", "-c",
                                          "import json,sys,time\nrows=json.load(open(sys.argv[1]))\n"
                                          "t=time.perf_counter()\njson.dumps(rows)\nprint(time.perf_counter()-t)",
                                          file.string()})
                                  .c_str()) *
                    1000.0;

  // Through the pseudo host's path, as a link account's movie list load runs it.
  core::PersistentCacheOptions cacheOptions;
  // Inside the temporary folder, so the one remove_all below clears the cache too.
  cacheOptions.folder = folder / "cache";
  cacheOptions.buildLabel = [] { return std::string("bench"); };
  core::PersistentCacheService cache(cacheOptions);
  core::HttpClient http(core::HttpClient::Options{});
  sources::CarregadorDaListaM3uOptions o;
  o.client = &http;
  o.accountUrlOf = [](const std::string&) -> std::optional<std::string> {
    return std::string("http://tv.example:8080/get.php");
  };
  o.persistentCache = &cache;
  o.supportFolder = folder;
  sources::CarregadorDaListaM3u loader(std::move(o));
  // Gives the loader the index parsed above under "acc", the same account id the request below
  // uses. The answer is then built from the same movies as the reference text.
  loader.adoptResult("acc", index);
  // Started only now, so the parsing and encoding done above on the main thread do not count as
  // stalls.
  bench::TimerProbe probe;
  probe.start();
  auto start = Clock::now();
  auto reply = bench::runUntilDone(catalogue::answerFromPlaylist(loader, "acc", params, false));
  double answerMs = ms(Clock::now() - start);
  probe.stop();
  fs::remove_all(folder);

  std::printf("rows %zu, JSON %.1f MB\n", rows, static_cast<double>(json.size()) / 1e6);
  std::printf("encode: %.1f ms; python3 json.dumps: %.0f ms; encode is %.1fx faster (target >= 10x)\n", encodeMs,
              pythonMs, pythonMs / encodeMs);
  std::printf("answer through the pseudo host: %.0f ms (status %d, same bytes: %s); longest main-loop stall "
              "%.2f ms (target <= 16)\n",
              answerMs, reply.status, reply.body == json ? "yes" : "NO", ms(probe.longest));
  // All four must hold: encoding at least ten times as fast as Python, no stall above 16 ms, a
  // body equal byte for byte to the direct encoding, and status 200. With Python at 450 ms,
  // encoding may take up to 45 ms.
  bool ok = pythonMs >= 10 * encodeMs && ms(probe.longest) <= 16 && reply.body == json && reply.status == 200;
  std::printf("%s\n", ok ? "all targets met" : "TARGET MISSED");
  return ok ? 0 : 1;
}
