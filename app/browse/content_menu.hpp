#pragma once
// What the content context menu of a catalogue item holds, decided from four facts read once
// when it opens, and the meta line under a poster card's title. Headless: the actions are bound
// by ContentActions (ui/content_actions.hpp). Texts come from the current message set, else
// their built-in Portuguese. Any thread.
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/content_item.hpp"

namespace narvo::browse {

enum class ContentMenuEntry { play, details, divider, favourite, watched, download, copyTitle };

// Read when the menu opens; the menu does not follow later changes.
struct ContentMenuFacts {
  bool favourite = false;
  bool watched = false;      // false for channels and without an active account
  bool downloaded = false;   // movies only: a completed download
  bool downloading = false;  // movies only: pending or running
};

struct ContentMenuLine {
  ContentMenuEntry entry = ContentMenuEntry::divider;
  std::string label;
  std::string icon;  // Material icon name
  bool disabled = false;
  bool deletesDownload = false;  // the download entry of a downloaded movie
};

// Channels: play, divider, favourite, divider, copy title. Series add details after play and
// watched after favourite; movies add the download entry after watched.
std::vector<ContentMenuLine> contentMenuLines(catalogue::TipoDeItem kind, const ContentMenuFacts& facts);

// The favourite captions and icons, shared by the menu, the heart button and the toast.
std::string favouriteCaption(bool isFavourite);   // the remove caption when it is one
std::string favouriteIcon(bool isFavourite);      // "favorite" or "favorite_border"

// The poster card's meta line: the year and "★ " with the rating to one decimal (each only when
// present) joined by "  ·  "; the category caption when both are missing.
std::string posterMetaLine(std::optional<int> year, std::optional<double> rating, std::string_view categoryCaption);
std::string posterMetaLine(const catalogue::ContentItem& item);

}  // namespace narvo::browse
