#pragma once
// One row of the search dialog's list: a kind's header, the recent searches' caption, a result or
// a recent search.
#include <cstddef>
#include <optional>
#include <string>

#include "app/catalogue/content_item.hpp"

namespace narvo::browse {

inline constexpr std::size_t kVerTudoDesde = 7;
// Row heights of the list (logical px).
inline constexpr double kAlturaDoCabecalho = 38;
inline constexpr double kAlturaDoResultado = 60;
inline constexpr double kAlturaDoRecente = 46;

enum class TipoDeLinhaDaBusca { cabecalho, legendaDosRecentes, resultado, recente };

struct LinhaDaBusca {
  TipoDeLinhaDaBusca tipo = TipoDeLinhaDaBusca::resultado;
  catalogue::TipoDeItem kind = catalogue::TipoDeItem::filme;  // header and result rows
  std::size_t total = 0;                                      // header: results of the kind
  std::optional<catalogue::ContentItem> item;                 // result rows
  std::string texto;                                          // recent rows
  bool selecionavel() const { return tipo == TipoDeLinhaDaBusca::resultado || tipo == TipoDeLinhaDaBusca::recente; }
  bool verTudo() const { return tipo == TipoDeLinhaDaBusca::cabecalho && total >= kVerTudoDesde; }
  double altura() const;
};

}  // namespace narvo::browse
