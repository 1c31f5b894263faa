#pragma once
// The banner at the top of the start page: one title at a time over its backdrop (kind, title,
// meta line, plot, play and more-information buttons), the previous and next arrows and a dot
// per slide. The slides are completed from the server's details one request at a time in
// slide order; the backdrop cross-fades (700 ms) and the text block too (360 ms) as slides
// change or details arrive; the next slide's backdrop is fetched ahead. It moves on by itself
// every 9 s unless hovered, hidden or alone. Main thread.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/browse/estado_do_carrossel.hpp"
#include "app/browse/featured_slide.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/lifetime_token.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::ui_kit {
class ImagemDoConteudo;
}

namespace narvo::browse {

// The picture behind a carousel's slide: its backdrop (asked at 1920, cover, top centre), else a #131318
// area with the poster (700) over the right 46 %.
class FeaturedSlideBackdrop : public Gtk::Overlay {
 public:
  explicit FeaturedSlideBackdrop(const FeaturedSlide& slide);
  bool hasBackdrop() const { return comFundo_; }
  ui_kit::ImagemDoConteudo& image() { return *imagem_; }

 private:
  bool comFundo_;
  Gtk::DrawingArea base_;
  ui_kit::ImagemDoConteudo* imagem_;
};

}  // namespace narvo::browse

namespace narvo::ui_kit {
class BotaoDeIconeDesktop;
class ImagemDoConteudo;
}  // namespace narvo::ui_kit

namespace narvo::browse {

struct OpcoesDoCarrossel {
  std::vector<catalogue::ContentItem> items;
  double altura = 480;
  // The details of a slide's item; XtreamProvider.getVodInfo / getSeriesInfo when not given.
  std::function<core::Task<catalogue::DetailsResult>(catalogue::ContentItem)> detalhes;
  std::shared_ptr<catalogue::XtreamProvider> provedor;
  // The next backdrop fetched ahead; ImageCacheManager when not given.
  std::function<void(const std::string& url)> buscarAntes;
  core::Clock* clock = nullptr;  // the auto-advance; defaultClock() when null
};

namespace test {
struct FeaturedCarouselTestAccess;
}

class FeaturedCarousel : public Gtk::EventBox {
  // The tests reach the slides, the details requests and the controls through it.
  friend struct test::FeaturedCarouselTestAccess;

 public:
  explicit FeaturedCarousel(OpcoesDoCarrossel opcoes);
  ~FeaturedCarousel() override;

  // New items from the page: the same ids keep everything; others start over at the first
  // slide with a new details pass.
  void setItems(std::vector<catalogue::ContentItem> items);
  void setHeight(double altura);

  void goTo(std::size_t i) { estado_.irPara(i); }
  void next() { estado_.proximo(); }
  void previous() { estado_.anterior(); }
  void setHovered(bool pairado);

 protected:
  bool on_enter_notify_event(GdkEventCrossing* ev) override;
  bool on_leave_notify_event(GdkEventCrossing* ev) override;
  void on_map() override;
  void on_unmap() override;

 private:
  void refazerSlides();
  core::Task<void> enrichSlides(std::uint64_t passe, core::LifetimeToken vivo);
  void mostrar();
  void mostrarFundo(const FeaturedSlide& slide);
  void mostrarTexto(const FeaturedSlide& slide);
  void mostrarNavegacao();
  void preCarregar();
  bool desenharSombras(const Cairo::RefPtr<Cairo::Context>& cr);

  OpcoesDoCarrossel opcoes_;
  std::vector<FeaturedSlide> slides_;
  EstadoDoCarrossel estado_;
  std::uint64_t passe_ = 0;
  bool mostrado_ = false;
  int pedidos_ = 0;
  int abertos_ = 0;

  Gtk::Overlay pilha_;
  Gtk::Overlay fundos_;
  Gtk::DrawingArea baseDosFundos_;
  FeaturedSlideBackdrop* fundo_ = nullptr;
  FeaturedSlideBackdrop* saindo_ = nullptr;
  std::string chaveDoFundo_;
  Gtk::DrawingArea sombras_;
  Gtk::Box* texto_ = nullptr;
  std::string chaveDoTexto_;
  Gtk::Widget* reproduzir_ = nullptr;
  Gtk::Widget* maisInfo_ = nullptr;
  Gtk::Box* navegacao_ = nullptr;
  ui_kit::BotaoDeIconeDesktop* botaoAnterior_ = nullptr;
  ui_kit::BotaoDeIconeDesktop* botaoProximo_ = nullptr;
  std::vector<Gtk::Widget*> pontos_;
  std::optional<std::string> preCarregado_;
  ui_kit::FrameTicker tiqueDoFundo_{*this};
  ui_kit::FrameTicker tiqueDoTexto_{*this};
  core::LifetimeGuard vida_;
};

}  // namespace narvo::browse
