#pragma once
// The search dialog's state, field and rows as the window tests reach them: test support,
// outside the product class.
#include <gtkmm/entry.h>

#include <cstddef>
#include <optional>

#include "app/browse/ui/search_screen.hpp"

namespace narvo::browse::test {

struct SearchScreenTestAccess {
  using Screen = SearchScreen;
  static EstadoDaBusca& state(Screen& s) { return *s.estado_; }
  static Gtk::Entry& entry(Screen& s) { return s.entrada(); }
  // The widget of row i; null past the end.
  static Gtk::Widget* row(const Screen& s, std::size_t i) { return s.linha(i); }
  static std::size_t rowCount(const Screen& s) { return s.linhas_.size(); }
  static void activateRow(Screen& s, std::size_t linha, bool tocar) { s.ativarLinha(linha, tocar); }
  // Where the list is heading (logical px), after the last move.
  static std::optional<double> scrollTarget(const Screen& s) { return s.alvo_; }
};

}  // namespace narvo::browse::test
