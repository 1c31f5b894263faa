#pragma once
// The carousel's slides, details requests and controls as the window tests reach them: test
// support, outside the product class.
#include <optional>
#include <string>
#include <vector>

#include "app/browse/ui/featured_carousel.hpp"

namespace narvo::browse::test {

struct FeaturedCarouselTestAccess {
  using Carousel = FeaturedCarousel;
  static const std::vector<FeaturedSlide>& slides(const Carousel& c) { return c.slides_; }
  static const EstadoDoCarrossel& state(const Carousel& c) { return c.estado_; }
  // Details requests made so far, and open now (never more than one).
  static int requestsMade(const Carousel& c) { return c.pedidos_; }
  static int requestsOpen(const Carousel& c) { return c.abertos_; }
  static FeaturedSlideBackdrop* currentBackdrop(Carousel& c) { return c.fundo_; }
  static const std::string& backdropKey(const Carousel& c) { return c.chaveDoFundo_; }
  static const std::string& textKey(const Carousel& c) { return c.chaveDoTexto_; }
  static const std::optional<std::string>& preloaded(const Carousel& c) { return c.preCarregado_; }
  static Gtk::Widget* navigation(Carousel& c) { return c.navegacao_; }
  static Gtk::Widget* playButton(Carousel& c) { return c.reproduzir_; }
  static Gtk::Widget* moreInfoButton(Carousel& c) { return c.maisInfo_; }
  static std::vector<Gtk::Widget*> dots(const Carousel& c) { return c.pontos_; }
  static ui_kit::BotaoDeIconeDesktop* previousButton(Carousel& c) { return c.botaoAnterior_; }
  static ui_kit::BotaoDeIconeDesktop* nextButton(Carousel& c) { return c.botaoProximo_; }
};

}  // namespace narvo::browse::test
