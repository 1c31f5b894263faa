#pragma once
// The favourite counts of each kind.
#include <cstddef>

#include "app/catalogue/content_item.hpp"

namespace narvo::browse {

struct ContagemDosFavoritos {
  std::size_t filmes = 0, series = 0, canais = 0;
  std::size_t total() const { return filmes + series + canais; }
  std::size_t de(catalogue::TipoDeItem kind) const;
};

}  // namespace narvo::browse
