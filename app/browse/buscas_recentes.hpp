#pragma once
// The recent-search store of the catalogue pages: one preference holding the last searches.

namespace narvo::browse {

inline constexpr const char* kChaveDasBuscasRecentes = "tv_search_recent_v1";

}  // namespace narvo::browse
