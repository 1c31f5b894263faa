// The similar titles of a details page over 200,000 movies, on the main loop, per page open:
//   - 1000 categories (about 200 titles each) and one category of 40,000 titles;
//   - each open's first call (the posters of the picks derived then) and a second call;
//   - baseline in the same run: the naive selection (copy every same-category title with a
//     poster, then cut the window from the copy).
// Usage: similar_titles_bench [movies]
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/browse/detalhes_do_conteudo.hpp"
#include "app/catalogue/catalog_index.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/catalogue/catalogue_rows.hpp"
#include "app/core/catalogue/catalogue_rows_builder.hpp"
#include "bench/bench_support.hpp"

using namespace narvo;
using narvo::bench::Clock;
using narvo::bench::ms;
using narvo::bench::runUntilDone;
using catalogue::ContentItem;

namespace {

// Draws come from the caller's generator in row order, so with the fixed seed in main the same n
// gives the same list, and adding or moving a draw changes all rows after it. Random categories
// stop at 999, which leaves "Categoria 1000" to the large group alone.
std::shared_ptr<const core::CatalogueRows> filmes(std::size_t n, std::mt19937& rng) {
  core::CatalogueRowsBuilder b;
  const auto kName = core::internRowKey("name"), kId = core::internRowKey("stream_id"),
             kCat = core::internRowKey("category_name"), kIcon = core::internRowKey("stream_icon");
  for (std::size_t i = 0; i < n; ++i) {
    // A fifth of the list in one large category, the rest over 1000.
    const std::size_t categoria = i % 5 == 0 ? 1000 : rng() % 1000;
    b.beginRow();
    b.addText(kName, "Filme " + std::to_string(i));
    b.addInt(kId, static_cast<std::int64_t>(100000 + rng() % 900000));
    b.addText(kCat, "Categoria " + std::to_string(categoria));
    // About one title in ten gets no icon, so the poster filter has something to reject.
    if (rng() % 10) b.addText(kIcon, "https://img.example.com/p/" + std::to_string(i) + ".jpg");
    b.endRow();
  }
  return std::make_shared<const core::CatalogueRows>(std::move(b).finish());
}

// Walks the whole list on each call. The window starts at the first kept title, in list order,
// whose id is greater than the item's, or at 0 when none is.
std::vector<ContentItem> ingenua(const std::vector<ContentItem>& lista, const ContentItem& item) {
  std::vector<ContentItem> todos;
  for (const auto& c : lista)
    if (c.id() != item.id() && c.categoryDisplayName() == item.categoryDisplayName() && catalogue::hasImage(c))
      todos.push_back(c);
  // Past this point there are more than 24 titles, so the wrapping window below can't repeat one.
  if (todos.size() <= 24) return todos;
  std::size_t inicio = 0;
  for (std::size_t i = 0; i < todos.size(); ++i)
    if (todos[i].id() > item.id()) {
      inicio = i;
      break;
    }
  std::vector<ContentItem> out;
  // The modulo wraps past the end: with 30 titles and inicio 20 it takes 20 to 29, then 0 to 13.
  for (std::size_t k = 0; k < 24; ++k) out.push_back(todos[(inicio + k) % todos.size()]);
  return out;
}

struct Serie {
  std::vector<double> v;
  // Sorts v in place, so the order of the opens is lost. With 50 samples p50 is index 25 and p95
  // is index 47.
  void print(const char* nome) {
    std::sort(v.begin(), v.end());
    std::printf("  %-46s n=%3zu  p50 %7.3f ms  p95 %7.3f ms  max %7.3f ms\n", nome, v.size(), v[v.size() / 2],
                v[std::min(v.size() - 1, v.size() * 95 / 100)], v.back());
  }
};

}  // namespace

int main(int argc, char** argv) {
  core::markMainThread();
  const std::size_t n = argc > 1 ? std::stoul(argv[1]) : 200000;
  std::mt19937 rng(7);
  auto rows = filmes(n, rng);
  catalogue::CatalogIndex indice(nullptr);
  auto vazia = std::make_shared<const core::CatalogueRows>();
  // Has to finish before movies() is read below; the one empty list serves for both other lists.
  runUntilDone(indice.rebuildFrom(std::string("bench"), rows, vazia, vazia, {}, {}, {}));
  const auto& lista = indice.movies();
  std::printf("similar_titles_bench: %zu movies\n", lista.size());

  for (bool grande : {false, true}) {
    Serie primeira, segunda, base;
    std::size_t achados = 0;
    for (std::size_t k = 0, abertos = 0; abertos < 50 && k < lista.size(); ++k) {
      // The stride scatters the opened pages over the list: with 200,000 movies k = 26 lands on
      // 205894 % 200000 = 5894.
      const ContentItem& item = lista[(k * 7919) % lista.size()];
      if ((item.categoryDisplayName() == "Categoria 1000") != grande) continue;
      ++abertos;
      auto t0 = Clock::now();
      // The first call must be timed before the repeat and the baseline, which would otherwise
      // touch the same titles ahead of it.
      auto r = browse::similarTitles(indice, item);
      auto t1 = Clock::now();
      auto r2 = browse::similarTitles(indice, item);
      auto t2 = Clock::now();
      auto b = ingenua(lista, item);
      auto t3 = Clock::now();
      primeira.v.push_back(ms(t1 - t0));
      segunda.v.push_back(ms(t2 - t1));
      base.v.push_back(ms(t3 - t2));
      achados += r.size();
      // Compares counts, not titles, and sits outside the timed spans.
      if (r.size() != b.size() || r2.size() != r.size()) std::printf("  mismatch: %zu vs %zu\n", r.size(), b.size());
    }
    std::printf(grande ? "one category of ~40,000 titles (%zu picks):\n" : "categories of ~160 titles (%zu picks):\n",
                achados);
    primeira.print("similarTitles, first call per page");
    segunda.print("similarTitles, again");
    base.print("baseline: naive copy of the category, then cut");
  }
  return 0;
}
