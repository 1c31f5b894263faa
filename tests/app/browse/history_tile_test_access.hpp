#pragma once
// A history tile's entry, texts, play button and bar as the window tests reach them: test
// support, outside the product class.
#include <gtkmm/label.h>

#include <optional>
#include <string>

#include "app/browse/ui/favorites_history_screen.hpp"


namespace narvo::browse::test {

struct HistoryTileTestAccess {
  static const library::ContentProgressModel& entry(const HistoryTile& t) { return t.entrada_; }
  static const std::optional<catalogue::ContentItem>& item(const HistoryTile& t) { return t.item_; }
  static const Gtk::Label& title(const HistoryTile& t) { return t.titulo_; }
  static const Gtk::Label& subtitle(const HistoryTile& t) { return t.subtitulo_; }
  static bool hasPlayButton(const HistoryTile& t) { return t.temBotaoDeTocar(); }
  static std::string playButtonLabel(const HistoryTile& t) { return t.rotuloDoBotaoDeTocar(); }
  static double barValue(const HistoryTile& t) { return t.valor_; }
  static bool barComplete(const HistoryTile& t) { return t.completa_; }
};

}  // namespace narvo::browse::test
