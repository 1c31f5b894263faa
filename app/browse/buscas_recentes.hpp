#pragma once
// The recent-search store of the search dialog: one global preference holding the last five
// searches, newest first, as the user typed them (trimmed). Two entries with the same normalised
// form (case and accents aside) are one search. A store that refuses a write leaves the list as
// it was loaded. Main loop.
#include <string>
#include <string_view>
#include <vector>

namespace narvo::core {
class AppPreferences;
}

namespace narvo::browse {

inline constexpr const char* kChaveDasBuscasRecentes = "tv_search_recent_v1";
inline constexpr std::size_t kLimiteDeBuscasRecentes = 5;

// The stored list; empty when absent or not a list of texts.
std::vector<std::string> loadRecentSearches(const core::AppPreferences& preferencias);
// Puts the trimmed text first (below 2 characters: nothing stored) and answers the new list.
std::vector<std::string> rememberRecentSearch(core::AppPreferences& preferencias, std::string_view texto);
// Removes every entry of the same normalised form and answers the new list.
std::vector<std::string> forgetRecentSearch(core::AppPreferences& preferencias, std::string_view texto);

}  // namespace narvo::browse
