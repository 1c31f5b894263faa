#pragma once
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace narvo::catalogue_data {

// TrendingTokenWork::years of an entry without a year.
inline constexpr std::int32_t kNoTrendingYear = std::numeric_limits<std::int32_t>::min();

// What the worker builds from the names alone.
struct TrendingTokenWork {
  // Move only: the token views point into names, whose buffer a move keeps.
  TrendingTokenWork() = default;
  TrendingTokenWork(TrendingTokenWork&&) = default;
  TrendingTokenWork& operator=(TrendingTokenWork&&) = default;
  TrendingTokenWork(const TrendingTokenWork&) = delete;
  TrendingTokenWork& operator=(const TrendingTokenWork&) = delete;
  std::vector<char> names;                 // the normalised names back to back
  std::vector<std::uint32_t> nameEnds;
  std::vector<std::int32_t> years;         // 0: none
  std::vector<std::uint16_t> tokenCounts;  // distinct words of 3 characters or more
  std::vector<std::uint32_t> postings;     // entry positions, grouped by token, ascending
  // token -> {first posting, count}; the views point into names.
  std::unordered_map<std::string_view, std::pair<std::uint32_t, std::uint32_t>> tokens;
};

}  // namespace narvo::catalogue_data
