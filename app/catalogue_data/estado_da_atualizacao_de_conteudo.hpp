#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace narvo::catalogue_data {

enum class TipoDeCatalogo { series, filmes, canais };
enum class EstadoDoCatalogo { aguardando, baixando, pronto, falhou };

std::string_view nome(TipoDeCatalogo tipo);

// Immutable: every change makes a new value.
struct EstadoDaAtualizacaoDeConteudo {
  EstadoDoCatalogo series = EstadoDoCatalogo::aguardando;
  EstadoDoCatalogo filmes = EstadoDoCatalogo::aguardando;
  EstadoDoCatalogo canais = EstadoDoCatalogo::aguardando;
  std::optional<std::int64_t> itensSeries, itensFilmes, itensCanais;  // once pronto
  bool gravando = false;    // the database writing phase runs
  int gravados = 0;         // lists written so far, failed writes included
  int totalParaGravar = 0;  // lists to write
  bool concluida = false;

  // 1.0 when concluida; while gravando 0.84 + 0.14 x the written share; else 0.28 per
  // finished list, at least 0.04.
  double progresso() const;
  // Lists pronto or falhou.
  int listasConcluidas() const;
  // The first list (series, filmes, canais) still baixando.
  std::optional<TipoDeCatalogo> etapaAtual() const;
  EstadoDaAtualizacaoDeConteudo comCatalogo(TipoDeCatalogo tipo, EstadoDoCatalogo estado,
                                            std::optional<std::int64_t> itens) const;
  EstadoDaAtualizacaoDeConteudo copiar(bool gravando, std::optional<int> gravados = std::nullopt,
                                       std::optional<int> totalParaGravar = std::nullopt,
                                       std::optional<bool> concluida = std::nullopt) const;
  friend bool operator==(const EstadoDaAtualizacaoDeConteudo&, const EstadoDaAtualizacaoDeConteudo&) = default;
};

}  // namespace narvo::catalogue_data
