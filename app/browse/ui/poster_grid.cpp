#include "app/browse/ui/poster_grid.hpp"

#include <algorithm>

#include "app/browse/ui/channel_card.hpp"
#include "app/browse/ui/poster_card.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/ui/virtual_grid_view.hpp"

namespace narvo::browse {

using catalogue::ContentItem;
using catalogue::TipoDeItem;

PosterGrid::PosterGrid(Opcoes opcoes)
    : ui_kit::VirtualGrid(ui_kit::VirtualGridDefinition{
          .eixo = ui_kit::GridAxis::vertical,
          .layout = [this](double w) { return layoutDaGrade(layoutPara(w), w, opcoes_.margemHorizontal); },
          .fabrica = [this] { return novaCelula(); },
          .ligar = [this](Gtk::Widget& c, std::size_t i) { ligar(c, i); },
      }),
      opcoes_(std::move(opcoes)),
      itens_(std::make_shared<const std::vector<ContentItem>>()) {
  get_style_context()->add_class("nv-poster-grid");
}

GridLayout PosterGrid::layoutPara(double larguraDaVisao) const {
  const double w = opcoes_.larguraDaRegra ? opcoes_.larguraDaRegra() : larguraDaVisao;
  return canais_ ? channelGridDelegate(w) : posterGridDelegate(w);
}

void PosterGrid::definirItens(ItensDaGrade itens) {
  if (!itens) itens = std::make_shared<const std::vector<ContentItem>>();
  const bool canais = !itens->empty() && itens->front().kind() == TipoDeItem::canal;
  itens_ = std::move(itens);
  if (canais != canais_) {
    canais_ = canais;
    descartarCelulas();  // the other kind of card
  }
  definirQuantidade(itens_->size());
}

Gtk::Widget* PosterGrid::novaCelula() {
  if (itens_->empty()) return nullptr;
  const ContentItem& primeiro = itens_->front();
  const GridLayout g = layoutPara(visao().get_allocated_width() / core::currentUiScale());
  if (canais_) return Gtk::manage(new ChannelCard(primeiro, g.cardWidth));
  return Gtk::manage(new PosterCard(primeiro, g.cardWidth));
}

void PosterGrid::ligar(Gtk::Widget& celula, std::size_t i) {
  if (i >= itens_->size()) return;
  const GridLayout g = layoutPara(visao().get_allocated_width() / core::currentUiScale());
  // A view of the row of its own: the fields a card reads are kept with the card and go when it
  // is re-pointed, not with the shared list, where a scroll through it would keep them all.
  const ContentItem& daLista = (*itens_)[i];
  const ContentItem item(daLista.kind(), daLista.rows(), daLista.rowIndex());
  if (canais_) {
    if (auto* c = dynamic_cast<ChannelCard*>(&celula)) c->setItem(item, g.cardWidth);
  } else if (auto* p = dynamic_cast<PosterCard*>(&celula)) {
    p->setItem(item, g.cardWidth);
  }
}

}  // namespace narvo::browse
