#pragma once
// The my-list page's tabs, chips, grids and tiles as the tests and benchmarks reach them: test
// support, outside the product class.
#include <sigc++/signal.h>

#include <string>
#include <vector>

#include "app/browse/ui/favorites_history_screen.hpp"

namespace narvo::browse::test {

struct FavoritesHistoryScreenTestAccess {
  using Screen = FavoritesHistoryScreen;
  static void selectKind(Screen& s, catalogue::TipoDeItem tipo) { s.selecionarTipo(tipo); }
  static catalogue::TipoDeItem currentKind(const Screen& s) { return s.tipoAtual(); }
  static const ContagemDosFavoritos& favouriteCounts(const Screen& s) { return s.contagem_; }
  static const MyListHistory& history(const Screen& s) { return s.historico_; }
  // The badge text of a tab chip.
  static std::string tabBadge(const Screen& s, Screen::Tab tab) { return s.seloDaAba(tab); }
  static std::vector<catalogue::TipoDeItem> shownKinds(const Screen& s) { return s.tiposMostrados(); }
  static std::string shownPage(const Screen& s) { return s.paginaMostrada(); }
  static bool clearButtonVisible(const Screen& s) { return s.botaoDeLimparVisivel(); }
  static PosterGrid& currentGrid(Screen& s) { return s.gradeAtual(); }
  static ui_kit::VirtualGrid& historyList(Screen& s) { return *s.lista_; }
  static HistoryTile* tileOf(Screen& s, const std::string& contentId) { return s.tileDe(contentId); }
  // After each history load is shown (benchmarks time the paint that follows).
  static sigc::signal<void()>& historyShown(Screen& s) { return s.historicoAplicado_; }
};

}  // namespace narvo::browse::test
