#pragma once
// Match data for a Pcre2Pattern; one thread at a time.
#include <cstdint>
#include <memory>

#include "app/core/platform/pcre2_pattern.hpp"

namespace narvo::core {

class Pcre2MatchData {
 public:
  // Room for the pattern's groups.
  explicit Pcre2MatchData(const Pcre2Pattern& pattern)
      : data_(pattern ? pcre2_match_data_create_from_pattern(pattern.get(), nullptr) : nullptr) {}
  // Room for `pairs` offset pairs (the whole match and pairs - 1 groups).
  explicit Pcre2MatchData(std::uint32_t pairs) : data_(pcre2_match_data_create(pairs, nullptr)) {}

  explicit operator bool() const { return data_ != nullptr; }
  pcre2_match_data* get() const { return data_.get(); }

 private:
  struct Free {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
  };
  std::unique_ptr<pcre2_match_data, Free> data_;
};

}  // namespace narvo::core
