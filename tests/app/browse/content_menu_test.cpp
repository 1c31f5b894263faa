// The content menu's entries per kind and download state, their captions from the message set,
// and the poster card's meta line.
#include <gtest/gtest.h>

#include "app/browse/content_menu.hpp"
#include "app/l10n/app_localizations.hpp"

namespace narvo::browse {
namespace {

using catalogue::TipoDeItem;
using E = ContentMenuEntry;

// Checks the content menu as an ordered list of lines, first by entry alone for each kind of item,
// then by caption, icon and flags for a movie in each download state. `entries` reduces the lines
// to their entry, so the order can be compared without any message set. Captions follow the
// current localizations, which the second test sets to English and then clears to reach the
// built-in texts. The last test covers the poster's meta line, which needs neither.
std::vector<E> entries(const std::vector<ContentMenuLine>& lines) {
  std::vector<E> out;
  for (const auto& l : lines) out.push_back(l.entry);
  return out;
}

TEST(ContentMenu, EntriesPerKind) {
  EXPECT_EQ(entries(contentMenuLines(TipoDeItem::canal, {})),
            (std::vector<E>{E::play, E::divider, E::favourite, E::divider, E::copyTitle}));
  EXPECT_EQ(entries(contentMenuLines(TipoDeItem::serie, {})),
            (std::vector<E>{E::play, E::details, E::divider, E::favourite, E::watched, E::divider, E::copyTitle}));
  EXPECT_EQ(entries(contentMenuLines(TipoDeItem::filme, {})),
            (std::vector<E>{E::play, E::details, E::divider, E::favourite, E::watched, E::download, E::divider,
                            E::copyTitle}));
  // Facts a channel or a series cannot have change nothing of their menus.
  ContentMenuFacts all{true, true, true, true};
  // The sizes equal those of the default-facts lists above, 5 and 7; a download line slipping in
  // would make them 6 or 8.
  EXPECT_EQ(contentMenuLines(TipoDeItem::canal, all).size(), 5u);
  EXPECT_EQ(contentMenuLines(TipoDeItem::serie, all).size(), 7u);
}

TEST(ContentMenu, CaptionsIconsAndTheDownloadStates) {
  l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("en")));
  struct Case {
    // Filled by position in the rows below: favourite, watched, download completed, download
    // running.
    ContentMenuFacts facts;
    const char* favourite;
    const char* favouriteIcon;
    const char* watched;
    const char* watchedIcon;
    const char* download;
    const char* downloadIcon;
    // Expected for the download line alone, and true only while a download runs and has not
    // completed.
    bool disabled;
    bool deletes;
  };
  const Case cases[] = {
      {{false, false, false, false}, "Add to Favorites", "favorite_border", "Mark Played", "visibility", "Download",
       "download", false, false},
      {{true, true, false, true}, "Remove from Favorites", "favorite", "Mark Not Played", "visibility_off",
       "Downloading…", "download", true, false},
      // A completed download turns the entry into the delete entry, even if a stale flag says running.
      {{false, false, true, true}, "Add to Favorites", "favorite_border", "Mark Played", "visibility",
       "Remove Download", "delete_outline", false, true},
  };
  for (const auto& c : cases) {
    auto lines = contentMenuLines(TipoDeItem::filme, c.facts);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0].label, "Play");
    EXPECT_EQ(lines[0].icon, "play_arrow");
    EXPECT_EQ(lines[1].label, "View details");
    EXPECT_TRUE(lines[2].disabled);  // a divider cannot be chosen
    EXPECT_EQ(lines[3].label, c.favourite);
    EXPECT_EQ(lines[3].icon, c.favouriteIcon);
    EXPECT_EQ(lines[4].label, c.watched);
    EXPECT_EQ(lines[4].icon, c.watchedIcon);
    EXPECT_EQ(lines[5].label, c.download);
    EXPECT_EQ(lines[5].icon, c.downloadIcon);
    EXPECT_EQ(lines[5].disabled, c.disabled);
    EXPECT_EQ(lines[5].deletesDownload, c.deletes);
    EXPECT_EQ(lines[7].label, "Copy title");
    EXPECT_EQ(lines[7].icon, "content_copy");
    // Apart from dividers and a running download, no entry may be disabled, whatever the facts
    // are.
    for (const auto& l : lines)
      if (l.entry != E::divider && l.entry != E::download) EXPECT_FALSE(l.disabled) << l.label;
  }
  // Clearing the set is what makes the next lines fall back to Portuguese, and it keeps English
  // from reaching later tests.
  l10n::setCurrentLocalizations(nullptr);
  // Without a message set: the built-in Portuguese.
  auto pt = contentMenuLines(TipoDeItem::filme, {false, false, false, true});
  EXPECT_EQ(pt[0].label, "Reproduzir");
  EXPECT_EQ(pt[5].label, "Baixando…");
}

TEST(PosterMetaLine, YearRatingAndTheCategoryFallback) {
  struct Case {
    std::optional<int> year;
    std::optional<double> rating;
    const char* category;
    const char* line;
  };
  // The category appears only when both year and rating are missing. Ratings get one decimal: 8.25
  // is exact in binary, so the tie goes to the even digit and gives 8.2, while 9.96 rounds up to
  // 10.0.
  const Case cases[] = {
      {2019, 7.0, "Ação", "2019  ·  ★ 7.0"},
      {2019, std::nullopt, "Ação", "2019"},
      {std::nullopt, 8.25, "Ação", "★ 8.2"},
      {std::nullopt, 9.96, "Ação", "★ 10.0"},
      {std::nullopt, std::nullopt, "Ação", "Ação"},
      {std::nullopt, std::nullopt, "Sem Categoria", "Sem Categoria"},
  };
  for (const auto& c : cases) EXPECT_EQ(posterMetaLine(c.year, c.rating, c.category), c.line);
}

}  // namespace
}  // namespace narvo::browse
