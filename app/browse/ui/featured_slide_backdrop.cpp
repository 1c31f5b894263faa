/*
 * Builds the picture layer of one slide: a dark painted base with a single image over it. The
 * constructor chooses between a backdrop filling the area and a poster at the right, and nothing
 * changes that choice afterwards, so a slide whose picture changes needs a new object.
 */
#include "app/browse/ui/featured_slide_backdrop.hpp"

#include "app/browse/ui/poster_card.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/imagem_do_conteudo.hpp"

namespace narvo::browse {

FeaturedSlideBackdrop::FeaturedSlideBackdrop(const FeaturedSlide& slide) {
  const auto fundo = slide.backdropImage();
  comFundo_ = fundo.has_value();
  base_.signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>& cr) {
    ui_kit::definirCor(cr, ui_kit::hex(0x131318), 1.0);
    cr->paint();
    return true;
  }, false);
  add(base_);
  ui_kit::ImageOptions o;
  o.ajuste = ui_kit::ImageFit::cover;
  o.alinhamento = ui_kit::ImageAlignment::topCenter;
  o.marker.icone = "movie";
  o.marker.compacta = true;
  if (comFundo_) {
    o.url = fundo;
    o.largura = 1920;
    imagem_ = Gtk::manage(new ui_kit::ImagemDoConteudo(o));
    imagem_->set_hexpand(true);
    imagem_->set_vexpand(true);
    add_overlay(*imagem_);
  } else {
    o.url = slide.item.posterUrl();
    o.largura = 700;
    imagem_ = Gtk::manage(new ui_kit::ImagemDoConteudo(o));
    imagem_->set_halign(Gtk::ALIGN_END);
    imagem_->set_vexpand(true);
    add_overlay(*imagem_);
    // 46 % of the width, the full height.
    signal_size_allocate().connect([this](Gtk::Allocation& a) {
      // The fraction is cut to whole pixels: 1001 gives 460.
      const int w = int(a.get_width() * 0.46);
      int atual = 0, alto = 0;
      imagem_->get_size_request(atual, alto);
      // Setting a size request queues a new layout, which comes back to this handler; the
      // comparison ends that cycle once the width is right.
      if (atual != w) imagem_->set_size_request(w, -1);
    });
  }
  set_name(comFundo_ ? "hero_fundo" : "hero_capa");
  // Drawn in the carousel's window, under the shades and the text (a picture with its own
  // window would cover them).
  desenharNaJanelaDoPai(*this);
  show_all();
}

}  // namespace narvo::browse
