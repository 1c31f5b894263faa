// The match of one trending answer (20 entries) against a 250,000-movie catalogue whose index is
// built, against the same rules read literally as a plain scan of every entry, in the same run
// over the same index and entries: wall and CPU time of each (median of 5), the rows both chose,
// and the index build on the CPU pool beside it (wall time and the longest main-loop stall).
// Usage: trending_match_bench [movies]
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "app/catalogue_data/trending.hpp"
#include "app/catalogue_data/trending_item.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/catalogue/catalogue_rows.hpp"
#include "app/core/catalogue/catalogue_rows_builder.hpp"
#include "bench/bench_support.hpp"
#include "tests/support/trending_plain_scan.hpp"

using namespace narvo::catalogue_data;
using narvo::bench::Clock;
using narvo::bench::kWordCount;
using narvo::bench::kWords;
using narvo::bench::ms;

namespace {

const char* kLabels[] = {"", "", "", "BR | ", "EN | ", "4K | "};
const char* kTags[] = {"", "", "", " [LEG]", " Dublado", " FHD", " 1080p"};

std::string makeName(std::mt19937& rng, std::size_t i) {
  std::string name = kLabels[rng() % 6];
  const std::size_t words = 1 + rng() % 4;
  for (std::size_t w = 0; w < words; ++w) name += (w ? " " : "") + std::string(kWords[rng() % kWordCount]);
  if (rng() % 4 == 0) name += " " + std::to_string(2 + i % 5);
  if (rng() % 2) name += " (" + std::to_string(1970 + rng() % 55) + ")";
  return name + kTags[rng() % 7];
}

double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

struct Timing {
  double wall, cpu;
};

template <class F>
Timing median5(F&& f) {
  std::vector<double> walls, cpus;
  for (int i = 0; i < 5; ++i) {
    const double c0 = cpuMs();
    const auto w0 = Clock::now();
    f();
    walls.push_back(ms(Clock::now() - w0));
    cpus.push_back(cpuMs() - c0);
  }
  std::sort(walls.begin(), walls.end());
  std::sort(cpus.begin(), cpus.end());
  return {walls[2], cpus[2]};
}

}  // namespace

int main(int argc, char** argv) {
  narvo::core::markMainThread();
  const std::size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 250000;
  std::mt19937 rng(78);
  std::vector<std::string> names;
  narvo::core::CatalogueRowsBuilder b;
  const auto kName = narvo::core::internRowKey("name"), kId = narvo::core::internRowKey("stream_id");
  for (std::size_t i = 0; i < n; ++i) {
    names.push_back(makeName(rng, i));
    b.beginRow();
    b.addInt(kId, static_cast<std::int64_t>(100000 + i));
    b.addText(kName, names.back());
    b.endRow();
  }
  auto rows = std::make_shared<const narvo::core::CatalogueRows>(std::move(b).finish());

  // The index as the provider's feed builds it: on the CPU pool, the main loop free meanwhile.
  narvo::bench::TimerProbe probe;
  probe.start();
  const auto b0 = Clock::now();
  TrendingIndexPtr index = narvo::bench::runUntilDone(buildTrendingCatalogueIndex(rows));
  const double buildMs = ms(Clock::now() - b0);
  probe.stop();

  // A trending answer: mostly titles of rows without their label, year and tags, a few of none.
  std::vector<TrendingItem> items;
  for (int i = 0; i < 20; ++i) {
    TrendingItem item;
    item.rank = i + 1;
    std::string title = names[rng() % names.size()];
    if (auto bar = title.find("| "); bar != std::string::npos) title = title.substr(bar + 2);
    if (auto paren = title.find(" ("); paren != std::string::npos) title = title.substr(0, paren);
    if (i % 5 == 4) title = std::string("Nothing Like ") + kWords[rng() % kWordCount];
    item.title = item.originalTitle = title;
    item.releaseDate = std::to_string(1970 + rng() % 55) + "-01-01";
    items.push_back(std::move(item));
  }

  std::vector<TrendingMatch> ours, scan;
  const Timing t = median5([&] { ours = matchTrendingItems(items, *index, 30, kTrendingMovieThreshold); });
  const Timing a = median5([&] { scan = narvo::test::matchTrendingItemsByScan(items, *index, 30, kTrendingMovieThreshold); });
  bool same = ours.size() == scan.size();
  for (std::size_t i = 0; same && i < ours.size(); ++i) same = ours[i].row == scan[i].row;

  std::printf("catalogue: %zu movies; index built on the CPU pool in %.0f ms, longest main-loop stall %.2f ms\n", n,
              buildMs, ms(probe.longest));
  std::printf("match of 20 entries: ours %.2f ms wall / %.2f ms CPU, plain scan %.2f ms wall / %.2f ms CPU "
              "(wall ratio %.1fx, CPU ratio %.1fx, 1 core each); %zu matched, scan %zu\n",
              t.wall, t.cpu, a.wall, a.cpu, a.wall / t.wall, a.cpu / std::max(t.cpu, 1e-3), ours.size(), scan.size());
  narvo::bench::Goals goals;
  goals.check("trending match <= 50 ms at 250k", t.wall <= 50, "ms (anchor: plain scan)", t.wall, a.wall, a.wall / t.wall);
  goals.check("same rows as the plain scan", same, "matches", double(ours.size()), double(scan.size()), 1.0);
  return goals.finish();
}
