#include "app/browse/ui/poster_card.hpp"

#include <gtk/gtk.h>
#include <gtkmm/drawingarea.h>

#include <algorithm>
#include <cmath>

#include "app/browse/content_menu.hpp"
#include "app/browse/poster_grid_sizing.hpp"
#include "app/ui_kit/ui/cached_drawing.hpp"
#include "app/browse/ui/content_actions.hpp"
#include "app/browse/ui/poster_card_badges.hpp"
#include "app/browse/ui/poster_card_hover_actions.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/ui_kit/ui/descarte_de_filhos.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"

namespace narvo::browse {

using catalogue::ContentItem;
using catalogue::TipoDeItem;
using ui_kit::Cor;
using ui_kit::hex;

namespace {

constexpr double kRaioDoPoster = 10;
constexpr double kCrescimento = 0.045;
constexpr Cor kFundoDoPoster = hex(0x1B1B22);

ui_kit::MarkerOptions marcadorDe(const ContentItem& item) {
  ui_kit::MarkerOptions m;
  m.titulo = std::string(item.displayName());
  m.icone = item.kind() == TipoDeItem::serie ? "tv" : "movie";
  m.mostrarIniciais = true;
  return m;
}

void detachAction(core::Task<void> tarefa) { core::detach(std::move(tarefa), "ContentActions"); }

}  // namespace

void desenharNaJanelaDoPai(Gtk::Widget& raiz) {
  if (dynamic_cast<Gtk::DrawingArea*>(&raiz) && !raiz.get_realized()) gtk_widget_set_has_window(raiz.gobj(), FALSE);
  if (auto* c = dynamic_cast<Gtk::Container*>(&raiz))
    for (auto* filho : c->get_children()) desenharNaJanelaDoPai(*filho);
}

// ---- The poster area: drawn raised, shadowed, clipped to its corners and ringed.

class PosterCard::Pilha : public Gtk::Overlay {
 public:
  explicit Pilha(PosterCard& cartao) : cartao_(cartao) {}
  int alturaDoPoster() const { return core::scaledPx(cartao_.largura_ / kPosterRatio); }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_CONSTANT_SIZE; }
  // A cell narrower than the card narrows the poster; its height stays.
  void get_preferred_width_vfunc(int& minimo, int& natural) const override {
    minimo = core::scaledPx(48);
    natural = core::scaledPx(cartao_.largura_);
  }
  void get_preferred_height_vfunc(int& minimo, int& natural) const override { minimo = natural = alturaDoPoster(); }
  void get_preferred_height_for_width_vfunc(int, int& minimo, int& natural) const override {
    minimo = natural = alturaDoPoster();
  }
  void on_size_allocate(Gtk::Allocation& a) override {
    Gtk::Overlay::on_size_allocate(a);
    // Room for the grown poster, the raised shadow and the ring.
    const int e = int(std::ceil(std::max(a.get_width(), a.get_height()) * kCrescimento / 2 + core::scaled(34)));
    set_clip(Gtk::Allocation(a.get_x() - e, a.get_y() - e, a.get_width() + 2 * e, a.get_height() + 2 * e));
  }
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width(), h = get_allocated_height();
    const double e = cartao_.elevacao_.valor();
    const double s = 1 + kCrescimento * e;
    const double r = core::scaled(kRaioDoPoster);
    cr->save();
    cr->translate(w / 2, h / 2);
    cr->scale(s, s);
    cr->translate(-w / 2, -h / 2);
    desenharSombra(cr, w, h, r, core::scaled(8), core::scaled(3), 0.20 * (1 - e));
    desenharSombra(cr, w, h, r, core::scaled(22), core::scaled(10), 0.60 * e);
    cr->save();
    // A card at rest shows only its picture, which cuts its own corners: its rounded back comes
    // from a copy, not a path clip the display server would rasterise per card and frame.
    const bool emRepouso = e <= 0 && !cartao_.focado_ && !cartao_.selos_.get_visible() &&
                           !cartao_.acoes_.get_visible() && !cartao_.desenhoDaBarra_.get_visible();
    if (emRepouso) {
      static auto* fundo = new ui_kit::CachedDrawing;  // one card size at a time
      const int iw = int(std::ceil(w)), ih = int(std::ceil(h));
      if (fundo->stale(cr, iw, ih))
        fundo->draw(cr, iw, ih, CAIRO_CONTENT_COLOR_ALPHA, [&](const Cairo::RefPtr<Cairo::Context>& c) {
          ui_kit::caminhoArredondado(c, 0, 0, w, h, r);
          ui_kit::definirCor(c, kFundoDoPoster, 1);
          c->fill();
        });
      fundo->paint(cr);
    } else {
      ui_kit::caminhoArredondado(cr, 0, 0, w, h, r);
      cr->clip();
      ui_kit::definirCor(cr, kFundoDoPoster, 1);
      cr->paint();
    }
    Gtk::Overlay::on_draw(cr);
    cr->restore();
    if (cartao_.focado_) desenharAnelDeFoco(cr, w, h, r, core::scaled(2), core::scaled(2), 1);
    cr->restore();
    return true;
  }

 private:
  PosterCard& cartao_;
};

// ---- PosterCard

PosterCard::PosterCard(ContentItem item, double largura, std::optional<double> progresso, ExtrasDoPosterCard extras)
    : item_(item),
      largura_(largura),
      pilha_(*Gtk::manage(new Pilha(*this))),
      acoes_([this] { detachAction(ContentActions::playContent(this, item_)); },
             [this] { detachAction(ContentActions::toggleFavorite(this, item_)); }),
      elevacao_(pilha_, [this] { pilha_.queue_draw(); }),
      fatos_(*this, [this](const FatosDoCartao& f) { aplicarFatos(f); }) {
  get_style_context()->add_class("nv-poster-card");
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_START);

  ui_kit::ImageOptions opcoesDaImagem;
  opcoesDaImagem.url = item.posterUrl();
  opcoesDaImagem.largura = largura;
  opcoesDaImagem.ajuste = ui_kit::ImageFit::cover;
  opcoesDaImagem.marker = marcadorDe(item);
  opcoesDaImagem.raioDaBorda = core::scaled(kRaioDoPoster);
  imagem_ = Gtk::manage(new ui_kit::ImagemDoConteudo(opcoesDaImagem));
  pilha_.add(*imagem_);
  pilha_.add_overlay(selos_);
  desenhoDaBarra_.set_valign(Gtk::ALIGN_END);
  desenhoDaBarra_.set_size_request(-1, std::max(1, int(std::lround(core::scaled(3.5)))));
  desenhoDaBarra_.signal_draw().connect(sigc::mem_fun(*this, &PosterCard::desenharBarra), false);
  desenhoDaBarra_.set_no_show_all(true);
  pilha_.add_overlay(desenhoDaBarra_);
  pilha_.add_overlay(acoes_);
  // Overlay children get windows of their own: without pass-through the actions' window would
  // take the card's clicks (its buttons still get theirs).
  pilha_.set_overlay_pass_through(acoes_, true);
  pilha_.set_overlay_pass_through(selos_, true);
  pilha_.set_overlay_pass_through(desenhoDaBarra_, true);

  titulo_.set_margin_top(core::scaledPx(10));
  meta_.set_margin_top(core::scaledPx(2));
  ui_kit::estiloDoTexto(meta_, ui_kit::paleta::textoApagado, 12);

  coluna_.pack_start(pilha_, Gtk::PACK_SHRINK);
  coluna_.pack_start(titulo_, Gtk::PACK_SHRINK);
  coluna_.pack_start(meta_, Gtk::PACK_SHRINK);
  add(coluna_);
  coluna_.show_all();
  desenharNaJanelaDoPai(pilha_);

  acoes_.onBuilt([this] {
    for (ui_kit::BotaoRedondoDesktop* botao : {&acoes_.playButton(), &acoes_.favouriteButton()})
      botao->signal_leave_notify_event().connect(
          [this](GdkEventCrossing* ev) {
            conferirPonteiro(ev);
            return false;
          },
          false);
  });
  definirConstrutor([this](const ui_kit::EstadoDaInteracao& e) { aoMudarEstado(e); });
  setItem(std::move(item), largura, progresso, std::move(extras));
}

PosterCard::~PosterCard() = default;

Gtk::Widget& PosterCard::poster() { return pilha_; }

void PosterCard::setItem(ContentItem item, double largura, std::optional<double> progresso,
                             ExtrasDoPosterCard extras) {
  const bool outroItem = !(item == item_) || item.rowIndex() != item_.rowIndex() || item.rows() != item_.rows();
  const bool outraLargura = largura != largura_;
  item_ = std::move(item);
  largura_ = largura;
  extras_ = std::move(extras);
  barra_ = progresso && *progresso > 0 ? std::optional<double>(std::clamp(*progresso, 0.0, 1.0)) : std::nullopt;
  desenhoDaBarra_.set_visible(barra_.has_value());
  desenhoDaBarra_.queue_draw();

  ui_kit::InteractiveAreaOptions opcoes;
  opcoes.onTap = [this] { aoClicar(); };
  opcoes.onSecondaryTap = [this](ui_kit::Ponto p) { detachAction(ContentActions::menuEntries(this, item_, p)); };
  opcoes.semanticLabel = std::string(item_.displayName());
  definirOpcoes(std::move(opcoes));

  if (outroItem || outraLargura) imagem_->definirUrl(item_.posterUrl(), marcadorDe(item_));
  // A fade or raise under way belongs to the item the card showed before (a scroll moved it
  // away from the pointer): only the card that is hovered now animates.
  if (outroItem) {
    elevacao_.saltar();
    acoes_.finish();
  }
  titulo_.set_text(std::string(item_.displayName()));
  meta_.set_text(extras_.subtitle ? *extras_.subtitle : posterMetaLine(item_));
  if (numero_) {
    ui_kit::discardChild(pilha_, *numero_);
    numero_ = nullptr;
  }
  if (extras_.rank) {
    numero_ = Gtk::manage(new ui_kit::NumeroDaPosicao(*extras_.rank));
    pilha_.add_overlay(*numero_);
    pilha_.reorder_overlay(acoes_, -1);  // the actions stay on top
    pilha_.set_overlay_pass_through(*numero_, true);
    numero_->show_all();
  }
  if (outraLargura) queue_resize();
  fatos_.setItem(item_);
  aplicarFatos(fatos_.facts());
}

void PosterCard::aplicarFatos(const FatosDoCartao& f) {
  selos_.set(f.assistido, f.baixado && item_.kind() == TipoDeItem::filme);
  acoes_.set(std::string(item_.displayName()), f.favorito, f.temProgresso);
  pilha_.queue_draw();
}

void PosterCard::get_preferred_width_vfunc(int& minimo, int& natural) const {
  // Exactly the card's width: a long title is cut, never widening the card.
  minimo = core::scaledPx(48);
  natural = core::scaledPx(largura_);
}

void PosterCard::aoClicar() {
  if (extras_.onTap) {
    extras_.onTap();
    return;
  }
  auto preferencias = ui_kit::scopeOf(this).findOrNull<shell::PreferenciasDesktop>();
  const bool reproduz = preferencias && preferencias->cliqueReproduz();  // read at the click
  detachAction(reproduz ? ContentActions::playContent(this, item_) : ContentActions::openContent(this, item_));
}

void PosterCard::aoMudarEstado(const ui_kit::EstadoDaInteracao& e) {
  focado_ = e.focused;
  const bool elevado = e.focused || ponteiroDentro_;
  elevacao_.elevar(elevado);
  acoes_.reveal(elevado);
  ui_kit::estiloDoTexto(titulo_, elevado ? ui_kit::branco(1) : hex(0xF5F5F7, 0.92), 13, 600);
  pilha_.queue_draw();
}

void PosterCard::conferirPonteiro(const GdkEventCrossing* ev) {
  bool dentro = false;
  if (auto janela = get_window()) {
    // The event's point carried up the window tree to the card's window on this side: asking
    // the X server for a window's origin waits until it has drawn everything sent before, and
    // a turning wheel moves cards under the pointer on every frame.
    double x = ev->x, y = ev->y;
    GdkWindow* w = ev->window;
    while (w && w != janela->gobj()) {
      gdk_window_coords_to_parent(w, x, y, &x, &y);
      w = gdk_window_get_effective_parent(w);
    }
    if (!w) {
      int ox = 0, oy = 0;
      janela->get_origin(ox, oy);
      x = ev->x_root - ox, y = ev->y_root - oy;
    }
    auto a = get_allocation();
    // Allocations of a windowless widget are in its window's coordinates.
    x -= a.get_x(), y -= a.get_y();
    dentro = x >= 0 && y >= 0 && x < a.get_width() && y < a.get_height();
  }
  if (dentro == ponteiroDentro_) return;
  ponteiroDentro_ = dentro;
  aoMudarEstado(estado());
}

bool PosterCard::on_enter_notify_event(GdkEventCrossing* ev) {
  bool r = AreaInterativaDesktop::on_enter_notify_event(ev);
  conferirPonteiro(ev);
  return r;
}

bool PosterCard::on_leave_notify_event(GdkEventCrossing* ev) {
  bool r = AreaInterativaDesktop::on_leave_notify_event(ev);
  // The overlay's buttons are windows of their own beside the card's: moving onto them is a
  // leave of the card while the pointer is still over it.
  conferirPonteiro(ev);
  return r;
}

void PosterCard::on_map() {
  AreaInterativaDesktop::on_map();
  fatos_.connect();
}

bool PosterCard::desenharBarra(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!barra_) return true;
  const double w = desenhoDaBarra_.get_allocated_width(), h = desenhoDaBarra_.get_allocated_height();
  cr->rectangle(0, 0, w, h);
  cr->set_source_rgba(0, 0, 0, 0.55);
  cr->fill();
  cr->rectangle(0, 0, w * *barra_, h);
  ui_kit::definirCor(cr, ui_kit::paleta::vermelhoDaMarca, 1);
  cr->fill();
  return true;
}

}  // namespace narvo::browse
