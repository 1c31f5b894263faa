#pragma once
// The series page's state, buttons, season chips and episode rows as the window tests reach
// them: test support, outside the product class.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/browse/ui/series_details_screen.hpp"

namespace narvo::browse::test {

struct SeriesDetailsScreenTestAccess {
  using Screen = SeriesDetailsScreen;
  static void selectSeason(Screen& s, int temporada) { s.selecionarTemporada(temporada); }
  static const catalogue::ContentItem& item(const Screen& s) { return s.item_; }
  static bool loading(const Screen& s) { return s.loading_; }
  static bool error(const Screen& s) { return s.error_; }
  static std::optional<int> selectedSeason(const Screen& s) { return s.selectedSeason_; }
  static bool downloadingSeason(const Screen& s) { return s.downloadingSeason_; }
  static const std::optional<engine::EncodableMap>& seriesInfo(const Screen& s) { return s.seriesInfo_; }
  static ui_kit::BotaoDesktop* mainButton(Screen& s) { return s.principal_; }
  static ui_kit::BotaoDesktop* seasonDownloadButton(Screen& s) { return s.baixarTemporada_; }
  static ui_kit::BotaoDesktop* retryButton(Screen& s) { return s.tentar_; }
  static const std::vector<EpisodeRow*>& rows(const Screen& s) { return s.linhas_; }
  static const std::vector<ui_kit::ChipDesktop*>& chips(const Screen& s) { return s.chips_; }
  static std::size_t similarCount(const Screen& s) { return s.semelhantes_; }
  // The confirmation's text of the last season download.
  static const std::string& lastConfirmation(const Screen& s) { return s.ultimaConfirmacao_; }
};

}  // namespace narvo::browse::test
