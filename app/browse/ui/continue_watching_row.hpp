#pragma once
// The start page's continue-watching row. Main thread.
#include <vector>

#include "app/browse/regras_do_inicio.hpp"
#include "app/browse/ui/content_row.hpp"

namespace narvo::browse {

// The continue-watching row: poster cards with the progress bar and the time left; a click plays.
class ContinueWatchingRow : public ContentRow {
 public:
  ContinueWatchingRow(std::vector<EntradaDeContinuar> entradas, double larguraDoCartao);
  void setEntries(std::vector<EntradaDeContinuar> entradas, double larguraDoCartao);
  static OpcoesDaFileira options(std::vector<EntradaDeContinuar> entradas, double larguraDoCartao);
};

}  // namespace narvo::browse
