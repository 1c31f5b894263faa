// The trending index and matcher over generated lists of 200,000 movies and 25,000 series
// (names with accents, labels, years, quality and language tags):
//   - the token work (normalisation, words, years, word map) against bench/trending_baseline.py,
//     the same work in plain Python over the same names, timed inside Python (median of 3 here);
//   - buildTrendingCatalogueIndex (on the CPU pool): its wall time, the longest main-loop stall
//     (1 ms timer probe) and the peak RSS growth while it builds against the rows' memoryBytes();
//   - matching 20 trending entries of each kind against the built index (median and worst of 20).
// The stall is shown beside the same probe over an idle loop and over a bare slice loop, since
// on a shared machine the 1 ms timer itself is often late.
// Usage: trending_bench [movies series]
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "app/catalogue/catalog_payload_decoder.hpp"
#include "app/catalogue_data/trending.hpp"
#include "app/catalogue_data/trending_item.hpp"
#include "app/catalogue_data/trending_token_work.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/catalogue/catalogue_rows.hpp"
#include "app/core/catalogue/catalogue_rows_builder.hpp"
#include "bench/bench_support.hpp"

namespace fs = std::filesystem;
using namespace narvo::catalogue_data;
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
const char* kLabels[] = {"", "", "", "BR | ", "EN | ", "PT-BR | ", "4K | "};
const char* kTags[] = {"", "", "", " [LEG]", " Dublado", " (DUAL)", " FHD", " 1080p", " HDR", " 4K"};

std::string makeName(std::mt19937& rng, std::size_t i) {
  std::string name = kLabels[rng() % 7];
  const std::size_t words = 1 + rng() % 4;
  for (std::size_t w = 0; w < words; ++w) {
    if (w) name += rng() % 6 == 0 ? ": " : (rng() % 7 == 0 ? " - " : " ");
    name += kWords[rng() % kWordCount];
  }
  if (rng() % 4 == 0) name += " " + std::to_string(2 + i % 5);
  if (rng() % 2) name += " (" + std::to_string(1970 + rng() % 55) + ")";
  name += kTags[rng() % 10];
  return name;
}

std::shared_ptr<const CatalogueRows> makeList(std::size_t n, const char* idField, std::mt19937& rng,
                                              std::vector<std::string>& names) {
  CatalogueRowsBuilder b;
  const auto kNum = internRowKey("num"), kName = internRowKey("name"), kId = internRowKey(idField),
             kIcon = internRowKey("stream_icon"), kRating = internRowKey("rating"),
             kRating5 = internRowKey("rating_5based"), kAdded = internRowKey("added"),
             kCatId = internRowKey("category_id"), kCat = internRowKey("category_name"),
             kExt = internRowKey("container_extension"), kType = internRowKey("stream_type"),
             kYear = internRowKey("year");
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t category = rng() % 1000;
    b.beginRow();
    b.addInt(kNum, static_cast<std::int64_t>(i + 1));
    std::string name = makeName(rng, i);
    names.push_back(name);
    b.addText(kName, name);
    b.addText(kType, "movie");
    b.addInt(kId, static_cast<std::int64_t>(100000 + i));
    b.addText(kIcon, "https://image.tmdb.org/t/p/w600_and_h900_bestv2/p" + std::to_string(i) + "x.jpg");
    b.addText(kRating, std::to_string(rng() % 10) + "." + std::to_string(rng() % 10));
    b.addDouble(kRating5, (rng() % 50) / 10.0);
    b.addText(kAdded, std::to_string(1600000000 + i * 60));
    b.addText(kCatId, std::to_string(category));
    b.addText(kCat, std::string("Filmes | ") + kWords[category % kWordCount] + " " + std::to_string(category));
    b.addText(kExt, i % 5 ? "mp4" : "mkv");
    if (i % 3 == 0) b.addText(kYear, std::to_string(1970 + rng() % 55));
    b.endRow();
  }
  return std::make_shared<const CatalogueRows>(std::move(b).finish());
}

// 20 entries: most the plain title of some row, a few of no row at all.
std::vector<TrendingItem> trendingOf(const std::vector<std::string>& names, std::mt19937& rng) {
  std::vector<TrendingItem> items;
  for (int i = 0; i < 20; ++i) {
    TrendingItem item;
    item.rank = i + 1;
    if (i % 5 == 4) {
      item.title = std::string("Nothing Like ") + kWords[rng() % kWordCount];
    } else {
      std::string name = names[rng() % names.size()];
      const std::size_t bar = name.find("| ");
      if (bar != std::string::npos) name = name.substr(bar + 2);
      const std::size_t paren = name.find(" (");
      if (paren != std::string::npos) name = name.substr(0, paren);
      item.title = name;
    }
    item.originalTitle = item.title;
    item.releaseDate = std::to_string(1970 + rng() % 55) + "-01-01";
    items.push_back(std::move(item));
  }
  return items;
}

TrendingNameList nameListOf(const std::vector<std::string>& names) {
  TrendingNameList list;
  for (const std::string& n : names) {
    list.joined += n;
    list.ends.push_back(static_cast<std::uint32_t>(list.joined.size()));
    list.years.push_back(std::numeric_limits<std::int32_t>::min());
  }
  return list;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Forgets the peak RSS so far (VmHWM), so the next reading is the peak from here on.
bool resetPeakRss() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  narvo::core::markMainThread();
  const std::size_t nMovies = argc > 2 ? std::strtoul(argv[1], nullptr, 10) : 200000;
  const std::size_t nSeries = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 25000;
  std::mt19937 rng(26);
  std::vector<std::string> movieNames, seriesNames;
  auto movies = makeList(nMovies, "stream_id", rng, movieNames);
  auto series = makeList(nSeries, "series_id", rng, seriesNames);
  const std::size_t rowBytes = movies->memoryBytes() + series->memoryBytes();
  std::printf("rows: %zu movies + %zu series, memoryBytes %.1f MiB\n", nMovies, nSeries, rowBytes / 1048576.0);

  // 1. The token work, here and in Python over the same names.
  const fs::path namesFile = fs::temp_directory_path() / ("trending_bench_names_" + std::to_string(::getpid()) + ".txt");
  {
    std::ofstream out(namesFile, std::ios::binary);
    for (const auto* list : {&movieNames, &seriesNames})
      for (const std::string& n : *list) out << n << '\n';
  }
  std::vector<std::string> all(movieNames);
  all.insert(all.end(), seriesNames.begin(), seriesNames.end());
  const TrendingNameList nameList = nameListOf(all);
  std::vector<double> tokenRuns;
  std::size_t tokens = 0, postings = 0;
  for (int run = 0; run < 3; ++run) {
    auto start = Clock::now();
    TrendingTokenWork work = buildTrendingTokens(nameList);
    tokenRuns.push_back(ms(Clock::now() - start));
    tokens = work.tokens.size();
    postings = work.postings.size();
  }
  const std::string py = narvo::bench::run({"python3", NARVO_BENCH_DIR "/trending_baseline.py", namesFile.string()});
  fs::remove(namesFile);
  double pySeconds = 0;
  std::size_t pyTokens = 0, pyPostings = 0;
  std::sscanf(py.c_str(), "seconds %lf tokens %zu postings %zu", &pySeconds, &pyTokens, &pyPostings);
  const double tokenMs = median(tokenRuns);
  std::printf("token work: %.1f ms (median of 3), python %.1f ms: %.1fx; words %zu / python %zu, postings %zu / python %zu\n",
              tokenMs, pySeconds * 1000, pySeconds * 1000 / tokenMs, tokens, pyTokens, postings, pyPostings);

  // The same probe over an idle main loop for as long, first: what the busy machine alone costs.
  TimerProbe idle;
  idle.start();
  const auto idleEnd = Clock::now() + std::chrono::milliseconds(1500);
  while (Clock::now() < idleEnd) g_main_context_iteration(nullptr, TRUE);
  idle.stop();

  // And over a bare slice loop (500 rows, 1 ms apart) that only reads the movie names.
  TimerProbe bare;
  {
    TrendingNameList names;
    std::function<std::size_t()> count = [&] { return movies->size(); };
    const auto kName = internRowKey("name");
    std::function<void(std::size_t)> read = [&](std::size_t i) {
      names.joined.append(*(*movies)[i].get(kName).asText());
      names.ends.push_back(static_cast<std::uint32_t>(names.joined.size()));
    };
    bare.start();
    runUntilDone(narvo::catalogue::forEachInChunks(count, read, kTrendingIndexSlice));
    bare.stop();
  }

  // 2. The whole build as the provider runs it, the main loop free meanwhile.
  const long rssBefore = narvo::bench::currentRssKb();
  const bool peakReset = resetPeakRss();
  TimerProbe probe;
  probe.start();
  auto start = Clock::now();
  TrendingIndexPtr movieIndex = runUntilDone(buildTrendingCatalogueIndex(movies));
  const double movieBuild = ms(Clock::now() - start);
  start = Clock::now();
  TrendingIndexPtr seriesIndex = runUntilDone(buildTrendingCatalogueIndex(series));
  const double seriesBuild = ms(Clock::now() - start);
  probe.stop();
  const long peak = narvo::bench::peakRssKb();
  const double growthMiB = (peak - rssBefore) / 1024.0;
  std::printf("index build: movies %.0f ms, series %.0f ms; longest main-loop stall %.2f ms (same probe: idle loop "
              "%.2f ms, bare slice loop over the movie names %.2f ms)\n",
              movieBuild, seriesBuild, ms(probe.longest), ms(idle.longest), ms(bare.longest));
  std::printf("peak RSS growth while building: %.1f MiB (%s) = %.2fx the rows' %.1f MiB; indexes hold %.1f MiB\n",
              growthMiB, peakReset ? "peak reset before" : "peak NOT reset", growthMiB * 1048576.0 / rowBytes,
              rowBytes / 1048576.0, (movieIndex->memoryBytes() + seriesIndex->memoryBytes()) / 1048576.0);

  // 3. Matching 20 entries of each kind.
  auto movieItems = trendingOf(movieNames, rng);
  auto seriesItems = trendingOf(seriesNames, rng);
  std::vector<double> movieRuns, seriesRuns;
  std::size_t movieMatches = 0, seriesMatches = 0;
  for (int run = 0; run < 20; ++run) {
    start = Clock::now();
    movieMatches = matchTrendingItems(movieItems, *movieIndex, 30, kTrendingMovieThreshold).size();
    movieRuns.push_back(ms(Clock::now() - start));
    start = Clock::now();
    seriesMatches = matchTrendingItems(seriesItems, *seriesIndex, 30, kTrendingSeriesThreshold).size();
    seriesRuns.push_back(ms(Clock::now() - start));
  }
  std::printf("matching 20 entries: movies %.2f ms median / %.2f ms worst (%zu matched), series %.2f / %.2f ms (%zu matched)\n",
              median(movieRuns), *std::max_element(movieRuns.begin(), movieRuns.end()), movieMatches,
              median(seriesRuns), *std::max_element(seriesRuns.begin(), seriesRuns.end()), seriesMatches);
  return 0;
}
