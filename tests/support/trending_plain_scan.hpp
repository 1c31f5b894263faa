#pragma once
// The trending matching rules read literally, as a plain scan: every entry of the index is
// scored, its candidacy decided by its own words, without the postings or the relevance cut the
// matcher uses. The reference for the matcher's results and the anchor of its benchmark.
#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/catalogue_data/trending.hpp"
#include "app/catalogue_data/trending_catalogue_index.hpp"

namespace narvo::test {

// The words of a normalised title as the rules count them: distinct, 3 characters or more.
inline std::vector<std::string> trendingWordsOf(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i <= text.size()) {
    std::size_t space = text.find(' ', i);
    if (space == std::string_view::npos) space = text.size();
    std::string word(text.substr(i, space - i));
    if (word.size() >= 3 && std::find(out.begin(), out.end(), word) == out.end()) out.push_back(std::move(word));
    i = space + 1;
  }
  return out;
}

inline std::vector<catalogue_data::TrendingMatch> matchTrendingItemsByScan(
    const std::vector<catalogue_data::TrendingItem>& items, const catalogue_data::TrendingCatalogueIndex& index,
    std::size_t limit, double threshold) {
  using namespace catalogue_data;
  std::vector<TrendingMatch> result;
  if (index.empty() || limit == 0) return result;
  std::unordered_set<std::string> used;
  for (const TrendingItem& item : items) {
    if (result.size() >= limit) break;
    const std::string title = normalizeTrendingTitle(item.title);
    const std::string original = normalizeTrendingTitle(item.originalTitle);
    const std::optional<int> itemYear = trendingYearIn(item.releaseDate);
    std::vector<std::string> words = trendingWordsOf(title);
    if (!original.empty())
      for (auto& w : trendingWordsOf(original)) words.push_back(std::move(w));
    double best = 0, second = 0;
    std::optional<std::size_t> bestRow;
    for (std::size_t p = 0; p < index.size(); ++p) {
      const std::string_view name = index.normalizedName(p);
      const auto nameWords = trendingWordsOf(name);
      const bool shares = std::any_of(words.begin(), words.end(), [&](const std::string& w) {
        return std::find(nameWords.begin(), nameWords.end(), w) != nameWords.end();
      });
      if (!shares || used.contains(std::string(index.key(p)))) continue;
      const double s = scoreTrendingCandidate(title, original, name, index.year(p), itemYear);
      if (s > best) {
        second = best;
        best = s;
        bestRow = p;
      } else if (s > second) {
        second = s;
      }
    }
    if (!bestRow || best < threshold) continue;
    if (best - second >= kTrendingMargin || (best >= kTrendingNearCertain && second < threshold)) {
      used.insert(std::string(index.key(*bestRow)));
      result.emplace_back(item, index.rows(), *bestRow, false);
    }
  }
  return result;
}

}  // namespace narvo::test
