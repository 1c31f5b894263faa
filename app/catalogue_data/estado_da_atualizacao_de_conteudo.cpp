/*
 * Computes the progress figure of a catalogue refresh and derives its next state by copying. A
 * caller feeds each list's outcome through comCatalogo, moves the writing phase on with copiar,
 * and reads progresso and etapaAtual from the value it gets back. No call changes the object it is
 * made on, so the result must be kept.
 */
#include "app/catalogue_data/estado_da_atualizacao_de_conteudo.hpp"

#include <algorithm>

namespace narvo::catalogue_data {

using Estado = EstadoDaAtualizacaoDeConteudo;

std::string_view nome(TipoDeCatalogo tipo) {
  switch (tipo) {
    case TipoDeCatalogo::series:
      return "series";
    case TipoDeCatalogo::filmes:
      return "filmes";
    case TipoDeCatalogo::canais:
      return "canais";
  }
  return "";
}

double Estado::progresso() const {
  if (concluida) return 1.0;
  if (gravando) {
    // An empty write list counts as fully written, which also avoids dividing by zero. With 1 of 2
    // lists written the result is 0.84 + 0.07 = 0.91.
    double share = totalParaGravar == 0 ? 1.0 : std::clamp(static_cast<double>(gravados) / totalParaGravar, 0.0, 1.0);
    return 0.84 + 0.14 * share;
  }
  // Three finished lists reach 0.84, where the writing phase starts, so the bar does not jump
  // between phases.
  return std::max(0.28 * listasConcluidas(), 0.04);
}

int Estado::listasConcluidas() const {
  int n = 0;
  for (EstadoDoCatalogo e : {series, filmes, canais})
    if (e == EstadoDoCatalogo::pronto || e == EstadoDoCatalogo::falhou) ++n;
  return n;
}

std::optional<TipoDeCatalogo> Estado::etapaAtual() const {
  if (series == EstadoDoCatalogo::baixando) return TipoDeCatalogo::series;
  if (filmes == EstadoDoCatalogo::baixando) return TipoDeCatalogo::filmes;
  if (canais == EstadoDoCatalogo::baixando) return TipoDeCatalogo::canais;
  return std::nullopt;
}

Estado Estado::comCatalogo(TipoDeCatalogo tipo, EstadoDoCatalogo estado, std::optional<std::int64_t> itens) const {
  Estado copia = *this;
  switch (tipo) {
    case TipoDeCatalogo::series:
      copia.series = estado;
      // The count is replaced even by nullopt, so a call without one erases the earlier count.
      copia.itensSeries = itens;
      break;
    case TipoDeCatalogo::filmes:
      copia.filmes = estado;
      copia.itensFilmes = itens;
      break;
    case TipoDeCatalogo::canais:
      copia.canais = estado;
      copia.itensCanais = itens;
      break;
  }
  return copia;
}

Estado Estado::copiar(bool gravandoAgora, std::optional<int> novosGravados, std::optional<int> novoTotal,
                      std::optional<bool> novaConcluida) const {
  Estado copia = *this;
  copia.gravando = gravandoAgora;
  // An omitted argument keeps the old value, whereas gravando is overwritten on every call.
  if (novosGravados) copia.gravados = *novosGravados;
  if (novoTotal) copia.totalParaGravar = *novoTotal;
  if (novaConcluida) copia.concluida = *novaConcluida;
  return copia;
}

}  // namespace narvo::catalogue_data
