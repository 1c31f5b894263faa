#pragma once
// The self-loading row of trending titles the catalogue page puts on top of its grid: whenever
// the catalogue index is rebuilt (a new revision) it asks for the trending items of its kind and,
// still on screen when they come, shows those its caller does not hide as ranked poster cards in
// a ContentRow ("em-alta:filme" / "em-alta:serie"). No items: the row takes no space. The rank
// numbers show only for a list of real matches. Main thread.
#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/browse/fonte_de_tendencias.hpp"
#include "app/browse/trending_items.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/lifetime_token.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::browse {

class ContentRow;

struct OpcoesDoTrendingRow {
  catalogue::TipoDeItem kind = catalogue::TipoDeItem::filme;
  double cardWidth = 164;
  // The caller's hidden-item rule (the page's parental and hidden-category rule): what it hides
  // never shows here.
  std::function<bool(const catalogue::ContentItem&)> oculto;
  // The index and the trending source; from the provider scope (CatalogIndex, XtreamProvider
  // over TrendingService::instance()) when not given.
  std::shared_ptr<catalogue::CatalogIndex> index;
  std::optional<FonteDeTendencias> fonte;
};

namespace test {
struct TrendingRowTestAccess;
}

class TrendingRow : public Gtk::Box {
  // The tests reach the loaded data, the shown items and the row through it.
  friend struct test::TrendingRowTestAccess;

 public:
  explicit TrendingRow(OpcoesDoTrendingRow opcoes);
  ~TrendingRow() override;

  // The caller's rule changed (parental settings): the shown items are picked again.
  void setHidden(std::function<bool(const catalogue::ContentItem&)> oculto);

 protected:
  void on_realize() override;

 private:
  void ligarAoIndice();
  void conferirRevisao();
  core::Task<void> carregar(std::uint64_t revisao, core::LifetimeToken vivo);
  void mostrar();

  OpcoesDoTrendingRow opcoes_;
  TrendingRowData dados_;
  std::vector<catalogue::ContentItem> mostrados_;
  std::optional<std::uint64_t> revisao_;
  std::uint64_t pedido_ = 0;
  ContentRow* fileira_ = nullptr;
  ui_kit::NotifierConnection indice_;
  core::LifetimeGuard vida_;
};

}  // namespace narvo::browse
