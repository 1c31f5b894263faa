/*
 * Builds a context menu as plain data: captions are fetched once, then lines are appended in
 * display order according to the item's kind and the facts passed in. Each line carries an entry
 * code for the action, while its label, icon and flags describe the current state. The poster meta
 * line is a separate helper that uses the same message set for its category caption.
 */
#include "app/browse/regras_do_catalogo.hpp"
#include "app/browse/content_menu.hpp"

#include <charconv>

#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::browse {

namespace {

struct Captions {
  std::string play, details, addFavourite, removeFavourite, watched, unwatched, download, downloading, deleteDownload,
      copyTitle;
};

Captions captions() {
  using M = l10n::GeneratedMessages;
  const auto t = l10n::currentLocalizations();
  // Filled by position: the order here must match the member order of Captions. All members are
  // strings, so a swapped pair would still compile and show the wrong text.
  return {l10n::localizedOr(t, &M::playAction, "Reproduzir"),
          l10n::localizedOr(t, &M::viewDetails, "Ver detalhes"),
          l10n::localizedOr(t, &M::addToFavorites, "Adicionar aos Favoritos"),
          l10n::localizedOr(t, &M::removeFromFavorites, "Remover dos Favoritos"),
          l10n::localizedOr(t, &M::markAsWatched, "Marcar como Assistido"),
          l10n::localizedOr(t, &M::markAsUnwatched, "Marcar como Não Assistido"),
          l10n::localizedOr(t, &M::downloadAction, "Baixar"),
          l10n::localizedOr(t, &M::downloadingAction, "Baixando…"),
          l10n::localizedOr(t, &M::removeDownloadAction, "Remover Download"),
          l10n::localizedOr(t, &M::copyTitle, "Copiar título")};
}

ContentMenuLine line(ContentMenuEntry entry, std::string label, std::string icon) {
  ContentMenuLine l;
  l.entry = entry;
  l.label = std::move(label);
  l.icon = std::move(icon);
  return l;
}

}  // namespace

std::string favouriteCaption(bool isFavourite) {
  // The message set stays held for the whole if statement, so the caption is read while it is
  // alive.
  if (auto t = l10n::currentLocalizations()) return isFavourite ? t->removeFromFavorites() : t->addToFavorites();
  return isFavourite ? "Remover dos Favoritos" : "Adicionar aos Favoritos";
}

std::string favouriteIcon(bool isFavourite) { return isFavourite ? "favorite" : "favorite_border"; }

std::vector<ContentMenuLine> contentMenuLines(catalogue::TipoDeItem kind, const ContentMenuFacts& facts) {
  using catalogue::TipoDeItem;
  const Captions c = captions();
  const bool channel = kind == TipoDeItem::canal;
  std::vector<ContentMenuLine> lines;
  lines.push_back(line(ContentMenuEntry::play, c.play, "play_arrow"));
  if (!channel) lines.push_back(line(ContentMenuEntry::details, c.details, "info_outline"));
  lines.push_back(line(ContentMenuEntry::divider, "", ""));
  lines.push_back(line(ContentMenuEntry::favourite, facts.favourite ? c.removeFavourite : c.addFavourite,
                       favouriteIcon(facts.favourite)));
  // The entry code is the same both ways; the label names what a click will do, so a watched title
  // offers the unwatched caption.
  if (!channel)
    lines.push_back(facts.watched ? line(ContentMenuEntry::watched, c.unwatched, "visibility_off")
                                  : line(ContentMenuEntry::watched, c.watched, "visibility"));
  if (kind == TipoDeItem::filme) {
    // Tested before downloading, so a finished download offers deletion even if both facts are
    // set. The flag tells that line apart from a plain download, which has the same entry code.
    if (facts.downloaded) {
      auto l = line(ContentMenuEntry::download, c.deleteDownload, "delete_outline");
      l.deletesDownload = true;
      lines.push_back(std::move(l));
    } else if (facts.downloading) {
      auto l = line(ContentMenuEntry::download, c.downloading, "download");
      l.disabled = true;
      lines.push_back(std::move(l));
    } else {
      lines.push_back(line(ContentMenuEntry::download, c.download, "download"));
    }
  }
  lines.push_back(line(ContentMenuEntry::divider, "", ""));
  lines.push_back(line(ContentMenuEntry::copyTitle, c.copyTitle, "content_copy"));
  // Dividers are disabled in one pass at the end, which also covers a divider added later above
  // this loop.
  for (auto& l : lines)
    if (l.entry == ContentMenuEntry::divider) l.disabled = true;
  return lines;
}

std::string posterMetaLine(std::optional<int> year, std::optional<double> rating, std::string_view categoryCaption) {
  std::string out;
  if (year) out = std::to_string(*year);
  if (rating) {
    // Written with a point whatever the process locale says.
    char buf[32];
    // to_chars writes no terminating zero, so the append below is bounded by r.ptr. Year 2019 with
    // rating 7.84 gives "2019  ·  ★ 7.8"; without a year the separator is skipped.
    auto r = std::to_chars(buf, buf + sizeof buf, *rating, std::chars_format::fixed, 1);
    if (!out.empty()) out += "  ·  ";
    out += "★ ";
    out.append(buf, r.ptr);
  }
  if (out.empty()) out = categoryCaption;
  return out;
}

std::string posterMetaLine(const catalogue::ContentItem& item) {
  return posterMetaLine(item.year(), item.rating(), specialCategoryCaption(l10n::currentLocalizations().get(), item.categoryDisplayName()));
}

}  // namespace narvo::browse
