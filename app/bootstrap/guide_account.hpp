#pragma once
// The catalogue's account as the guide sees it: the composition root adapts one to the other,
// so the guide (below the catalogue) never depends on the catalogue's types. Any thread.
#include <functional>
#include <optional>
#include <string>

#include "app/catalogue/xtream_account.hpp"
#include "app/sources/epg_service.hpp"

namespace narvo::bootstrap {

// A link account's playlist guide URL by account id (CarregadorDaListaM3u::guideUrlFor).
using PlaylistGuideLookup = std::function<std::optional<std::string>(const std::string& accountId)>;

sources::GuideAccount guideAccountOf(const catalogue::XtreamAccount& account, const PlaylistGuideLookup& playlistGuide);

}  // namespace narvo::bootstrap
