// CatalogIndex over generated lists of 200,000 movies, 25,000 series and 30,000 channels in
// 1000 categories (names with accents, punctuation, tags and years):
//   - rebuild time and CPU (median of 5), the longest main-loop stall during a rebuild (1 ms timer
//     probe) and the index's memory against the lists' own memoryBytes();
//   - the search postings' build time (after the rebuild, on a worker) and memory against the
//     search names they index;
//   - search for 2-, 4- and 8-character queries and typed-out titles, one query per keystroke:
//     p50 / p95 / max with the postings, with the plain scan a build uses until its postings
//     are in, and for a naive find over names normalised once (the anchor, same run); each
//     query's best of three interleaved rounds;
//   - bench/catalog_index_baseline.py, the same normalisation, compact names, grouping and
//     tiered search in plain Python over the same names and queries, timed inside Python.
// Usage: catalog_index_bench [movies series channels]
#include <glib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/catalogue/catalog_index.hpp"
#include "app/catalogue/search_text.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/catalogue/catalogue_rows.hpp"
#include "app/core/catalogue/catalogue_rows_builder.hpp"
#include "bench/bench_cpu_time.hpp"
#include "bench/bench_support.hpp"
#include "tests/app/catalogue/catalog_index_test_access.hpp"

namespace fs = std::filesystem;
using namespace narvo::catalogue;
using narvo::bench::Clock;
using narvo::bench::ms;
using narvo::bench::runUntilDone;
using narvo::bench::TimerProbe;
using narvo::core::CatalogueRows;
using narvo::core::CatalogueRowsBuilder;
using narvo::core::internRowKey;

namespace {

using narvo::bench::kWords;
using narvo::bench::kWordCount;
using IndexAccess = narvo::catalogue::test::CatalogIndexTestAccess;

// Drawn with rng() % 8, so the count there must match the entries here. Three of the eight are
// empty, which leaves about three names in eight without a tag.
const char* kTags[] = {"", "", "", "[BR] ", "EN - ", "(PT) ", "PT: ", "| 4K | "};
// Picked by category % 6 in makeList, so the length and that modulus go together.
const char* kKinds[] = {"Filmes | ", "Séries - ", "", "", "Canais: ", "• "};

struct Generated {
  std::shared_ptr<const CatalogueRows> movies, series, live;
  std::vector<std::string> titles;  // some movie names, for the typed-out queries
};

// The number of draws taken from rng varies with the name, so adding or dropping a single draw
// changes every name, category and rating generated after it.
std::string makeName(std::mt19937& rng, std::size_t i, bool withYear) {
  std::string name = kTags[rng() % 8];
  const std::size_t words = 1 + rng() % 4;
  for (std::size_t w = 0; w < words; ++w) {
    // About one gap in six is a colon, one in seven of the rest is a dash, and the others are
    // plain spaces.
    if (w) name += rng() % 6 == 0 ? ": " : (rng() % 7 == 0 ? " - " : " ");
    name += kWords[rng() % kWordCount];
  }
  // One name in three gets a sequel number from 2 to 6, taken from the row: i = 7 gives 7 % 5 + 2
  // = 4.
  if (rng() % 3 == 0) name += " " + std::to_string(2 + i % 5);
  // withYear is tested first, so channels spend no draw here. The years run from 1970 to 2024.
  if (withYear && rng() % 2) name += " (" + std::to_string(1970 + rng() % 55) + ")";
  return name;
}

// Builds one list row by row. The generator is the caller's, so the contents depend on the lists
// built before this one; titles may be null, and then no names are collected.
std::shared_ptr<const CatalogueRows> makeList(std::size_t n, const char* idField, bool movie, std::mt19937& rng,
                                              std::vector<std::string>* titles) {
  CatalogueRowsBuilder b;
  // The keys are interned once, before the loop, so that no row has to look them up again.
  const auto kNum = internRowKey("num"), kName = internRowKey("name"), kId = internRowKey(idField),
             kIcon = internRowKey(movie ? "stream_icon" : "cover"), kRating = internRowKey("rating"),
             kRating5 = internRowKey("rating_5based"), kAdded = internRowKey("added"),
             kCatId = internRowKey("category_id"), kCat = internRowKey("category_name"),
             kExt = internRowKey("container_extension"), kType = internRowKey("stream_type"),
             kEpg = internRowKey("epg_channel_id");
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t category = rng() % 1000;
    b.beginRow();
    b.addInt(kNum, static_cast<std::int64_t>(i + 1));
    std::string name = makeName(rng, i, movie);
    // Every 997th row gives a title: 200,000 movies yield 201 of them, from rows 0, 997, 1994 and
    // so on.
    if (titles && i % 997 == 0) titles->push_back(name);
    b.addText(kName, name);
    b.addText(kType, movie ? "movie" : "live");
    b.addInt(kId, static_cast<std::int64_t>(100000 + i));
    b.addText(kIcon, "https://image.tmdb.org/t/p/w600_and_h900_bestv2/p" + std::to_string(i) + "x.jpg");
    // The rating is text with a decimal comma, such as "7,3", while rating_5based below is a real
    // number from 0.0 to 4.9.
    b.addText(kRating, std::to_string(rng() % 10) + "," + std::to_string(rng() % 10));
    b.addDouble(kRating5, (rng() % 50) / 10.0);
    b.addText(kAdded, std::to_string(1600000000 + i * 60));
    b.addText(kCatId, std::to_string(category));
    // The name follows from the category number alone, so rows that share an id also share a name.
    // Category 97 takes prefix 97 % 6 = 1 and word 97 % 66 = 31, giving "Séries - Senhor 97 XXX
    // Adultos".
    std::string cat = std::string(kKinds[category % 6]) + kWords[category % kWordCount] + " " +
                      std::to_string(category) + (category % 97 == 0 ? " XXX Adultos" : "");
    b.addText(kCat, cat);
    if (movie) b.addText(kExt, i % 5 ? "mp4" : "mkv");
    else b.addText(kEpg, "canal" + std::to_string(i) + ".br");
    b.endRow();
  }
  return std::make_shared<const CatalogueRows>(std::move(b).finish());
}

// Takes its own copy, so sorting leaves the caller's order alone. The rank is rounded to the
// nearest value, without interpolation: for five values p = 0.5 gives 0.5 * 4 + 0.5 = 2.5, index
// 2, the middle one. No values give 0.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5))];
}

// The queries of one group: short prefixes of titles' words, or every keystroke of a title.
std::vector<std::string> queriesOf(const std::vector<std::string>& titles, const std::string& group) {
  std::vector<std::string> out;
  // The seed is fixed anew on each call and every short query takes two draws, so the groups 2, 4
  // and 8 use the same 60 word pairs, cut at different lengths.
  std::mt19937 rng(7);
  if (group == "typed") {
    for (std::size_t t = 0; t < 12 && t < titles.size(); ++t) {
      // Steps through the titles seven at a time and wraps round, so the twelve come from
      // different parts of the movie list when there are enough of them.
      const std::string& title = titles[t * 7 % titles.size()];
      // i is a length in bytes, and a prefix is kept only if the next byte does not continue a
      // UTF-8 character. "Ação" has six bytes and gives the prefixes of 1, 3, 5 and 6 bytes, one
      // for each key typed.
      for (std::size_t i = 1; i <= title.size(); ++i)
        if (i == title.size() || (static_cast<unsigned char>(title[i]) & 0xC0) != 0x80) out.push_back(title.substr(0, i));
    }
    return out;
  }
  // Any group other than "typed" has to be a number, since std::stoul throws on text without
  // digits.
  const std::size_t length = std::stoul(group);
  while (out.size() < 60) {
    std::string word = kWords[rng() % kWordCount];
    std::string joined = word + " " + kWords[rng() % kWordCount];
    std::string q;
    std::size_t chars = 0;
    // Counts characters, not bytes: the inner loop takes the continuation bytes of the character
    // just begun, so a query never ends inside one. Length 2 on "Ação" gives "Aç", three bytes. A
    // pair shorter than the length is used whole, as "Sol Mar" is for 8.
    for (std::size_t i = 0; i < joined.size() && chars < length; ++i) {
      q += joined[i];
      if ((static_cast<unsigned char>(joined[i]) & 0xC0) != 0x80) ++chars;
      while (i + 1 < joined.size() && (static_cast<unsigned char>(joined[i + 1]) & 0xC0) == 0x80) q += joined[++i];
    }
    out.push_back(q);
  }
  return out;
}

// Writes the Python baseline's input, one row per line as kind letter, name and category between
// tabs. The generated names hold neither tabs nor line breaks, so nothing is escaped.
void writeNames(const fs::path& file, const Generated& g) {
  std::ofstream out(file, std::ios::binary);
  const auto kName = internRowKey("name"), kCat = internRowKey("category_name");
  const std::pair<const char*, const CatalogueRows*> lists[] = {{"m", g.movies.get()}, {"s", g.series.get()}, {"c", g.live.get()}};
  for (const auto& [kind, list] : lists)
    for (std::size_t i = 0; i < list->size(); ++i)
      out << kind << '\t' << *(*list)[i].get(kName).asText() << '\t' << *(*list)[i].get(kCat).asText() << '\n';
}

// Each query is timed this many times on each side, so a group of 60 queries gives 300
// measurements.
constexpr int kRounds = 5;

// The measurements of one query group on one side. Wall times are kept singly for the percentiles,
// while CPU is only summed.
struct Figures {
  std::vector<double> times;
  double cpuMs = 0;
  std::size_t results = 0;
  void add(double wall, double cpu) { times.push_back(wall), cpuMs += cpu; }
};

// The anchor's side, in a process of its own: every name normalised once, then per query read
// from stdin a plain find over them; each answer is "wall-ms cpu-ms hits".
int naiveChild(const char* namesFile) {
  std::vector<std::string> normalised;
  std::ifstream in(namesFile, std::ios::binary);
  for (std::string name; std::getline(in, name);) normalised.push_back(normalizeSearchText(name));
  // NaiveChild's constructor waits for this line, so the normalising above is over before the
  // first query is timed. The flush is needed because stdout is a pipe here and would otherwise
  // hold the line back.
  std::printf("ready\n");
  std::fflush(stdout);
  // Ends at end of file, which comes when the parent closes its end of the pipe.
  for (std::string q; std::getline(std::cin, q);) {
    const double cpu = narvo::bench::threadCpuMs();
    const auto start = Clock::now();
    // Normalising the query is inside the timed span because the index is also handed the raw
    // query and timed on the whole call.
    const std::string nq = normalizeSearchText(q);
    std::size_t hits = 0;
    // Counts names that contain the query, not occurrences: a name with two matches adds one.
    for (const std::string& name : normalised) hits += name.find(nq) != std::string::npos;
    const double wall = ms(Clock::now() - start);
    std::printf("%.6f %.6f %zu\n", wall, narvo::bench::threadCpuMs() - cpu, hits);
    // The parent sends nothing more until it has this answer, so leaving it in the buffer would
    // block both processes.
    std::fflush(stdout);
  }
  return 0;
}

// A fresh anchor process, asked one query at a time.
struct NaiveChild {
  pid_t pid = -1;
  FILE* to = nullptr;
  FILE* from = nullptr;
  // Two pipes, since the exchange goes both ways: down carries queries to the child's stdin, up
  // brings its answers from stdout.
  explicit NaiveChild(const fs::path& names) {
    int down[2], up[2];
    if (::pipe(down) != 0 || ::pipe(up) != 0) std::exit(4);
    pid = ::fork();
    if (pid == 0) {
      ::dup2(down[0], 0);
      ::dup2(up[1], 1);
      ::close(down[1]), ::close(up[0]);
      // Running the program afresh, rather than going on in the fork, gives the child a heap
      // without the lists and index of this process.
      const std::string self = fs::read_symlink("/proc/self/exe").string();
      ::execl(self.c_str(), self.c_str(), "--naive", names.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(down[0]), ::close(up[1]);
    // From here the streams own the descriptors, and fclose in the destructor closes them.
    to = ::fdopen(down[1], "w");
    from = ::fdopen(up[0], "r");
    char line[64];
    // Blocks until the child reports ready. If it could not start, its end of the pipe closes, the
    // read fails and the benchmark exits with 5.
    if (!std::fgets(line, sizeof line, from)) std::exit(5);
  }
  // One query out, one answer in, strictly in turn. The query must not hold a line break, or the
  // child would answer twice and each later answer would belong to an earlier query. The times are
  // taken inside the child, so the trip through the pipes is not in them.
  std::tuple<double, double, std::size_t> find(const std::string& q) {
    std::fprintf(to, "%s\n", q.c_str());
    std::fflush(to);
    double wall = 0, cpu = 0;
    std::size_t hits = 0;
    if (std::fscanf(from, "%lf %lf %zu", &wall, &cpu, &hits) != 3) std::exit(6);
    return {wall, cpu, hits};
  }
  ~NaiveChild() {
    // Closing this stream is what ends the child's read loop, so it has to come before waitpid,
    // which would otherwise wait forever.
    std::fclose(to);
    std::fclose(from);
    ::waitpid(pid, nullptr, 0);
  }
  // A copy would close the same streams and wait for the same child a second time.
  NaiveChild(const NaiveChild&) = delete;
  NaiveChild& operator=(const NaiveChild&) = delete;
};

}  // namespace

// One full run at whatever cores the process has now: lists, rebuilds, searches, Python baseline,
// goals. Returns 0 when every goal is met and 1 otherwise.
int pass(int argc, char** argv) {
  // The sizes count only when all three are given; with fewer arguments all the defaults apply.
  const std::size_t nMovies = argc > 3 ? std::strtoul(argv[1], nullptr, 10) : 200000;
  const std::size_t nSeries = argc > 3 ? std::strtoul(argv[2], nullptr, 10) : 25000;
  const std::size_t nLive = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 30000;

  // A fixed seed, so the run at two cores measures the same lists as the run at all cores.
  std::mt19937 rng(42);
  Generated g;
  // The three calls share rng, so changing their order or one size changes the lists that follow.
  g.movies = makeList(nMovies, "stream_id", true, rng, &g.titles);
  g.series = makeList(nSeries, "series_id", true, rng, nullptr);
  g.live = makeList(nLive, "stream_id", false, rng, nullptr);
  const std::size_t listBytes = g.movies->memoryBytes() + g.series->memoryBytes() + g.live->memoryBytes();

  CatalogIndex index(nullptr);
  std::vector<double> rebuilds, rebuildCpu;
  Clock::duration longestStall{};
  for (int run = 0; run < 5; ++run) {
    TimerProbe probe;
    probe.start();
    const double cpu = narvo::bench::processCpuMs();
    const auto start = Clock::now();
    // The wait runs the main loop on this thread, which is what lets the probe's timer tick, and
    // show a stall, while the rebuild is under way.
    runUntilDone(index.rebuildFrom(std::string("a"), g.movies, g.series, g.live, OrdemDasCategorias::recomendada,
                                   OrdemDasCategorias::alfabetica, OrdemDasCategorias::maisConteudo));
    rebuilds.push_back(ms(Clock::now() - start));
    // Process CPU, so the time of the worker threads is included and can exceed the wall time.
    rebuildCpu.push_back(narvo::bench::processCpuMs() - cpu);
    // Let the released build go before the next run.
    narvo::bench::runUntilDone(narvo::core::Task<void>::fromValue());
    // The timer holds a pointer to this local probe, so it must be removed before the iteration
    // ends.
    probe.stop();
    longestStall = std::max(longestStall, probe.longest);
  }
  // The postings of the last build: built on a worker once the build is in.
  const auto postingsStart = Clock::now();
  while (!IndexAccess::searchIndexed(index)) g_main_context_iteration(nullptr, TRUE);
  const double postingsMs = ms(Clock::now() - postingsStart);
  const std::size_t postingBytes = index.searchIndexBytes();
  std::size_t nameBytes = 0;
  for (const auto& kind : index.snapshot()->kinds)
    for (const auto& segment : kind.table->segments) nameBytes += segment.names.size();
  const std::size_t indexBytes = index.memoryBytes();
  // The same work on this one thread: the cost without the pool's parallelism.
  std::vector<double> serial;
  // Three runs, whose median is also what the Python rebuild is compared with on one thread.
  for (int run = 0; run < 3; ++run) {
    const auto start = Clock::now();
    auto m = CatalogIndex::buildKind(TipoDeItem::filme, g.movies, OrdemDasCategorias::alfabetica);
    auto s = CatalogIndex::buildKind(TipoDeItem::serie, g.series, OrdemDasCategorias::maisConteudo);
    auto l = CatalogIndex::buildKind(TipoDeItem::canal, g.live, OrdemDasCategorias::recomendada);
    serial.push_back(ms(Clock::now() - start));
  }

  // The process id keeps the folder apart from that of the re-executed run, which is another
  // process.
  const fs::path folder = fs::temp_directory_path() / ("narvo-index-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  writeNames(folder / "names.tsv", g);
  {
    // The anchor's input: the names as the index holds them, one per line.
    std::ofstream itemNames(folder / "items.txt", std::ios::binary);
    for (const auto& kind : index.snapshot()->kinds)
      for (const ContentItem& item : kind.items) itemNames << item.name() << '\n';
  }
  // Each string does three jobs: it tells queriesOf what to build, labels the lines of
  // queries.tsv, and is matched against the first word of the baseline's output.
  const char* groups[] = {"2", "4", "8", "typed"};
  std::ofstream queryFile(folder / "queries.tsv", std::ios::binary);
  // The same build without its postings: the scan it runs until they are in.
  CatalogIndex::Build scanned = *index.snapshot();
  // scanned is a copy of the build, so clearing its postings leaves those of index in place for
  // the other side of the comparison.
  scanned.search = nullptr;
  std::vector<Figures> ours(4), scan(4), naive(4);
  std::size_t differing = 0;
  std::vector<std::vector<std::string>> queries(4);
  for (int k = 0; k < 4; ++k) {
    queries[k] = queriesOf(g.titles, groups[k]);
    for (const std::string& q : queries[k]) queryFile << groups[k] << '\t' << q << '\n';
  }
  // Closed here so that the queries are all on disk before Python opens the file.
  queryFile.close();
  // Each round: a fresh anchor process (its names normalised once in a heap of its own), then per
  // query the anchor's find, the postings and the scan, one after the other, so that the load of
  // the machine falls on all three alike. Every measurement of every round counts.
  for (int round = 0; round < kRounds; ++round) {
    // Lives for one round: its destructor ends the process before the next round starts another.
    NaiveChild anchor(folder / "items.txt");
    for (int k = 0; k < 4; ++k) {
      for (const std::string& q : queries[k]) {
        const auto [naiveMs, naiveCpuMs, hits] = anchor.find(q);
        naive[k].add(naiveMs, naiveCpuMs);
        // The CPU clock is read before the wall clock starts and after it stops, so reading it
        // adds nothing to the wall time.
        auto cpu = narvo::bench::threadCpuMs();
        auto start = Clock::now();
        CatalogSearchResult r = index.search(q);
        ours[k].add(ms(Clock::now() - start), narvo::bench::threadCpuMs() - cpu);
        cpu = narvo::bench::threadCpuMs();
        start = Clock::now();
        CatalogSearchResult s = CatalogIndex::searchIn(scanned, q);
        scan[k].add(ms(Clock::now() - start), narvo::bench::threadCpuMs() - cpu);
        // Later rounds repeat the same queries, so only the first one compares results; differing
        // therefore counts each query at most once.
        if (round > 0) continue;
        ours[k].results += r.movies.size() + r.series.size() + r.channels.size();
        scan[k].results += s.movies.size() + s.series.size() + s.channels.size();
        naive[k].results += hits;
        if (r.movies != s.movies || r.series != s.series || r.channels != s.channels) ++differing;
      }
    }
  }

  const double rebuildMs = percentile(rebuilds, 0.5);
  const double indexRatio = static_cast<double>(indexBytes) / static_cast<double>(listBytes);
  const double postingRatio = static_cast<double>(postingBytes) / static_cast<double>(nameBytes);
  std::printf("lists: %zu movies, %zu series, %zu channels, %.1f MB of rows (memoryBytes)\n", nMovies, nSeries, nLive,
              listBytes / 1e6);
  std::printf("rebuild: median %.0f ms (min %.0f), CPU median %.0f ms (every thread of the process), longest "
              "main-loop stall %.1f ms\n",
              rebuildMs, *std::min_element(rebuilds.begin(), rebuilds.end()), percentile(rebuildCpu, 0.5),
              ms(longestStall));
  std::printf("rebuild on one thread: median %.0f ms\n", percentile(serial, 0.5));
  std::printf("index memory: %.1f MB = %.2fx the lists\n", indexBytes / 1e6, indexRatio);
  std::printf("search postings: built in %.0f ms after the rebuild (on a worker), %.1f MB = %.2fx the %.1f MB of "
              "search names\n",
              postingsMs, postingBytes / 1e6, postingRatio, nameBytes / 1e6);
  std::printf("search, %d rounds, each with a fresh anchor process, every measurement counted:\n", kRounds);
  for (int k = 0; k < 4; ++k) {
    // Prints one side of one group, with the percentiles and maximum taken over all rounds
    // together.
    const auto line = [](const char* what, const Figures& f) {
      std::printf("  %-8s p50 %6.3f ms p95 %6.3f ms max %6.3f ms, CPU %8.1f ms over %zu searches\n", what,
                  percentile(f.times, 0.5), percentile(f.times, 0.95),
                  *std::max_element(f.times.begin(), f.times.end()), f.cpuMs, f.times.size());
    };
    std::printf("search %s (%zu queries):\n", groups[k], queries[k].size());
    line("postings", ours[k]);
    line("scan", scan[k]);
    line("naive", naive[k]);
  }

  // NARVO_BENCH_NO_PYTHON: skip the Python baseline while iterating (its goals then fail).
  const std::string py = std::getenv("NARVO_BENCH_NO_PYTHON")
                             ? std::string()
                             : narvo::bench::run({"python3", NARVO_BENCH_DIR "/catalog_index_baseline.py",
                                                  (folder / "names.tsv").string(), (folder / "queries.tsv").string()});
  std::istringstream lines(py);
  std::string line;
  // Stays 0 when the baseline prints nothing, as do the percentiles of empty pyTimes, and 0 can
  // never reach ten times our figure.
  double pyRebuild = 0;
  std::vector<std::vector<double>> pyTimes(4);
  // Each line begins with a label, "rebuild" or a group name, followed by a time in milliseconds;
  // lines with other labels are passed over.
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string what;
    fields >> what;
    if (what == "rebuild") fields >> pyRebuild;
    for (int k = 0; k < 4; ++k)
      if (what == groups[k]) {
        double t;
        fields >> t;
        pyTimes[k].push_back(t);
      }
  }
  std::printf("python3 baseline rebuild (normalise, compact, clean, group, sort): %.0f ms, %.1fx ours on one thread\n",
              pyRebuild, pyRebuild / percentile(serial, 0.5));

  narvo::bench::Goals goals;
  const std::string cores = narvo::bench::coresLabel();
  std::printf("goals at %s:\n", cores.c_str());
  // The verdict is worked out here, and the text "<= 16 ms" is only printed. A changed limit has
  // to be changed in the condition, the text, the anchor and the ratio.
  goals.check("rebuild main-loop stall (ms)", ms(longestStall) <= 16, "<= 16 ms", ms(longestStall), 16,
              ms(longestStall) / 16);
  goals.check("index memory vs lists (MB)", indexRatio <= 0.5, "<= 0.5x", indexBytes / 1e6, listBytes / 1e6,
              indexRatio);
  goals.check("postings vs search names (MB)", postingRatio < 1.5, "< 1.5x", postingBytes / 1e6, nameBytes / 1e6,
              postingRatio);
  // Uses the rebuild on the worker pool, not the one on a single thread: a median of 100 ms needs
  // at least 1000 ms from Python.
  goals.check("rebuild vs python (ms)", pyRebuild >= 10 * rebuildMs, ">= 10x faster", rebuildMs, pyRebuild,
              pyRebuild / rebuildMs);
  double oursCpu = 0, naiveCpu = 0;
  for (int k = 0; k < 4; ++k) {
    const double p95 = percentile(ours[k].times, 0.95), naiveP95 = percentile(naive[k].times, 0.95);
    // The slowest single search of all rounds, so one slow measurement is enough to miss the 4 ms
    // goal.
    const double most = *std::max_element(ours[k].times.begin(), ours[k].times.end());
    const double pyP95 = percentile(pyTimes[k], 0.95);
    const std::string name = std::string("search ") + groups[k];
    goals.check((name + " p95 vs naive (ms)").c_str(), naiveP95 >= 10 * p95, ">= 10x faster", p95, naiveP95,
                naiveP95 / p95);
    goals.check((name + " every key (ms)").c_str(), most <= 4, "<= 4 ms", most, 4, most / 4);
    goals.check((name + " p95 vs python (ms)").c_str(), pyP95 >= 10 * p95, ">= 10x faster", p95, pyP95, pyP95 / p95);
    oursCpu += ours[k].cpuMs, naiveCpu += naive[k].cpuMs;
  }
  // CPU is judged on the sum of the four groups, so a costly group can be offset by a cheap one.
  goals.check("search CPU vs naive (ms)", oursCpu <= 1.5 * naiveCpu, "<= 1.5x", oursCpu, naiveCpu, oursCpu / naiveCpu);
  // The wanted count is 0, so there is no ratio to form and 0 is passed for it.
  goals.check("results as the plain scan (queries)", differing == 0, "0 differing", static_cast<double>(differing), 0,
              0);
  fs::remove_all(folder);
  return goals.finish();
}

int main(int argc, char** argv) {
  // Has to come before anything else: an anchor process that went on to the line below would run
  // the whole benchmark instead of answering queries.
  if (argc == 3 && std::string(argv[1]) == "--naive") return naiveChild(argv[2]);
  narvo::core::markMainThread();
  // argv is passed on unchanged, so the re-executed copy gets the same list sizes.
  return narvo::bench::atAllAndTwoCores(argv, [&] { return pass(argc, argv); });
}
