#pragma once
// Which of a poster card's badges show, as the window tests read them: test support, outside the
// product class.
#include "app/browse/ui/poster_card_badges.hpp"

namespace narvo::browse::test {

struct PosterCardBadgesTestAccess {
  static bool showsWatched(const PosterCardBadges& b) { return b.assistido_ && b.assistido_->get_visible(); }
  static bool showsDownloaded(const PosterCardBadges& b) { return b.baixado_ && b.baixado_->get_visible(); }
};

}  // namespace narvo::browse::test
