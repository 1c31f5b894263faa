#pragma once
// The home page's entries, rows and rebuild as the tests and benchmarks reach them: test
// support, outside the product class.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/browse/ui/home_screen.hpp"

namespace narvo::browse::test {

struct HomeScreenTestAccess {
  using Screen = HomeScreen;
  // Recomputes the entries and updates the built rows (the page's rebuild).
  static void rebuild(Screen& s) { s.reconstruir(); }
  // "carregando", "vazio" or "conteudo".
  static std::string showing(const Screen& s) { return s.get_visible_child_name(); }
  // The entries in order ("carrossel", "continuar-assistindo", ...).
  static std::vector<std::string> keys(const Screen& s) { return s.chaves(); }
  static bool built(const Screen& s, const std::string& chave) { return s.construida(chave); }
  static ContentRow* row(const Screen& s, const std::string& chave) { return s.fileira(chave); }
  static HomeEmptyState* emptyState(Screen& s) { return s.vazio_; }
  static int rebuildCount(const Screen& s) { return s.reconstrucoes_; }
  static const TrendingRowData& trendingMovies(const Screen& s) { return s.trendingMovies_; }
  static const TrendingRowData& trendingSeries(const Screen& s) { return s.trendingSeries_; }
  static std::optional<std::uint64_t> lastRevision(const Screen& s) { return s.lastRevision_; }
};

}  // namespace narvo::browse::test
