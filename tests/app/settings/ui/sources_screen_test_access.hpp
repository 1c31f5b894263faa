#pragma once
// What the tests read of SourcesScreen: test support, outside the product class.
#include "app/settings/ui/sources_screen.hpp"

namespace narvo::settings::test {

struct SourcesScreenTestAccess {
  static bool manageMode(const SourcesScreen& t) { return t.gestao_; }
  static std::vector<ProfileTile*> tiles(const SourcesScreen& t) { return t.tiles(); }
  static bool hasAddTile(const SourcesScreen& t) { return t.temBlocoDeAdicionar(); }
};

}  // namespace narvo::settings::test
