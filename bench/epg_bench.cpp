// The programme guide at full size. Generates, at run time and into a temporary folder removed at
// the end, an XMLTV guide of about 1 GB (3,000 channels, about 1.7 M programmes over 14 days,
// four time offsets, descriptions, sub-titles and categories) and one of about 200 MB (the same
// channels over less than 3 days, so the window holds the same programmes), plain and gzip:
//   - parse + index wall time, CPU and peak RSS of a fresh process that only does that, against
//     xmltv_reader_baseline (libxml2's reader alone, one pass over the same file), medians of
//     three interleaved rounds; goals: as fast, CPU <= 1.5x, memory flat across the sizes;
//   - the longest main-loop stall while EpgService loads the 1 GB guide from its cache file (the
//     parse on a worker) and swaps it in (1 ms timer probe);
//   - lookups for 200 visible channel rows: cold (empty memos) and warm;
//   - all of it once at all cores and once on two.
// Usage: epg_bench [channels]   (child modes: "--parse FILE"; "--generate FILE DAYS" keeps a guide)
#include <glib.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/sources/epg_guide.hpp"
#include "app/sources/epg_service.hpp"
#include "app/sources/network_type_monitor.hpp"
#include "app/core/async/main_thread.hpp"
#include "bench/bench_cpu_time.hpp"
#include "bench/bench_support.hpp"

namespace fs = std::filesystem;
using narvo::bench::Clock;
using narvo::bench::ms;
using namespace narvo::sources;

namespace {

const char* const kWords[] = {"Rede", "Canal", "Sport", "Notícias", "Cine", "Mundo", "Kids", "Música", "Novela",
                              "Esporte", "Record", "Cultura", "Brasil", "Premium", "Ação", "Família", "Viva", "Mix"};
const char* const kOffsets[] = {" +0000", " -0300", " +01:00", " +0530"};
const int kOffsetSeconds[] = {0, -3 * 3600, 3600, 5 * 3600 + 1800};

std::string channelName(std::size_t c) {
  return std::string(kWords[c % 18]) + " " + kWords[(c / 18) % 18] + " " + std::to_string(c + 1);
}

std::string stamp(std::int64_t utc, int offsetIndex) {
  const std::time_t local = static_cast<std::time_t>(utc + kOffsetSeconds[offsetIndex]);
  std::tm tm{};
  gmtime_r(&local, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
  return std::string(buf) + kOffsets[offsetIndex];
}

struct Written {
  std::uint64_t bytes = 0;
  std::uint64_t programmes = 0;
};

// The guide from one day before now over `days`, 35.5 min per programme, written plain and gzip.
Written generate(const fs::path& plain, const fs::path& gz, std::size_t channels, double days) {
  std::ofstream out(plain, std::ios::binary);
  gzFile z = gzopen(gz.c_str(), "wb1");
  std::string buf;
  Written w;
  auto flush = [&](bool force) {
    if (!force && buf.size() < (8u << 20)) return;
    out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
    gzwrite(z, buf.data(), static_cast<unsigned>(buf.size()));
    w.bytes += buf.size();
    buf.clear();
  };
  buf = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n<tv generator-info-name=\"epg_bench\">\n";
  for (std::size_t c = 0; c < channels; ++c) {
    buf += "  <channel id=\"ch" + std::to_string(c) + ".bench\">\n    <display-name lang=\"pt\">" + channelName(c) +
           "</display-name>\n    <display-name>" + channelName(c) + " HD</display-name>\n    <icon src=\"http://img.bench/" +
           std::to_string(c) + ".png\"/>\n  </channel>\n";
  }
  const std::int64_t now = std::time(nullptr);
  const std::int64_t first = now - 86400;
  const std::int64_t slot = 2130;  // 35.5 min
  const std::int64_t slots = static_cast<std::int64_t>(days * 86400 / slot);
  for (std::size_t c = 0; c < channels; ++c) {
    const int offset = static_cast<int>(c % 4);
    const std::string id = "ch" + std::to_string(c) + ".bench";
    for (std::int64_t s = 0; s < slots; ++s) {
      const std::int64_t start = first + s * slot;
      const std::size_t show = static_cast<std::size_t>((c * 7 + static_cast<std::size_t>(s)) % 97);
      buf += "  <programme start=\"" + stamp(start, offset) + "\" stop=\"" + stamp(start + slot, offset) +
             "\" channel=\"" + id + "\">\n    <title lang=\"pt\">" + kWords[show % 18] + " " + kWords[(show / 18) % 18] +
             " &amp; Cia</title>\n    <sub-title lang=\"pt\">Episódio " + std::to_string(s % 40 + 1) +
             "</sub-title>\n    <desc lang=\"pt\">Programa " + std::to_string(s) + " do canal " + std::to_string(c) +
             ": uma descrição longa como as dos guias reais, com acentos (ação, função, memória) e o resumo do "
             "episódio de hoje, que continua por mais algumas palavras para chegar ao tamanho típico de uma sinopse "
             "de televisão, com elenco e direção.</desc>\n    <category lang=\"pt\">Variedades</category>\n"
             "    <rating system=\"BR\"><value>L</value></rating>\n  </programme>\n";
      ++w.programmes;
      flush(false);
    }
  }
  buf += "</tv>\n";
  flush(true);
  gzclose(z);
  return w;
}

int parseChild(const char* file) {
  const auto start = Clock::now();
  const EpgGuidePtr guide = buildEpgGuide(parseXmltvFile(file, std::chrono::system_clock::now()));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::size_t kept = 0;
  for (const auto& c : guide->channels) kept += c->programmes.size();
  std::printf("%.3f %ld %zu %zu\n", seconds, narvo::bench::peakRssKb(), guide->channels.size(), kept);
  std::fflush(stdout);
  return 0;
}

// One parse in a fresh process: its wall time as timed inside it, the CPU of the whole process
// (user + system, every thread), peak RSS, and what it counted.
struct Figures {
  double seconds = 0, cpuSeconds = 0;
  long rssKb = 0;
  std::size_t channels = 0, kept = 0;
};

Figures measure(const std::vector<std::string>& argv) {
  Figures f;
  const narvo::bench::ChildRun r = narvo::bench::runChild(argv);
  std::sscanf(r.out.c_str(), "%lf %ld %zu %zu", &f.seconds, &f.rssKb, &f.channels, &f.kept);
  f.cpuSeconds = r.cpuMs / 1e3;
  return f;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::string selfPath() { return fs::read_symlink("/proc/self/exe").string(); }

}  // namespace

int pass(int argc, char** argv) {
  const std::size_t channels = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 3000;
  std::string pattern = (fs::temp_directory_path() / "narvo-epg-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return 1;
  const fs::path dir = pattern;

  const fs::path big = dir / "big.xml", bigGz = dir / "big.xml.gz", small = dir / "small.xml", smallGz = dir / "small.xml.gz";
  auto t0 = Clock::now();
  const Written wb = generate(big, bigGz, channels, 14.0);
  const Written ws = generate(small, smallGz, channels, 14.0 / 5);
  std::printf("generated in %.1f s: %.0f MB (%.0f MB gzip), %llu programmes; %.0f MB (%.0f MB gzip), %llu programmes\n",
              std::chrono::duration<double>(Clock::now() - t0).count(), wb.bytes / 1e6, fs::file_size(bigGz) / 1e6,
              static_cast<unsigned long long>(wb.programmes), ws.bytes / 1e6, fs::file_size(smallGz) / 1e6,
              static_cast<unsigned long long>(ws.programmes));

  const std::string baseline = NARVO_XMLTV_BASELINE;
  // Three rounds, the baseline and ours one after the other for each file, each in a fresh
  // process; medians.
  struct Row {
    fs::path file;
    std::vector<double> ours, base, oursCpu, baseCpu, ratio, cpuRatio, rss, baseRss;
    std::size_t kept = 0;
  };
  std::vector<Row> files;
  for (const fs::path& f : {small, smallGz, big, bigGz}) files.push_back({f});
  for (int round = 0; round < 3; ++round)
    for (Row& row : files) {
      const Figures base = measure({baseline, row.file.string()});
      const Figures ours = measure({selfPath(), "--parse", row.file.string()});
      row.ours.push_back(ours.seconds), row.base.push_back(base.seconds);
      row.oursCpu.push_back(ours.cpuSeconds), row.baseCpu.push_back(base.cpuSeconds);
      row.ratio.push_back(base.seconds / ours.seconds), row.cpuRatio.push_back(ours.cpuSeconds / base.cpuSeconds);
      row.rss.push_back(ours.rssKb / 1024.0), row.baseRss.push_back(base.rssKb / 1024.0);
      row.kept = ours.kept;
    }
  std::printf("%-14s %8s %8s %8s %8s %7s %9s %8s %8s %7s\n", "file", "parse s", "CPU s", "base s", "CPU s", "ratio",
              "CPU ratio", "RSS MB", "base MB", "kept");
  for (const Row& row : files)
    std::printf("%-14s %8.2f %8.2f %8.2f %8.2f %7.2f %9.2f %8.1f %8.1f %7zu\n", row.file.filename().c_str(),
                median(row.ours), median(row.oursCpu), median(row.base), median(row.baseCpu), median(row.ratio),
                median(row.cpuRatio), median(row.rss), median(row.baseRss), row.kept);
  std::printf("(medians of 3 rounds; ratio = the baseline's time over ours, CPU ratio = our CPU over the baseline's)\n");
  narvo::bench::Goals goals;
  std::printf("goals at %s:\n", narvo::bench::coresLabel().c_str());
  const double flatMb = median(files[0].rss);
  for (const Row& row : files) {
    const std::string name = row.file.filename().string();
    goals.check((name + " vs libxml2 reader (s)").c_str(), median(row.ratio) >= 1.0, ">= 1.0x as fast", median(row.ours),
                median(row.base), median(row.ratio));
    goals.check((name + " CPU vs reader (s)").c_str(), median(row.cpuRatio) <= 1.5, "<= 1.5x", median(row.oursCpu),
                median(row.baseCpu), median(row.cpuRatio));
    // The window keeps the same programmes from every file: the memory stays where the smallest
    // file puts it.
    goals.check((name + " peak RSS, flat (MB)").c_str(), median(row.rss) <= 1.2 * flatMb, "<= 1.2x small.xml",
                median(row.rss), flatMb, median(row.rss) / flatMb);
  }

  // Load and swap-in through the service: the cache file of a made-up URL is the big guide.
  narvo::core::markMainThread();
  NetworkTypeMonitor network;
  const fs::path cache = dir / "cache";
  fs::create_directories(cache);
  EpgService service(EpgServiceOptions{.network = &network, .cacheFolder = cache});
  const std::string url = "http://bench.invalid/xmltv.php?username=u&password=p";
  fs::rename(big, cache / EpgService::guideCacheFileName(url));
  // The machine's own lateness first: the same probe over an idle main loop for 3 s.
  narvo::bench::TimerProbe idle;
  idle.start();
  const auto idleEnd = Clock::now() + std::chrono::seconds(3);
  while (Clock::now() < idleEnd) g_main_context_iteration(nullptr, TRUE);
  idle.stop();
  narvo::bench::TimerProbe probe;
  probe.start();
  t0 = Clock::now();
  narvo::bench::runUntilDone(service.loadEpg(url));
  const double loadSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
  // The old guide is freed on a worker: swap in the small one too and keep probing.
  fs::rename(small, cache / EpgService::guideCacheFileName(url + "&s=1"));
  narvo::bench::runUntilDone(service.loadEpg(url + "&s=1"));
  probe.stop();
  std::printf("service load of the 1 GB guide: %.2f s, loaded %d, %zu channels; longest main-loop stall over both "
              "loads %.2f ms (idle loop, same probe: %.2f ms)\n",
              loadSeconds, service.isLoaded(), service.channels().size(), ms(probe.longest), ms(idle.longest));

  // 200 visible rows: most with the guide id as the hint, some by name only, some unknown.
  std::vector<std::pair<std::string, std::optional<std::string>>> rows;
  for (std::size_t i = 0; i < 200; ++i) {
    const std::size_t c = (i * 37) % channels;
    if (i % 10 < 7) rows.emplace_back("BR | " + channelName(c) + " FHD", "ch" + std::to_string(c) + ".bench");
    else if (i % 10 < 9) rows.emplace_back(channelName(c) + " [BR]", std::nullopt);
    else rows.emplace_back("Desconhecido " + std::to_string(i), std::nullopt);
  }
  auto pass = [&] {
    const auto s = Clock::now();
    std::size_t found = 0;
    for (const auto& [name, hint] : rows) {
      found += service.currentProgrammeFor(name, hint).has_value();
      found += service.programmesFor(name, hint, 1).size();
    }
    return std::make_pair(ms(Clock::now() - s), found);
  };
  service.clearLookupState();
  const auto cold = pass();
  const auto warm = pass();
  std::printf("lookups for 200 rows (now + next): cold %.3f ms, warm %.3f ms (%.3f of cold), %zu answers\n", cold.first,
              warm.first, warm.first / cold.first, cold.second);

  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return goals.finish();
}

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--parse") return parseChild(argv[2]);
  if (argc == 4 && std::string(argv[1]) == "--generate") {  // a guide to look at: FILE DAYS
    generate(argv[2], std::string(argv[2]) + ".gz", 3000, std::atof(argv[3]));
    return 0;
  }
  return narvo::bench::atAllAndTwoCores(argv, [&] { return pass(argc, argv); });
}
