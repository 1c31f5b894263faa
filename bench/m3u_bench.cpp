// Reading a generated 150,000-entry M3U playlist (about 40 MB: half live channels, a third
// movies, the rest episodes, with the quirks real lists have: lower-case tags, some CRLF,
// #EXTGRP, quoted commas, relative addresses, accents, duplicate channels), plain, with a BOM and
// CRLF on every line, and each of those gzip-compressed:
//   - the row counts of ours and of the Python baseline on each file first, which must agree;
//   - parse + convert wall and CPU time and the peak RSS of one parse in a fresh process, medians
//     of three rounds interleaved with the Python baseline's (wall and CPU timed inside Python);
//   - the share of the stable-id work (key texts, fnv1a31, probing) on its own;
//   - the longest main-loop stall while the loader parses on a worker and keeps the result
//     (idle probe at GTK's redraw priority);
//   - tools/narvo-m3u-dump on the plain file, the whole process (reading the file, the catalogue,
//     its JSON written to /dev/null): wall, CPU and peak RSS, against bench/m3u_baseline.py --json,
//     the dump's job as a whole Python process, counted only when both write the same document;
//   - all of it once at all cores and once on two.
// Usage: m3u_bench [entries]   (the child mode "--parse <file>" is internal)
#include <fcntl.h>
#include <glib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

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

#include "app/sources/carregador_da_lista_m3u.hpp"
#include "app/sources/entradas_da_lista_m3u.hpp"
#include "app/sources/identifier_set.hpp"
#include "app/sources/leitor_da_lista_m3u.hpp"
#include "app/sources/playlist_bytes.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/cache/persistent_cache_service.hpp"
#include "app/core/net/http_client.hpp"
#include "bench/bench_cpu_time.hpp"
#include "bench/bench_support.hpp"

namespace fs = std::filesystem;
using narvo::bench::Clock;
using narvo::bench::ms;
using narvo::bench::runUntilDone;
using narvo::bench::StallProbe;
using namespace narvo::sources;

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

// One parse of the file in this fresh process, as the Python baseline does it once in its own
// (later rounds would reuse memory the allocator kept); the peak RSS covers the bytes, the text
// and the catalogue.
int parseChild(const fs::path& file) {
  auto bytes = std::make_shared<const std::string>(readFile(file));
  const double cpu = narvo::bench::processCpuMs();
  auto start = Clock::now();
  CatalogoM3u c = parsePlaylistBytes(bytes, kPlaylistUrl);
  const double took = ms(Clock::now() - start);
  std::printf("%.2f %.2f %ld %zu %zu %zu %zu\n", took, narvo::bench::processCpuMs() - cpu, peakRssKb(), c.live->size(),
              c.vod->size(), c.series->size(), c.streamUrls->size());
  return 0;
}

// The same playlist with a byte-order mark and every line ended by CRLF.
std::string withBomAndCrlf(const std::string& text) {
  std::string out = "\xEF\xBB\xBF";
  out.reserve(text.size() + text.size() / 20);
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The key texts, hashes and probing of convert, alone (classification done beforehand).
double idWorkMs(const ListaM3uLida& list) {
  std::vector<TipoM3u> kinds;
  for (const ItemDaListaM3u item : list.items) kinds.push_back(LeitorDaListaM3u::classify(item));
  double best = 1e18;
  for (int round = 0; round < 3; ++round) {
    auto start = Clock::now();
    IdentifierSet ids;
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

using narvo::bench::threadCpuMs;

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
  // The loop turns without sleeping, like the rest of the probe: a main thread put to sleep can
  // wake late on a busy machine, a stall that no code of the loader causes.
  while (!fs::exists(record)) g_main_context_iteration(nullptr, FALSE);
  runUntilDone(narvo::core::delay(std::chrono::milliseconds(300)));
  probe.stop();
  // Minus the probe's own ticks, roughly: what the main thread itself spent on the load.
  mainThreadCpuMs = threadCpuMs() - cpuStart;
  if (std::getenv("NARVO_BENCH_VERBOSE")) std::printf("stall while parsing %.2f ms, overall %.2f ms\n", parseStall, ms(probe.longest));
  return ms(probe.longest);
}

// One parse: wall and CPU time (ms), peak RSS and the counts; the same from ours and the baseline.
struct ParseFigures {
  double ms = -1, cpuMs = -1;
  long rssKb = 0;
  std::size_t live = 0, vod = 0, series = 0, urls = 0;
  bool sameCounts(const ParseFigures& o) const {
    return live > 0 && live == o.live && vod == o.vod && series == o.series && urls == o.urls;
  }
};

ParseFigures childParse(const fs::path& file) {
  std::istringstream s(run({fs::read_symlink("/proc/self/exe").string(), "--parse", file.string()}));
  ParseFigures f;
  s >> f.ms >> f.cpuMs >> f.rssKb >> f.live >> f.vod >> f.series >> f.urls;
  return f;
}

ParseFigures pythonParse(const fs::path& file) {
  std::istringstream s(run({"python3", NARVO_BENCH_DIR "/m3u_baseline.py", file.string()}));
  ParseFigures f;
  s >> f.ms >> f.cpuMs >> f.live >> f.vod >> f.series >> f.urls;
  f.ms *= 1000.0, f.cpuMs *= 1000.0;
  return f;
}

fs::path dumpTool() {
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" / "narvo-m3u-dump";
}

// narvo-m3u-dump, built beside this benchmark, on file, as a whole process; failed when it is
// missing or fails.
narvo::bench::ChildRun dumpRun(const fs::path& file, const fs::path& to = "/dev/null") {
  if (!fs::exists(dumpTool())) return {};
  return narvo::bench::runChild({dumpTool().string(), file.string()}, to);
}

// The baseline's --json mode: the tool's job in Python, as a whole process.
narvo::bench::ChildRun pythonDumpRun(const fs::path& file, const fs::path& to = "/dev/null") {
  return narvo::bench::runChild({"python3", NARVO_BENCH_DIR "/m3u_baseline.py", "--json", file.string()}, to);
}

// Whether the tool and the Python dump write the same document: the same members, the same
// lists of rows with the same keys in each row. The baseline's own report is printed.
bool sameDumps(const fs::path& file, const fs::path& folder) {
  const fs::path ours = folder / "dump-tool.json", theirs = folder / "dump-python.json";
  if (!dumpRun(file, ours).ok() || !pythonDumpRun(file, theirs).ok()) {
    std::printf("narvo-m3u-dump or the python dump failed: the dump comparison does not count\n");
    return false;
  }
  int status = -1;
  const std::string report =
      narvo::bench::run({"python3", NARVO_BENCH_DIR "/m3u_baseline.py", "--compare", ours.string(), theirs.string()},
                        status);
  std::printf("narvo-m3u-dump and the python dump, %.1f and %.1f MB: %s", static_cast<double>(fs::file_size(ours)) / 1e6,
              static_cast<double>(fs::file_size(theirs)) / 1e6, report.c_str());
  fs::remove(ours);
  fs::remove(theirs);
  return status == 0;
}

// The rounds of one file (or of the dump): ours and the baseline's figures, and their ratios.
struct Side {
  std::vector<double> ms, cpuMs, rssKb;
  void add(double wall, double cpu, double rss) { ms.push_back(wall), cpuMs.push_back(cpu), rssKb.push_back(rss); }
};

struct Variant {
  const char* name;
  fs::path file;
  double goal;
  ParseFigures counted, pythonCounted;  // the untimed first runs whose counts are compared
  Side ours, python;
  std::vector<double> ratios, cpuRatios;
};

int pass(int argc, char** argv) {
  const std::size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 150000;

  const fs::path folder = fs::temp_directory_path() / ("narvo-m3u-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string text = generatePlaylist(n);
  const std::string quirks = withBomAndCrlf(text);
  std::vector<Variant> variants = {{"plain", folder / "list.m3u", 30},
                                   {"BOM+CRLF", folder / "list-bom-crlf.m3u", 20},
                                   {"gzip", folder / "list.m3u.gz", 20},
                                   {"BOM+CRLF+gzip", folder / "list-bom-crlf.m3u.gz", 20}};
  std::ofstream(variants[0].file, std::ios::binary) << text;
  std::ofstream(variants[1].file, std::ios::binary) << quirks;
  std::ofstream(variants[2].file, std::ios::binary) << gzip(text);
  std::ofstream(variants[3].file, std::ios::binary) << gzip(quirks);
  const double fileMb = static_cast<double>(fs::file_size(variants[0].file)) / 1e6;

  // NARVO_BENCH_NO_PYTHON: skip the baseline while iterating (the goals then fail).
  const bool python = std::getenv("NARVO_BENCH_NO_PYTHON") == nullptr;
  // The counts first, untimed: a baseline that reads the list differently does other work.
  for (Variant& v : variants) {
    v.counted = childParse(v.file);
    if (python) v.pythonCounted = pythonParse(v.file);
    std::printf("%-14s counts: ours live %zu movies %zu series %zu addresses %zu; python %zu %zu %zu %zu -> %s\n", v.name,
                v.counted.live, v.counted.vod, v.counted.series, v.counted.urls, v.pythonCounted.live,
                v.pythonCounted.vod, v.pythonCounted.series, v.pythonCounted.urls,
                v.counted.sameCounts(v.pythonCounted) ? "the same" : "DIFFERENT");
  }
  const bool sameDocument = python && sameDumps(variants[0].file, folder);
  // Ours and the baseline interleaved, so that the load of a shared machine falls on both; each
  // parse in a fresh process of its own.
  Side dump, pyDump;
  std::vector<double> dumpRatios, dumpCpuRatios;
  for (int round = 0; round < 3; ++round) {
    for (Variant& v : variants) {
      const ParseFigures o = childParse(v.file);
      v.ours.add(o.ms, o.cpuMs, static_cast<double>(o.rssKb));
      if (!python) continue;
      const ParseFigures b = pythonParse(v.file);
      v.python.add(b.ms, b.cpuMs, 0);
      v.ratios.push_back(b.ms / o.ms);
      v.cpuRatios.push_back(o.cpuMs / b.cpuMs);
    }
    const auto d = dumpRun(variants[0].file);
    dump.add(d.wallMs, d.cpuMs, static_cast<double>(d.rssKb));
    if (python) {
      const auto pd = pythonDumpRun(variants[0].file);
      pyDump.add(pd.wallMs, pd.cpuMs, static_cast<double>(pd.rssKb));
      dumpRatios.push_back(d.ok() && pd.ok() ? pd.wallMs / d.wallMs : 0);
      dumpCpuRatios.push_back(d.ok() && pd.ok() ? d.cpuMs / pd.cpuMs : 1e9);
    }
  }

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

  const ParseFigures& p = variants[0].counted;
  std::printf("entries %zu: live %zu, movies %zu, series %zu, addresses %zu; file %.1f MB (gzip %.1f MB)\n", n, p.live,
              p.vod, p.series, p.urls, fileMb, static_cast<double>(fs::file_size(variants[2].file)) / 1e6);
  std::printf("%-14s %9s %9s %9s %9s %7s %9s %9s\n", "file", "ours ms", "CPU ms", "python ms", "CPU ms", "ratio",
              "CPU ratio", "RSS MB");
  for (const Variant& v : variants)
    std::printf("%-14s %9.0f %9.0f %9.0f %9.0f %7.1f %9.3f %9.1f\n", v.name, median(v.ours.ms), median(v.ours.cpuMs),
                median(v.python.ms), median(v.python.cpuMs), median(v.ratios), median(v.cpuRatios),
                median(v.ours.rssKb) * 1024 / 1e6);
  std::printf("(medians of 3 rounds, each parse in a fresh process, timed inside it; the python rounds interleaved)\n");
  std::printf("convert alone %.0f ms, of which stable ids (key texts, fnv1a31, probing) %.0f ms = %.0f%%\n", convertMs,
              idMs, 100.0 * idMs / convertMs);
  std::printf("longest main-loop stall while loading: %.2f ms; with nothing to do: %.2f ms; "
              "main-thread CPU during the load (probe included): %.0f ms\n",
              stallMs, idleMs, mainThreadCpuMs);
  const double peakMb = median(variants[0].ours.rssKb) * 1024 / 1e6;
  const double dumpPeakMb = median(dump.rssKb) * 1024 / 1e6;
  std::printf("narvo-m3u-dump, plain, whole process: %.0f ms, CPU %.0f ms; peak RSS %.1f MB = %.2fx the file\n",
              median(dump.ms), median(dump.cpuMs), dumpPeakMb, dumpPeakMb / fileMb);
  std::printf("python3 dump (--json), plain, whole process: %.0f ms, CPU %.0f ms; peak RSS %.1f MB\n", median(pyDump.ms),
              median(pyDump.cpuMs), median(pyDump.rssKb) * 1024 / 1e6);

  if (std::getenv("NARVO_BENCH_KEEP")) std::printf("kept %s\n", folder.c_str());
  else fs::remove_all(folder);
  narvo::bench::Goals goals;
  std::printf("goals at %s:\n", narvo::bench::coresLabel().c_str());
  for (const Variant& v : variants) {
    const bool counts = v.counted.sameCounts(v.pythonCounted) && v.counted.sameCounts(variants[0].counted);
    const std::string name = std::string(v.name) + " vs python (ms)";
    char format[40];
    std::snprintf(format, sizeof format, ">= %.0fx, same counts", v.goal);
    goals.check(name.c_str(), counts && median(v.ratios) >= v.goal, format, median(v.ours.ms), median(v.python.ms),
                median(v.ratios));
    goals.check((std::string(v.name) + " CPU vs python (ms)").c_str(), median(v.cpuRatios) <= 1.5, "<= 1.5x",
                median(v.ours.cpuMs), median(v.python.cpuMs), median(v.cpuRatios));
  }
  goals.check("peak RSS vs file (MB)", peakMb <= 3 * fileMb, "<= 3x", peakMb, fileMb, peakMb / fileMb);
  goals.check("narvo-m3u-dump vs python dump (ms)", sameDocument && median(dump.ms) > 0 && median(dumpRatios) >= 20,
              ">= 20x, same document", median(dump.ms), median(pyDump.ms), median(dumpRatios));
  goals.check("narvo-m3u-dump CPU vs python (ms)", median(dumpCpuRatios) <= 1.5, "<= 1.5x", median(dump.cpuMs),
              median(pyDump.cpuMs), median(dumpCpuRatios));
  goals.check("narvo-m3u-dump peak RSS vs file (MB)", dumpPeakMb > 0 && dumpPeakMb <= 3 * fileMb, "<= 3x", dumpPeakMb,
              fileMb, dumpPeakMb / fileMb);
  goals.check("main-loop stall (ms)", stallMs <= 16, "<= 16 ms", stallMs, 16, stallMs / 16);
  return goals.finish();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--parse") return parseChild(argv[2]);
  narvo::core::markMainThread();
  return narvo::bench::atAllAndTwoCores(argv, [&] { return pass(argc, argv); });
}
