// Reading a generated 150,000-entry M3U playlist (about 40 MB: half live channels, a third
// movies, the rest episodes, with the quirks real lists have: lower-case tags, CRLF, #EXTGRP,
// quoted commas, relative addresses, accents, duplicate channels), plain and gzip:
//   - parse + convert time and the peak RSS of a fresh process that only does that;
//   - the share of the stable-id work (key texts, fnv1a31, probing) on its own;
//   - the longest main-loop stall while the loader parses on a worker and keeps the result
//     (idle probe at GTK's redraw priority);
//   - bench/m3u_baseline.py, the same job in plain Python, timed inside Python.
// Usage: m3u_bench [entries]   (the child mode "--parse <file>" is internal)
#include <glib.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/sources/carregador_da_lista_m3u.hpp"
#include "app/sources/leitor_da_lista_m3u.hpp"
#include "app/sources/playlist_bytes.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/cache/persistent_cache_service.hpp"
#include "app/core/net/http_client.hpp"
#include "bench/bench_support.hpp"

namespace fs = std::filesystem;
using narvo::bench::Clock;
using narvo::bench::ms;
using narvo::bench::runUntilDone;
using narvo::bench::StallProbe;
using namespace narvo::content;

namespace {

constexpr const char* kPlaylistUrl = "http://srv.example:8080/get.php?username=u&password=p&type=m3u";


std::string generatePlaylist(std::size_t n) {
  std::string out = "#EXTM3U url-tvg=\"http://srv.example:8080/xmltv.php?username=u&password=p\"\n";
  out.reserve(n * 280);
  static const char* kGroups[] = {"Notícias, Brasil", "Esportes | HD", "Filmes | Ação", "Infantil", "Documentários",
                                  "Séries | Drama, Suspense", "Música", "Variedades"};
  std::string lastLive;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    const char* group = kGroups[i % 8];
    const char* eol = i % 11 == 0 ? "\r\n" : "\n";
    switch (i % 6) {
      case 0:
      case 1:
      case 2: {
        if (i % 50 == 0 && !lastLive.empty()) {  // the same channel again: its id probes
          out += lastLive;
          break;
        }
        std::string entry;
        if (i % 13 == 0) entry += std::string("#EXTGRP:") + group + eol;
        entry += i % 7 == 0 ? "#extinf:-1" : "#EXTINF:-1";
        entry += " tvg-id=\"canal" + k + ".br\" tvg-name=\"Canal " + k + " HD\" tvg-logo=\"http://logos.example.com/"
                 "channels/hd/canal_" + k + "_logo_transparent.png\"";
        if (i % 13 != 0) entry += std::string(" group-title=\"") + group + "\"";
        entry += ",Canal " + k + " FHD ᴴᴰ Ação" + eol;
        entry += "http://srv.example:8080/live/usuario/senha123/" + k + ".ts" + eol;
        lastLive = entry;
        out += entry;
        break;
      }
      case 3:
      case 4:
        out += "#EXTINF:-1 tvg-id=\"\" tvg-name=\"Filme " + k + "\" tvg-logo=\"https://image.tmdb.org/t/p/w600_and_h900_bestv2/"
               "aBcDeF" + k + "GhIjKl.jpg\" group-title=\"" + group + "\",Ação e Reação " + k + " (2019) [Dublado]" + eol;
        out += i % 9 == 0 ? "movies/" + k + ".mp4" + eol
                          : "http://srv.example:8080/movie/usuario/senha123/" + k + ".mkv" + eol;
        break;
      default:
        out += "#EXTINF:-1 tvg-logo=\"https://image.tmdb.org/t/p/w600_and_h900_bestv2/SeRiE" + std::to_string(i / 60) +
               "cover.jpg\" group-title=\"Séries | Drama, Suspense\",Série Número " + std::to_string(i / 60) + " S0" +
               std::to_string(i % 4 + 1) + "E" + std::to_string(i % 60 / 6 + 1) + " – O Episódio" + eol;
        out += "http://srv.example:8080/series/usuario/senha123/" + k + ".mp4" + eol;
        break;
    }
  }
  return out;
}

std::string gzip(const std::string& text) {
  z_stream zs{};
  deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&zs, text.size()) + 64, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

std::string readFile(const fs::path& file) {
  std::string bytes(fs::file_size(file), '\0');
  std::ifstream(file, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

long peakRssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

std::string run(const std::vector<std::string>& argv) {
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

// Best of three parses of the file; the peak RSS covers the bytes, the text and the catalogue.
int parseChild(const fs::path& file) {
  auto bytes = std::make_shared<const std::string>(readFile(file));
  double best = 1e18;
  std::size_t live = 0, vod = 0, series = 0, urls = 0;
  long firstPeakKb = 0;
  for (int round = 0; round < 3; ++round) {
    auto start = Clock::now();
    CatalogoM3u c = parsePlaylistBytes(bytes, kPlaylistUrl);
    best = std::min(best, ms(Clock::now() - start));
    live = c.live->size(), vod = c.vod->size(), series = c.series->size(), urls = c.streamUrls->size();
    if (round == 0) firstPeakKb = peakRssKb();
  }
  // The first round's peak: later rounds reuse memory the allocator kept, which says more
  // about malloc than about the reader.
  std::printf("%.2f %ld %zu %zu %zu %zu\n", best, firstPeakKb, live, vod, series, urls);
  return 0;
}

// The key texts, hashes and probing of convert, alone (classification done beforehand).
double idWorkMs(const ListaM3uLida& list) {
  std::vector<TipoM3u> kinds;
  for (const ItemDaListaM3u item : list.items) kinds.push_back(LeitorDaListaM3u::classify(item));
  double best = 1e18;
  for (int round = 0; round < 3; ++round) {
    auto start = Clock::now();
    ConjuntoDeIds ids;
    std::string key;
    std::uint64_t sink = 0;
    for (std::size_t i = 0; i < list.items.size(); ++i) {
      const ItemDaListaM3u item = list.items[i];
      key.assign(kinds[i] == TipoM3u::aoVivo ? "live|" : kinds[i] == TipoM3u::filme ? "movie|" : "ep|");
      if (kinds[i] == TipoM3u::aoVivo) key.append(item.tvgId).append("|");
      appendFoldedKey(key, item.title);
      key += '|';
      appendFoldedKey(key, item.group);
      sink += ids.claim(fnv1a31(key));
    }
    best = std::min(best, ms(Clock::now() - start));
    if (sink == 42) std::printf(" ");
  }
  return best;
}

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The same probe over a second in which the main loop has nothing to do: what this machine's
// scheduler alone costs.
double idleStallMs() {
  StallProbe probe;
  probe.start();
  runUntilDone(narvo::core::delay(std::chrono::milliseconds(1000)));
  probe.stop();
  return ms(probe.longest);
}

double mainThreadCpuMs = 0;

// parseBytes on the worker, then the result kept (addresses recorded and persisted).
double loadStallMs(const fs::path& folder, std::shared_ptr<const std::string> bytes) {
  narvo::core::PersistentCacheOptions po;
  po.folder = folder / "content_cache";
  po.buildLabel = [] { return std::string("bench"); };
  narvo::core::PersistentCacheService persistent(po);
  narvo::core::HttpClient client(narvo::core::HttpClient::Options{.baseUrl = "http://127.0.0.1:9"});
  CarregadorDaListaM3uOptions o;
  o.client = &client;
  o.accountUrlOf = [](const std::string&) { return std::optional<std::string>(kPlaylistUrl); };
  o.persistentCache = &persistent;
  o.supportFolder = folder;
  CarregadorDaListaM3u loader(std::move(o));
  runUntilDone(persistent.ensureDirectory());
  StallProbe probe;
  probe.start();
  const double cpuStart = threadCpuMs();
  CatalogoM3uPtr catalogue = runUntilDone(loader.parseBytes(std::move(bytes), kPlaylistUrl));
  const double parseStall = ms(probe.longest);
  loader.adoptResult("bench", catalogue);
  const fs::path record = persistent.fileFor("m3u_urls_bench");
  while (!fs::exists(record)) g_main_context_iteration(nullptr, FALSE), g_usleep(200);
  runUntilDone(narvo::core::delay(std::chrono::milliseconds(300)));
  probe.stop();
  // Minus the probe's own ticks, roughly: what the main thread itself spent on the load.
  mainThreadCpuMs = threadCpuMs() - cpuStart;
  if (std::getenv("NARVO_BENCH_VERBOSE")) std::printf("stall while parsing %.2f ms, overall %.2f ms\n", parseStall, ms(probe.longest));
  return ms(probe.longest);
}

struct ChildFigures {
  double ms = 0;
  long rssKb = 0;
  std::size_t live = 0, vod = 0, series = 0, urls = 0;
};

ChildFigures childParse(const fs::path& file) {
  std::istringstream s(run({fs::read_symlink("/proc/self/exe").string(), "--parse", file.string()}));
  ChildFigures f;
  s >> f.ms >> f.rssKb >> f.live >> f.vod >> f.series >> f.urls;
  return f;
}

double pythonMs(const fs::path& file) {
  std::string out = run({"python3", NARVO_BENCH_DIR "/m3u_baseline.py", file.string()});
  return std::atof(out.c_str()) * 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--parse") return parseChild(argv[2]);
  narvo::core::markMainThread();
  const std::size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 150000;

  const fs::path folder = fs::temp_directory_path() / ("narvo-m3u-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string text = generatePlaylist(n);
  const fs::path plain = folder / "list.m3u", packed = folder / "list.m3u.gz";
  std::ofstream(plain, std::ios::binary) << text;
  std::ofstream(packed, std::ios::binary) << gzip(text);
  const double fileMb = static_cast<double>(fs::file_size(plain)) / 1e6;
  const double gzMb = static_cast<double>(fs::file_size(packed)) / 1e6;

  const ChildFigures p = childParse(plain), g = childParse(packed);

  ListaM3uLida list = LeitorDaListaM3u::parse(std::string(text), std::string_view(kPlaylistUrl));
  double convertMs = 1e18;
  for (int round = 0; round < 3; ++round) {
    auto start = Clock::now();
    CatalogoM3u c = LeitorDaListaM3u::convert(list);
    convertMs = std::min(convertMs, ms(Clock::now() - start));
  }
  const double idMs = idWorkMs(list);
  const double stallMs = loadStallMs(folder, std::make_shared<const std::string>(text));
  const double idleMs = idleStallMs();
  // NARVO_BENCH_NO_PYTHON: skip the baseline while iterating (the targets then fail).
  const bool python = std::getenv("NARVO_BENCH_NO_PYTHON") == nullptr;
  const double pyPlain = python ? pythonMs(plain) : 0, pyGz = python ? pythonMs(packed) : 0;

  const double peakMb = static_cast<double>(p.rssKb) * 1024 / 1e6;
  const double gzPeakMb = static_cast<double>(g.rssKb) * 1024 / 1e6;
  std::printf("entries %zu: live %zu, movies %zu, series %zu, addresses %zu; file %.1f MB (gzip %.1f MB)\n", n, p.live,
              p.vod, p.series, p.urls, fileMb, gzMb);
  std::printf("plain: parse + convert %.0f ms; peak RSS %.1f MB = %.2fx the file (target <= 3x)\n", p.ms, peakMb,
              peakMb / fileMb);
  std::printf("gzip:  gunzip + parse + convert %.0f ms; peak RSS %.1f MB = %.2fx the plain file\n", g.ms, gzPeakMb,
              gzPeakMb / fileMb);
  std::printf("convert alone %.0f ms, of which stable ids (key texts, fnv1a31, probing) %.0f ms = %.0f%%\n", convertMs,
              idMs, 100.0 * idMs / convertMs);
  std::printf("longest main-loop stall while loading: %.2f ms (target <= 16); with nothing to do: %.2f ms; "
              "main-thread CPU during the load (probe included): %.0f ms\n",
              stallMs, idleMs, mainThreadCpuMs);
  std::printf("python3 baseline: plain %.0f ms (%.1fx slower), gzip %.0f ms (%.1fx slower) (target >= 20x)\n", pyPlain,
              pyPlain / p.ms, pyGz, pyGz / g.ms);

  if (std::getenv("NARVO_BENCH_KEEP")) std::printf("kept %s\n", folder.c_str());
  else fs::remove_all(folder);
  const bool ok = p.ms > 0 && pyPlain >= 20 * p.ms && pyGz >= 20 * g.ms && peakMb <= 3 * fileMb && stallMs <= 16 &&
                  p.live > 0 && p.vod > 0 && p.series > 0;
  std::printf("%s\n", ok ? "all targets met" : "TARGET MISSED");
  return ok ? 0 : 1;
}
