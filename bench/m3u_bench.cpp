// Reading a generated 150,000-entry M3U playlist (about 40 MB: half live channels, a third
// movies, the rest episodes, with the quirks real lists have: lower-case tags, some CRLF,
// #EXTGRP, quoted commas, relative addresses, accents, duplicate channels), plain, and with a
// BOM and CRLF on every line, gzip-compressed:
//   - parse + convert time and the peak RSS of the first parse in a fresh process, medians of
//     three runs interleaved with the Python baseline's;
//   - the share of the stable-id work (key texts, fnv1a31, probing) on its own;
//   - the longest main-loop stall while the loader parses on a worker and keeps the result
//     (idle probe at GTK's redraw priority);
//   - tools/narvo-m3u-dump on the plain file, the whole process (reading the file, the catalogue,
//     its JSON written to /dev/null), and its peak RSS;
//   - bench/m3u_baseline.py, the same job in plain Python, timed inside Python; and its --json
//     mode, the dump's job as a whole process, against the tool's (wall clock from spawn to exit,
//     interleaved), counted only when both write the same document (rows and keys).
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
  auto start = Clock::now();
  CatalogoM3u c = parsePlaylistBytes(bytes, kPlaylistUrl);
  const double took = ms(Clock::now() - start);
  std::printf("%.2f %ld %zu %zu %zu %zu\n", took, peakRssKb(), c.live->size(), c.vod->size(), c.series->size(),
              c.streamUrls->size());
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

struct DumpFigures {
  double ms = -1;
  long rssKb = -1;
};

// argv as a whole process, its stdout into `to`: wall clock from spawn to exit and peak RSS;
// -1 figures when it cannot start or fails.
DumpFigures wholeProcess(const std::vector<std::string>& argv, const fs::path& to) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return {ms(Clock::now() - start), usage.ru_maxrss};
}

fs::path dumpTool() {
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" / "narvo-m3u-dump";
}

// narvo-m3u-dump, built beside this benchmark, on file; -1 figures when it is missing or fails.
DumpFigures dumpRun(const fs::path& file, const fs::path& to = "/dev/null") {
  if (!fs::exists(dumpTool())) return {};
  return wholeProcess({dumpTool().string(), file.string()}, to);
}

// The baseline's --json mode: the tool's job in Python, as a whole process.
DumpFigures pythonDumpRun(const fs::path& file, const fs::path& to = "/dev/null") {
  return wholeProcess({"python3", NARVO_BENCH_DIR "/m3u_baseline.py", "--json", file.string()}, to);
}

// Whether the tool and the Python dump write the same document: the same members, the same
// lists of rows with the same keys in each row. The baseline's own report is printed.
bool sameDumps(const fs::path& file, const fs::path& folder) {
  const fs::path ours = folder / "dump-tool.json", theirs = folder / "dump-python.json";
  if (dumpRun(file, ours).ms < 0 || pythonDumpRun(file, theirs).ms < 0) {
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
  const fs::path plain = folder / "list.m3u", packed = folder / "list-bom-crlf.m3u.gz";
  std::ofstream(plain, std::ios::binary) << text;
  std::ofstream(packed, std::ios::binary) << gzip(withBomAndCrlf(text));
  const double fileMb = static_cast<double>(fs::file_size(plain)) / 1e6;
  const double gzMb = static_cast<double>(fs::file_size(packed)) / 1e6;

  // Ours and the baseline interleaved, so that the load of a shared machine falls on both.
  // NARVO_BENCH_NO_PYTHON: skip the baseline while iterating (the goals then fail).
  const bool python = std::getenv("NARVO_BENCH_NO_PYTHON") == nullptr;
  ChildFigures p, g;
  std::vector<double> plainMs, gzMs, plainRss, gzRss, pyPlainMs, pyGzMs, plainRatios, gzRatios, dumpMs, dumpRss,
      pyDumpMs, pyDumpRss, dumpRatios;
  const bool sameDocument = python && sameDumps(plain, folder);
  for (int round = 0; round < 3; ++round) {
    p = childParse(plain);
    plainMs.push_back(p.ms);
    plainRss.push_back(static_cast<double>(p.rssKb));
    if (python) pyPlainMs.push_back(pythonMs(plain)), plainRatios.push_back(pyPlainMs.back() / p.ms);
    const DumpFigures d = dumpRun(plain);
    dumpMs.push_back(d.ms);
    dumpRss.push_back(static_cast<double>(d.rssKb));
    if (python) {
      const DumpFigures pd = pythonDumpRun(plain);
      pyDumpMs.push_back(pd.ms);
      pyDumpRss.push_back(static_cast<double>(pd.rssKb));
      dumpRatios.push_back(d.ms > 0 && pd.ms > 0 ? pd.ms / d.ms : 0);
    }
    g = childParse(packed);
    gzMs.push_back(g.ms);
    gzRss.push_back(static_cast<double>(g.rssKb));
    if (python) pyGzMs.push_back(pythonMs(packed)), gzRatios.push_back(pyGzMs.back() / g.ms);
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
  const double pyPlain = median(pyPlainMs), pyGz = median(pyGzMs);

  const double peakMb = median(plainRss) * 1024 / 1e6;
  const double gzPeakMb = median(gzRss) * 1024 / 1e6;
  std::printf("entries %zu: live %zu, movies %zu, series %zu, addresses %zu; file %.1f MB (BOM + CRLF, gzip %.1f MB)\n",
              n, p.live, p.vod, p.series, p.urls, fileMb, gzMb);
  std::printf("plain: parse + convert %.0f ms; peak RSS %.1f MB = %.2fx the file (medians of 3 fresh processes)\n",
              median(plainMs), peakMb, peakMb / fileMb);
  std::printf("BOM + CRLF + gzip: gunzip + parse + convert %.0f ms; peak RSS %.1f MB = %.2fx the plain file\n",
              median(gzMs), gzPeakMb, gzPeakMb / fileMb);
  std::printf("convert alone %.0f ms, of which stable ids (key texts, fnv1a31, probing) %.0f ms = %.0f%%\n", convertMs,
              idMs, 100.0 * idMs / convertMs);
  std::printf("longest main-loop stall while loading: %.2f ms; with nothing to do: %.2f ms; "
              "main-thread CPU during the load (probe included): %.0f ms\n",
              stallMs, idleMs, mainThreadCpuMs);
  const double dumpPeakMb = median(dumpRss) * 1024 / 1e6;
  std::printf("narvo-m3u-dump, plain, whole process: %.0f ms; peak RSS %.1f MB = %.2fx the file\n", median(dumpMs),
              dumpPeakMb, dumpPeakMb / fileMb);
  std::printf("python3 baseline: plain %.0f ms, BOM + CRLF + gzip %.0f ms (medians, interleaved)\n", pyPlain, pyGz);
  const double pyDump = python ? median(pyDumpMs) : 0;
  std::printf("python3 dump (--json), plain, whole process: %.0f ms; peak RSS %.1f MB (medians, interleaved)\n", pyDump,
              python ? median(pyDumpRss) * 1024 / 1e6 : 0);

  if (std::getenv("NARVO_BENCH_KEEP")) std::printf("kept %s\n", folder.c_str());
  else fs::remove_all(folder);
  const bool counts = p.live > 0 && p.vod > 0 && p.series > 0 && g.live == p.live && g.vod == p.vod &&
                      g.series == p.series;
  narvo::bench::Goals goals;
  goals.check("plain vs python (ms)", counts && median(plainRatios) >= 20, ">= 20x faster", median(plainMs), pyPlain,
              median(plainRatios));
  goals.check("BOM+CRLF+gzip vs python (ms)", counts && median(gzRatios) >= 20, ">= 20x faster", median(gzMs), pyGz,
              median(gzRatios));
  goals.check("peak RSS vs file (MB)", peakMb <= 3 * fileMb, "<= 3x", peakMb, fileMb, peakMb / fileMb);
  goals.check("narvo-m3u-dump vs python dump (ms)", sameDocument && median(dumpMs) > 0 && median(dumpRatios) >= 20,
              ">= 20x, same document", median(dumpMs), pyDump, median(dumpRatios));
  goals.check("narvo-m3u-dump peak RSS vs file (MB)", dumpPeakMb > 0 && dumpPeakMb <= 3 * fileMb, "<= 3x", dumpPeakMb,
              fileMb, dumpPeakMb / fileMb);
  goals.check("main-loop stall (ms)", stallMs <= 16, "<= 16 ms", stallMs, 16, stallMs / 16);
  return goals.finish();
}
