/*
 * Fills a row of poster cards from the trending items and refills it when the catalogue index
 * changes. The index comes with the options or, once the widget is realized, from the scope; its
 * notifications then lead to a revision check, a detached load and finally the display step. That
 * last step works on the stored result alone, so a new hiding rule is applied without another
 * load.
 */
#include "app/browse/ui/trending_row.hpp"

#include "app/browse/poster_grid_sizing.hpp"
#include "app/browse/ui/content_row.hpp"
#include "app/browse/ui/poster_card.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/catalogue_data/trending_service.hpp"
#include "app/l10n/app_localizations.hpp"

namespace narvo::browse {

using catalogue::ContentItem;
using catalogue::TipoDeItem;

TrendingRow::TrendingRow(OpcoesDoTrendingRow opcoes)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), opcoes_(std::move(opcoes)) {
  get_style_context()->add_class("nv-trending-row");
  // Keeps a show_all() on a parent from revealing the row while it has nothing to show; mostrar()
  // shows it explicitly.
  set_no_show_all(true);
  hide();
  if (opcoes_.index) ligarAoIndice();
}

TrendingRow::~TrendingRow() { indice_.disconnect(); }

void TrendingRow::on_realize() {
  Gtk::Box::on_realize();
  // From the scope once the row is in its page's tree.
  if (!opcoes_.index) {
    opcoes_.index = ui_kit::scopeOf(this).findOrNull<catalogue::CatalogIndex>();
    if (opcoes_.index) ligarAoIndice();
  }
}

void TrendingRow::ligarAoIndice() {
  if (!opcoes_.fonte) {
    auto provider = ui_kit::scopeOf(this).findOrNull<catalogue::XtreamProvider>();
    opcoes_.fonte = FonteDeTendencias::de(provider, catalogue_data::TrendingService::instance());
  }
  auto& n = *opcoes_.index;
  indice_ = ui_kit::NotifierConnection(n, n.addListener([this] { conferirRevisao(); }));
  conferirRevisao();
}

void TrendingRow::conferirRevisao() {
  auto& index = *opcoes_.index;
  // Notifications that leave the revision unchanged start no load. revisao_ is empty at first, so
  // the first built index passes whatever its number, 0 included.
  if (!index.built() || revisao_ == index.revision()) return;
  revisao_ = index.revision();
  core::detach(carregar(*revisao_, vida_.token()), "TrendingRow");
}

core::Task<void> TrendingRow::carregar(std::uint64_t revisao, core::LifetimeToken vivo) {
  const std::uint64_t pedido = ++pedido_;
  std::shared_ptr<const catalogue::CatalogIndex> index = opcoes_.index;
  core::Task<TrendingRowData> tarefa = trendingItems(index, opcoes_.kind, *opcoes_.fonte);
  TrendingRowData dados = co_await tarefa;
  // The token is tested first because the members compared after it must not be read once the row
  // is gone.
  if (!vivo || pedido != pedido_ || revisao != revisao_) co_return;  // gone, or a later revision asked
  dados_ = std::move(dados);
  mostrar();
}

void TrendingRow::setHidden(std::function<bool(const ContentItem&)> oculto) {
  opcoes_.oculto = std::move(oculto);
  mostrar();
}

void TrendingRow::mostrar() {
  mostrados_.clear();
  for (const auto& item : dados_.items)
    if (!opcoes_.oculto || !opcoes_.oculto(item)) mostrados_.push_back(item);
  if (mostrados_.empty()) {
    hide();
    return;
  }
  const double c = opcoes_.cardWidth;
  OpcoesDaFileira o;
  o.rowKey = std::string("em-alta:") + (opcoes_.kind == TipoDeItem::filme ? "filme" : "serie");
  o.title = trendingRowTitle(l10n::currentLocalizations().get(), opcoes_.kind, dados_.usedFallback);
  o.itemCount = mostrados_.size();
  o.itemWidth = c;
  o.itemHeight = c / kPosterRatio + 54;
  o.fabrica = [this, c] { return Gtk::manage(new PosterCard(mostrados_.front(), c)); };
  o.ligar = [this, c](Gtk::Widget& w, std::size_t i) {
    if (i >= mostrados_.size()) return;
    ExtrasDoPosterCard extras;
    // Ranks count the shown items, not the loaded ones: if the second of three is hidden, the
    // third gets rank 2.
    if (!dados_.usedFallback) extras.rank = int(i) + 1;
    static_cast<PosterCard&>(w).setItem(mostrados_[i], c, std::nullopt, std::move(extras));
  };
  if (!fileira_) {
    fileira_ = Gtk::manage(new ContentRow(std::move(o)));
    pack_start(*fileira_, Gtk::PACK_SHRINK);
  } else {
    fileira_->update(std::move(o));
  }
  fileira_->show();
  show();
}

}  // namespace narvo::browse
