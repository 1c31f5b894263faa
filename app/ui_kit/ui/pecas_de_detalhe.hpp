#pragma once
// The stylesheet of the pieces of the movie and series detail pages (FundoDosDetalhes,
// CapaDosDetalhes, LinhaDeMetadados, ItemDeMetadado, RotuloEValor, BlocoDeCarregamento) and of
// the pieces drawn on content cards (NumeroDaPosicao, SetaDaFileira). Sizes are logical px drawn
// at the interface zoom. Main thread.
#include <string>

namespace narvo::ui_kit {

// The stylesheet rules of these pieces.
std::string cssDePecas(double zoom);

}  // namespace narvo::ui_kit
