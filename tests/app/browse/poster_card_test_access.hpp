#pragma once
// A poster card's item, facts, badges, hover actions and labels as the window tests reach them:
// test support, outside the product class.
#include <gtkmm/label.h>

#include <optional>

#include "app/browse/ui/facts_listener.hpp"
#include "app/browse/ui/poster_card.hpp"

// How often a card's facts were found changed, as the tests count it: test support, outside the
// product class.
namespace narvo::browse::test {

struct FactsListenerTestAccess {
  static int changes(const FactsListener& l) { return l.mudancas_; }
};

struct PosterCardTestAccess {
  static const catalogue::ContentItem& item(const PosterCard& c) { return c.item_; }
  static double width(const PosterCard& c) { return c.largura_; }
  static const FatosDoCartao& facts(const PosterCard& c) { return c.fatos_.facts(); }
  // Times a fact of the item was found changed (one redraw each).
  static int factChanges(const PosterCard& c) { return FactsListenerTestAccess::changes(c.fatos_); }
  static double elevation(const PosterCard& c) { return c.elevacao_.valor(); }
  static bool raised(const PosterCard& c) { return c.elevacao_.elevado(); }
  static std::optional<double> barValue(const PosterCard& c) { return c.barra_; }
  static PosterCardBadges& badges(PosterCard& c) { return c.selos_; }
  static PosterCardHoverActions& actions(PosterCard& c) { return c.acoes_; }
  static ui_kit::ImagemDoConteudo& image(PosterCard& c) { return *c.imagem_; }
  static Gtk::Widget& poster(PosterCard& c) { return c.poster(); }
  static const Gtk::Label& title(const PosterCard& c) { return c.titulo_; }
  static const Gtk::Label& meta(const PosterCard& c) { return c.meta_; }
  static ui_kit::NumeroDaPosicao* rank(PosterCard& c) { return c.numero_; }
};

}  // namespace narvo::browse::test
