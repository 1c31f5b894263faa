#pragma once
// The item list a catalogue page shows: the selection's items without the hidden categories,
// narrowed by the filter tokens, in the chosen order.
//
// Over 200k items nothing may copy or sort the whole list per keystroke on the main loop, so:
// each base list gets its orders once (as 32-bit positions; the kind's full list the other three
// right after its first list, off the main loop), a filter that only grows narrows the previous result instead of the
// base, the unfiltered result is kept, and whatever has more candidates than fit on the main
// loop runs on the CPU pool, the newest request winning. Base items must come from CatalogIndex
// (their search names and categories are precomputed, so workers may read them).
// Main loop.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/browse/regras_do_catalogo.hpp"
#include "app/catalogue/content_item.hpp"
#include "app/core/async/lifetime_guard.hpp"

namespace narvo::browse {

using ListaDeItens = std::shared_ptr<const std::vector<catalogue::ContentItem>>;
using Posicoes = std::shared_ptr<const std::vector<std::uint32_t>>;

// Positions into items in that order (any thread; items from CatalogIndex).
std::vector<std::uint32_t> ordenarPosicoes(const std::vector<catalogue::ContentItem>& items, OrdemDaGrade ordem);

struct PedidoDaLista {
  ListaDeItens base;               // the selection's items in catalogue order
  std::uint64_t chaveDaBase = 0;   // another value = another base (index revision, selection)
  bool todasAsOrdens = false;      // the kind's list: its other orders are built after the first
  OrdemDaGrade ordem = OrdemDaGrade::recentes;
  std::set<std::string, std::less<>> ocultos;  // category titles left out
  std::string filtro;
};

namespace test {
struct ListaDaPaginaTestAccess;
}

class ListaDaPagina {
  // The tests count the pool jobs through it.
  friend struct test::ListaDaPaginaTestAccess;

 public:
  using AoTerminar = std::function<void(ListaDeItens)>;
  // limiteNoLaco: the most candidates worked through on the main loop.
  explicit ListaDaPagina(std::size_t limiteNoLaco = 12000) : limiteNoLaco_(limiteNoLaco) {}

  // The list at once when it is kept or small enough; otherwise none, and aoTerminar gets it
  // later unless a newer request came first.
  std::optional<ListaDeItens> pedir(PedidoDaLista pedido, AoTerminar aoTerminar);

  struct Resultado;

 private:
  struct Ultimo {
    std::uint64_t chaveDaBase = 0;
    OrdemDaGrade ordem{};
    std::set<std::string, std::less<>> ocultos;
    std::vector<std::string> tokens;
    Posicoes posicoes;
    ListaDeItens itens;
  };
  void guardar(const PedidoDaLista& p, const std::vector<std::string>& tokens, const Resultado& r);

  std::size_t limiteNoLaco_;
  std::uint64_t chaveDasOrdens_ = 0;
  std::array<Posicoes, 4> ordens_{};
  std::optional<Ultimo> ultimo_;
  std::optional<Ultimo> semFiltro_;
  // The request on the pool, so asking the same again waits for it instead of starting another.
  struct Pendente {
    std::uint64_t chaveDaBase = 0;
    OrdemDaGrade ordem{};
    std::set<std::string, std::less<>> ocultos;
    std::vector<std::string> tokens;
    std::uint64_t serie = 0;
  };
  std::optional<Pendente> pendente_;
  AoTerminar aoTerminarPendente_;
  std::uint64_t serie_ = 0;
  std::uint64_t construindoOrdens_ = 0;  // the base whose other orders are on the pool
  std::size_t noPool_ = 0;
  core::LifetimeGuard vivo_;
};

}  // namespace narvo::browse
