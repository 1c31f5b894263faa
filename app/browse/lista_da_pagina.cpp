/*
 * Produces a page's list by ordering a base of items, dropping hidden categories and keeping the
 * names that match the filter tokens. The steps exchange positions in the base rather than items,
 * so an order built once serves later filters over the same base. A request is answered from the
 * stored lists, computed on the spot when small, or sent to the worker pool; executar does the
 * work on both routes. A pooled reply is used only if the owner is still alive and the base key is
 * unchanged.
 */
#include "app/browse/lista_da_pagina.hpp"

#include <algorithm>
#include <utility>

#include "app/core/async/task.hpp"
#include "app/core/async/worker_pool.hpp"

namespace narvo::browse {

using catalogue::ContentItem;

namespace {

// Computes each key once before sorting, so comparisons work on plain integers and never read the
// rows again.
template <class Key>
std::vector<std::uint32_t> porChaveDecrescente(const std::vector<ContentItem>& items, Key chave) {
  std::vector<std::pair<std::int64_t, std::uint32_t>> k;
  k.reserve(items.size());
  for (std::uint32_t i = 0; i < items.size(); ++i) k.emplace_back(chave(items[i]), i);
  std::sort(k.begin(), k.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::uint32_t> out;
  out.reserve(k.size());
  for (const auto& [_, i] : k) out.push_back(i);
  return out;
}

// Everything a job needs, held by value or shared pointer, so a worker never reaches into
// ListaDaPagina while the main thread changes it.
struct Trabalho {
  ListaDeItens base;
  std::array<Posicoes, 4> ordens;
  bool todasAsOrdens = false;
  OrdemDaGrade ordem{};
  std::set<std::string, std::less<>> ocultos;
  std::vector<std::string> tokens;
  Posicoes candidatos;  // null: the whole order
};

}  // namespace

std::vector<std::uint32_t> ordenarPosicoes(const std::vector<ContentItem>& items, OrdemDaGrade ordem) {
  switch (ordem) {
    case OrdemDaGrade::recentes:
      return porChaveDecrescente(items, [](const ContentItem& i) -> std::int64_t {
        // A row without a date gets key 0 and so sorts after the rows with later dates.
        const auto a = catalogue::addedAtOfRow(i.raw());
        return a ? a->time_since_epoch().count() : 0;
      });
    case OrdemDaGrade::nota:
      // Ratings are 0..10: a thousandth keeps every value a server sends apart.
      return porChaveDecrescente(items, [](const ContentItem& i) -> std::int64_t {
        // Adding 0.5 before the cast rounds instead of truncating: a product of 7849.9999 becomes
        // 7850.
        return static_cast<std::int64_t>(catalogue::ratingOfRow(i.raw()).value_or(0) * 1000.0 + 0.5);
      });
    case OrdemDaGrade::ano:
      return porChaveDecrescente(items, [](const ContentItem& i) -> std::int64_t {
        return catalogue::yearOfRow(i.raw()).value_or(0);
      });
    case OrdemDaGrade::nome: {
      std::vector<std::pair<std::string_view, std::uint32_t>> k;
      k.reserve(items.size());
      for (std::uint32_t i = 0; i < items.size(); ++i) k.emplace_back(items[i].searchName(), i);
      std::sort(k.begin(), k.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      std::vector<std::uint32_t> out;
      out.reserve(k.size());
      for (const auto& [_, i] : k) out.push_back(i);
      return out;
    }
  }
  return {};
}

struct ListaDaPagina::Resultado {
  std::array<Posicoes, 4> ordens;
  Posicoes posicoes;
  ListaDeItens itens;
};

namespace {

// Builds the requested order only if its slot is empty, then filters and copies out the items. It
// reads nothing but its argument, which lets it run on either thread.
ListaDaPagina::Resultado executar(Trabalho t) {
  ListaDaPagina::Resultado r;
  r.ordens = t.ordens;
  const auto& base = *t.base;
  for (OrdemDaGrade o : kOrdensDaGrade) {
    auto& slot = r.ordens[static_cast<int>(o)];
    if (!slot && o == t.ordem)
      slot = std::make_shared<const std::vector<std::uint32_t>>(ordenarPosicoes(base, o));
  }
  const Posicoes& ordem = r.ordens[static_cast<int>(t.ordem)];
  if (t.tokens.empty() && t.ocultos.empty() && !t.candidatos) {
    // With nothing to filter, the result shares the order's vector instead of copying it.
    r.posicoes = ordem;
  } else {
    // Candidates come from an earlier result in the same order, so a single pass keeps them
    // sorted.
    const std::vector<std::uint32_t>& de = t.candidatos ? *t.candidatos : *ordem;
    auto fica = std::make_shared<std::vector<std::uint32_t>>();
    for (std::uint32_t p : de) {
      const ContentItem& item = base[p];
      if (!t.ocultos.empty() && t.ocultos.contains(item.categoryDisplayName())) continue;
      if (!compactNameHasTokens(item.compactSearchName(), t.tokens)) continue;
      fica->push_back(p);
    }
    r.posicoes = std::move(fica);
  }
  auto itens = std::make_shared<std::vector<ContentItem>>();
  itens->reserve(r.posicoes->size());
  for (std::uint32_t p : *r.posicoes) itens->push_back(base[p]);
  r.itens = std::move(itens);
  return r;
}

// The orders a kind's list does not have yet, built after its first list went out.
std::array<Posicoes, 4> outrasOrdens(ListaDeItens base, std::array<Posicoes, 4> ordens) {
  for (OrdemDaGrade o : kOrdensDaGrade) {
    auto& slot = ordens[static_cast<int>(o)];
    if (!slot) slot = std::make_shared<const std::vector<std::uint32_t>>(ordenarPosicoes(*base, o));
  }
  return ordens;
}

core::Task<void> ordensNoPool(ListaDeItens base, std::array<Posicoes, 4> ordens, core::LifetimeToken vivo,
                              std::function<void(std::array<Posicoes, 4>)> depois) {
  std::array<Posicoes, 4> prontas = co_await core::runInBackground(outrasOrdens, std::move(base), std::move(ordens));
  // The owner may have been destroyed during the wait, and depois captures its this pointer, so
  // the token is checked before the call.
  if (!vivo) co_return;
  depois(std::move(prontas));
}

core::Task<void> noPool(Trabalho t, core::LifetimeToken vivo, std::function<void(ListaDaPagina::Resultado)> depois) {
  ListaDaPagina::Resultado r = co_await core::runInBackground(executar, std::move(t));
  if (!vivo) co_return;
  depois(std::move(r));
}

}  // namespace

void ListaDaPagina::guardar(const PedidoDaLista& p, const std::vector<std::string>& tokens, const Resultado& r) {
  Ultimo u{p.chaveDaBase, p.ordem, p.ocultos, tokens, r.posicoes, r.itens};
  // The last unfiltered list is kept apart from ultimo_, so clearing the filter needs no new work.
  if (tokens.empty()) semFiltro_ = u;
  ultimo_ = std::move(u);
}

// Returns the list when it is available at once, and then aoTerminar is not called. An empty
// optional means the work is in the pool, and only the callback of the latest request waiting on
// it is kept.
std::optional<ListaDeItens> ListaDaPagina::pedir(PedidoDaLista p, AoTerminar aoTerminar) {
  if (!p.base) p.base = std::make_shared<const std::vector<ContentItem>>();
  std::vector<std::string> tokens = filterTokens(p.filtro);
  if (pendente_ && pendente_->chaveDaBase == p.chaveDaBase && pendente_->ordem == p.ordem && pendente_->ocultos == p.ocultos &&
      pendente_->tokens == tokens) {
    // The same list is on its way: it answers this request.
    serie_ = pendente_->serie;
    aoTerminarPendente_ = std::move(aoTerminar);
    return std::nullopt;
  }
  const std::uint64_t serie = ++serie_;
  // Positions index one particular base, so a new key discards the orders and both stored lists.
  if (p.chaveDaBase != chaveDasOrdens_) {
    chaveDasOrdens_ = p.chaveDaBase;
    ordens_ = {};
    ultimo_.reset();
    semFiltro_.reset();
  }
  const auto mesmo = [&](const std::optional<Ultimo>& u) { return u && u->ordem == p.ordem && u->ocultos == p.ocultos; };
  if (tokens.empty() && mesmo(semFiltro_)) {
    ultimo_ = semFiltro_;
    return semFiltro_->itens;
  }
  // Even an answer given here has raised serie_, so an older pooled reply can no longer replace it
  // on screen.
  if (mesmo(ultimo_) && ultimo_->tokens == tokens) return ultimo_->itens;

  Trabalho t;
  t.base = p.base;
  t.ordens = ordens_;
  t.todasAsOrdens = p.todasAsOrdens;
  t.ordem = p.ordem;
  t.ocultos = p.ocultos;
  t.tokens = tokens;
  // When the new tokens narrow the previous ones under the same order and hidden categories, only
  // the previous matches need testing.
  if (mesmo(ultimo_) && !tokens.empty() && filtroEstreita(ultimo_->tokens, tokens)) t.candidatos = ultimo_->posicoes;

  const std::size_t n = p.base->size();
  const bool ordemPronta = static_cast<bool>(ordens_[static_cast<int>(p.ordem)]);
  // Estimated as items to filter plus items to sort: 10000 items with no order ready cost 20000,
  // while 300 candidates with the order ready cost 300.
  const std::size_t trabalho = (t.candidatos ? t.candidatos->size() : n) + (ordemPronta ? 0 : n);
  // The kind's other orders follow off the main loop, so a sort change finds them ready.
  const auto completarOrdens = [this, base = p.base, chave = p.chaveDaBase, todas = p.todasAsOrdens] {
    // construindoOrdens_ stops a second build for the same base from starting while one is out.
    if (!todas || construindoOrdens_ == chave) return;
    if (std::all_of(ordens_.begin(), ordens_.end(), [](const Posicoes& o) { return static_cast<bool>(o); })) return;
    construindoOrdens_ = chave;
    auto guardarOrdens = [this, chave](std::array<Posicoes, 4> prontas) {
      // The base may have changed during the build, and these positions would then point into the
      // wrong list.
      if (chave != chaveDasOrdens_) return;
      for (std::size_t i = 0; i < 4; ++i)
        if (!ordens_[i]) ordens_[i] = prontas[i];
    };
    core::detach(ordensNoPool(base, ordens_, vivo_.token(), std::move(guardarOrdens)), "ListaDaPagina.ordens");
  };
  if (trabalho <= limiteNoLaco_) {
    Resultado r = executar(std::move(t));
    ordens_ = r.ordens;
    guardar(p, tokens, r);
    completarOrdens();
    return r.itens;
  }
  ++noPool_;
  pendente_ = Pendente{p.chaveDaBase, p.ordem, p.ocultos, tokens, serie};
  aoTerminarPendente_ = std::move(aoTerminar);
  auto depois = [this, serie, p, tokens, completarOrdens](Resultado r) {
    // A newer job may have taken the pending slot, so a reply clears it only if the slot is still
    // its own.
    if (pendente_ && pendente_->serie == serie) pendente_.reset();
    if (p.chaveDaBase != chaveDasOrdens_) return;
    // Orders built for an overtaken request are kept all the same.
    for (std::size_t i = 0; i < 4; ++i)
      if (!ordens_[i]) ordens_[i] = r.ordens[i];
    completarOrdens();
    // An overtaken request stops here, before guardar, so ultimo_ and the callback follow the
    // latest request only.
    if (serie != serie_) return;
    guardar(p, tokens, r);
    if (aoTerminarPendente_) aoTerminarPendente_(r.itens);
  };
  core::detach(noPool(std::move(t), vivo_.token(), std::move(depois)), "ListaDaPagina");
  return std::nullopt;
}

}  // namespace narvo::browse
