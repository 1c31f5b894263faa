#pragma once
// The start page's recent-channel row. Main thread.
#include <functional>
#include <vector>

#include "app/browse/ui/content_row.hpp"
#include "app/catalogue/content_item.hpp"

namespace narvo::browse {

// The height of the row's channel cards (logical px).
inline constexpr double kAlturaDoCanal = 132;

// The recent-channel row: channel cards (236 × s wide in 252 × s), see all opens the live section.
class RecentChannelsRow : public ContentRow {
 public:
  RecentChannelsRow(std::vector<catalogue::ContentItem> canais, double escala, std::function<void()> verTudo);
  void setChannels(std::vector<catalogue::ContentItem> canais, double escala, std::function<void()> verTudo);
  static OpcoesDaFileira options(std::vector<catalogue::ContentItem> canais, double escala, std::function<void()> verTudo);
};

}  // namespace narvo::browse
