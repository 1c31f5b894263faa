/*
 * Shows one slide at a time as stacked layers: backdrops at the bottom, then the shades, the text
 * block and the arrows with their dots. The callback given to estado_ is mostrar, which brings the
 * layers in line with the current slide; keys kept for the backdrop and the text let it be called
 * again without rebuilding what has not changed. New items go through refazerSlides, which refills
 * slides_ and raises passe_ so that a details pass under way ends. enrichSlides completes the
 * slides in turn and calls mostrar after each. Since slides_ can be refilled during a request, no
 * reference into it may be held across a co_await.
 */
#include "app/browse/ui/featured_carousel.hpp"

#include <algorithm>

#include "app/browse/carrossel_em_destaque.hpp"
#include "app/browse/regras_do_inicio.hpp"
#include "app/browse/textos_do_inicio.hpp"
#include "app/browse/ui/content_actions.hpp"
#include "app/browse/ui/poster_card.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/images/image_cache_manager.hpp"
#include "app/ui_kit/rolagem_suave.hpp"
#include "app/ui_kit/transicao_da_imagem.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/imagem_do_conteudo.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"

namespace narvo::browse {

using catalogue::ContentItem;
using catalogue::TipoDeItem;

namespace {

// Durations in microseconds, the unit of the elapsed time that the frame tickers hand to their
// callbacks: 700'000 is 700 ms.
constexpr gint64 kFadeDoFundoUs = 700'000;
constexpr gint64 kFadeDoTextoUs = 360'000;
constexpr gint64 kPontoUs = 200'000;

// Takes a managed child out of its container and frees it: gtkmm's remove() keeps a managed
// widget alive, parentless, with its images and callbacks still running.
template <class W>
void tirar(Gtk::Container& de, W*& w) {
  // A null pointer is accepted, so callers need not check first. The pointer is taken by reference
  // and ends as null, which is what later tests such as the one on saindo_ rely on.
  if (!w) return;
  de.remove(*w);
  delete w;
  w = nullptr;
}

// The kind is part of the key because a film and a series may carry the same id; with the id
// alone, going from one to the other would look like no change.
std::string chaveDe(const ContentItem& item) { return std::string(catalogue::name(item.kind())) + ":" + std::string(item.id()); }

// One dot: a 6 px bar, 26 px and white for the current slide, else 8 px and white at 35 %
// (70 % while hovered); width and colour move over 200 ms.
class PontoDoCarrossel : public ui_kit::AreaInterativaDesktop {
 public:
  PontoDoCarrossel(std::size_t posicao, std::function<void()> aoTocar)
      : ui_kit::AreaInterativaDesktop(opcoesDe(posicao, std::move(aoTocar))) {
    // Drawn on the area itself, so the pointer and clicks land on it.
    signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) { return desenhar(cr); }, false);
    // The request is the bar plus 3 px on each side, and 24 px more than its height, which gives a
    // larger target for the pointer: 14 by 30 px for a resting dot at scale 1.
    set_size_request(core::scaledPx(largura_ + 6), core::scaledPx(6 + 24));
    definirConstrutor([this](const ui_kit::EstadoDaInteracao& e) {
      pairado_ = e.hovered;
      animar();
    });
  }
  void definirAtual(bool atual) {
    // mostrarNavegacao calls this for each dot on every refresh, so an unchanged state must return
    // here or it would restart the animation.
    if (atual == atual_) return;
    atual_ = atual;
    animar();
  }

 private:
  static ui_kit::InteractiveAreaOptions opcoesDe(std::size_t posicao, std::function<void()> aoTocar) {
    ui_kit::InteractiveAreaOptions o;
    o.onTap = std::move(aoTocar);
    o.tooltip = std::to_string(posicao + 1);
    o.semanticLabel = std::to_string(posicao + 1);
    o.cursor = "pointer";
    return o;
  }
  double larguraAlvo() const { return atual_ ? 26 : 8; }
  double alfaAlvo() const { return atual_ ? 1.0 : pairado_ ? 0.7 : 0.35; }
  void animar() {
    // The start values are whatever is drawn now, not the resting ones, so a hover or a slide
    // change in the middle of an animation carries on from there without a jump.
    const double l0 = largura_, a0 = alfa_, l1 = larguraAlvo(), a1 = alfaAlvo();
    // Off screen there is nothing to animate, so the end values are taken at once.
    if (!get_mapped()) {
      largura_ = l1;
      alfa_ = a1;
      set_size_request(core::scaledPx(largura_ + 6), core::scaledPx(6 + 24));
      return;
    }
    tique_.start([this, l0, a0, l1, a1](gint64 us) {
      // The last frame can come later than 200 ms; the clamp makes it land on the end values. With
      // the eased t at 0.5, a dot growing from 8 to 26 is 17 px wide.
      const double t = ui_kit::curvaDaRolagem.transformar(std::min(1.0, double(us) / kPontoUs));
      largura_ = l0 + (l1 - l0) * t;
      alfa_ = a0 + (a1 - a0) * t;
      // 3 px either side of the bar, so the dots keep even gaps as one grows.
      set_size_request(core::scaledPx(largura_ + 6), core::scaledPx(6 + 24));
      queue_draw();
      return us < kPontoUs;
    });
  }
  bool desenhar(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double s = core::currentUiScale();
    const double h = get_allocated_height();
    const double w = largura_ * s, alto = 6 * s;
    ui_kit::definirCor(cr, ui_kit::branco(1.0), alfa_);
    // A radius of 3 on a 6 px bar gives fully round ends. The bar starts 3 px in, matching the
    // margin in the size request, and is centred in the height.
    ui_kit::caminhoArredondado(cr, 3 * s, (h - alto) / 2, w, alto, 3 * s);
    cr->fill();
    return false;
  }
  bool atual_ = false, pairado_ = false;
  double largura_ = 8, alfa_ = 0.35;
  ui_kit::FrameTicker tique_{*this};
};

}  // namespace

// ---- FeaturedCarousel ---------------------------------------------------------------------------

FeaturedCarousel::FeaturedCarousel(OpcoesDoCarrossel opcoes)
    : opcoes_(std::move(opcoes)),
      estado_(opcoes_.clock ? *opcoes_.clock : core::defaultClock(), [this] { mostrar(); }) {
  set_name("carrossel_em_destaque");
  set_visible_window(true);
  add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
  if (!opcoes_.detalhes) {
    // The function holds the provider weakly, so it adds no owner of its own. Once locked, p lives
    // in the coroutine's frame and keeps the provider alive until the request ends. With no
    // provider the answer is a success without details, and enrichSlides still marks the slide as
    // loaded.
    std::weak_ptr<catalogue::XtreamProvider> fraco = opcoes_.provedor;
    opcoes_.detalhes = [fraco](ContentItem item) -> core::Task<catalogue::DetailsResult> {
      auto p = fraco.lock();
      if (!p) co_return core::Success<std::optional<engine::EncodableMap>>{std::nullopt};
      std::string id(item.id());
      if (item.kind() == TipoDeItem::serie) {
        core::Task<catalogue::DetailsResult> t = p->getSeriesInfo(std::move(id));
        co_return co_await t;
      }
      core::Task<catalogue::DetailsResult> t = p->getVodInfo(std::move(id));
      co_return co_await t;
    };
  }
  if (!opcoes_.buscarAntes) {
    opcoes_.buscarAntes = [](const std::string& url) {
      // The address goes in as a by-value parameter, so the coroutine's frame owns its copy. A
      // capture would belong to the temporary lambda, which is gone once the call returns, while
      // the download may still be running.
      core::detach(
          [](std::string u) -> core::Task<void> {
            // Fetching ahead is optional: the resulting path is not used, and a failure must not
            // reach the detached task.
            try {
              core::Task<std::filesystem::path> t = ui_kit::ImageCacheManager::instance()->getSingleFile(std::move(u));
              co_await t;
            } catch (...) {
            }
          }(url),
          "FeaturedCarousel.preCarregar");
    };
  }
  baseDosFundos_.signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>& cr) {
    ui_kit::definirCor(cr, ui_kit::paleta::fundoDaTela, 1.0);
    cr->paint();
    return true;
  }, false);
  // The painted base is the main child and the backdrops are overlays above it, so during a
  // cross-fade the screen colour shows through instead of whatever lies behind the carousel.
  fundos_.add(baseDosFundos_);
  pilha_.add(fundos_);
  sombras_.signal_draw().connect(sigc::mem_fun(*this, &FeaturedCarousel::desenharSombras), false);
  pilha_.add_overlay(sombras_);
  // Without pass-through the shades, which cover the whole area, would take the pointer events
  // meant for what lies below them.
  pilha_.set_overlay_pass_through(sombras_, true);
  add(pilha_);
  desenharNaJanelaDoPai(pilha_);
  setHeight(opcoes_.altura);
  // The carousel is not mapped yet, so this first build shows its backdrop and text at full
  // opacity, without a fade.
  refazerSlides();
  show_all();
}

FeaturedCarousel::~FeaturedCarousel() {
  // The callbacks of estado_ and of both tickers use this object's widgets, so they are stopped
  // before the members start to go. estado_ is declared ahead of the widgets and would otherwise
  // outlive them for a moment.
  estado_.parar();
  tiqueDoFundo_.stop();
  tiqueDoTexto_.stop();
}

void FeaturedCarousel::setHeight(double altura) {
  opcoes_.altura = altura;
  // A width of -1 sets no minimum, leaving it to the parent; the height alone is fixed.
  set_size_request(-1, core::scaledPx(altura));
}

void FeaturedCarousel::setItems(std::vector<ContentItem> items) {
  // Ids are compared in order: the same titles rearranged give "2,1," against "1,2," and start
  // over, while an identical list returns without touching the position or the loaded details.
  const auto juntar = [](const std::vector<ContentItem>& l) {
    std::string s;
    for (const auto& i : l) s += std::string(i.id()) + ",";
    return s;
  };
  if (juntar(items) == juntar(opcoes_.items)) return;
  opcoes_.items = std::move(items);
  refazerSlides();
}

void FeaturedCarousel::refazerSlides() {
  // slides_ is filled before its size goes to estado_, because mostrar indexes slides_ with the
  // position held there. Raising passe_ makes an earlier enrichSlides stop at its next check.
  // Before the first map no pass is started here; on_map does that.
  slides_.clear();
  for (const auto& i : opcoes_.items) slides_.emplace_back(i);
  estado_.definirQuantidade(slides_.size());
  ++passe_;
  if (mostrado_) core::detach(enrichSlides(passe_, vida_.token()), "FeaturedCarousel.enrichSlides");
  mostrar();
}

void FeaturedCarousel::on_map() {
  Gtk::EventBox::on_map();
  estado_.definirVisivel(true);
  // mostrado_ stays true after an unmap, so coming back to the page updates the visibility without
  // asking for the details again.
  if (!mostrado_) {
    // First shown: the details pass and the timer start.
    mostrado_ = true;
    core::detach(enrichSlides(passe_, vida_.token()), "FeaturedCarousel.enrichSlides");
    estado_.iniciar();
  }
}

void FeaturedCarousel::on_unmap() {
  estado_.definirVisivel(false);
  Gtk::EventBox::on_unmap();
}

bool FeaturedCarousel::on_enter_notify_event(GdkEventCrossing* ev) {
  // An inferior crossing is the pointer moving between this window and a child window, such as a
  // button's. It is still over the carousel then, so counting it would drop the hover while a
  // button is being used.
  if (ev->detail != GDK_NOTIFY_INFERIOR) setHovered(true);
  return Gtk::EventBox::on_enter_notify_event(ev);
}

bool FeaturedCarousel::on_leave_notify_event(GdkEventCrossing* ev) {
  if (ev->detail != GDK_NOTIFY_INFERIOR) setHovered(false);
  return Gtk::EventBox::on_leave_notify_event(ev);
}

void FeaturedCarousel::setHovered(bool pairado) { estado_.definirPairado(pairado); }

core::Task<void> FeaturedCarousel::enrichSlides(std::uint64_t passe, core::LifetimeToken vivo) {
  // Works on a copy of the items, since setItems may replace slides_ while a request is awaited.
  // The index then links each answer back to its slide, which holds as long as passe has not
  // changed.
  std::vector<ContentItem> itens;
  for (const auto& s : slides_) itens.push_back(s.item);
  for (std::size_t i = 0; i < itens.size(); ++i) {
    // A newer pass (new items) or a carousel that went stops before its next request.
    if (!vivo || passe != passe_) co_return;
    std::optional<engine::EncodableMap> valor;
    ++pedidos_;
    ++abertos_;
    // A failed result and an exception end the same way: valor stays empty, the slide keeps its
    // listing data and the pass goes on with the next one.
    try {
      core::Task<catalogue::DetailsResult> t = opcoes_.detalhes(itens[i]);
      catalogue::DetailsResult r = co_await t;
      if (r.isSuccess()) valor = r.valueOrThrow();
    } catch (...) {
    }
    // The lifetime has to be tested before any member is read, as the carousel may have been
    // destroyed during the wait. The open count is lowered before the pass is compared, so an
    // outdated answer still balances its own increment.
    if (!vivo) co_return;
    --abertos_;
    if (passe != passe_ || i >= slides_.size()) co_return;
    // Taken only now, after the await: a reference from before it could point into a vector that
    // has been refilled.
    FeaturedSlide& slide = slides_[i];
    if (valor) {
      const auto info = valor->find("info");
      // The details are used only if "info" is itself a map. For a series the "episodes" value
      // goes along, or null when the answer has none.
      if (info != valor->end())
        if (const auto* mapa = std::get_if<engine::EncodableMap>(&info->second)) {
          if (slide.item.kind() == TipoDeItem::serie) {
            const auto ep = valor->find("episodes");
            applySeriesInfo(slide, *mapa, ep != valor->end() ? &ep->second : nullptr);
          } else {
            applyMovieInfo(slide, *mapa);
          }
        }
    }
    // Set even when nothing was found. The text key contains this flag, so the block is rebuilt
    // once if this slide is the one on screen.
    slide.loaded = true;
    // Called for slides that are not on screen as well: their keys match, so nothing is redrawn,
    // but preCarregar runs again and can pick up a backdrop that the next slide has just gained.
    mostrar();
  }
}

void FeaturedCarousel::mostrar() {
  if (slides_.empty()) {
    tirar<FeaturedSlideBackdrop>(fundos_, fundo_);
    // With the keys cleared, the same title coming back after an empty list is built anew; a
    // leftover key would match and leave the area bare.
    chaveDoFundo_.clear();
    chaveDoTexto_.clear();
    tirar<Gtk::Box>(pilha_, texto_);
    mostrarNavegacao();
    return;
  }
  const FeaturedSlide& slide = slides_[estado_.atual()];
  mostrarFundo(slide);
  mostrarTexto(slide);
  mostrarNavegacao();
  preCarregar();
}

void FeaturedCarousel::mostrarFundo(const FeaturedSlide& slide) {
  // The backdrop flag is part of the key, so the picture is replaced when details give the slide
  // its own backdrop, although the title stays the same.
  const std::string chave = chaveDe(slide.item) + ":" + (slide.hasOwnBackdrop() ? "true" : "false");
  if (chave == chaveDoFundo_) return;
  chaveDoFundo_ = chave;
  // At most two backdrops exist. If a change comes during a fade, the one already leaving is
  // dropped, the one that was coming in becomes the leaving one, and the new one is added on top.
  tirar<FeaturedSlideBackdrop>(fundos_, saindo_);
  saindo_ = fundo_;
  fundo_ = Gtk::manage(new FeaturedSlideBackdrop(slide));
  fundos_.add_overlay(*fundo_);
  fundos_.set_overlay_pass_through(*fundo_, true);
  if (!get_mapped()) {
    tirar<FeaturedSlideBackdrop>(fundos_, saindo_);
    return;
  }
  fundo_->set_opacity(0);
  // The new picture follows the easing curve while the old one fades linearly: at 350 ms t is 0.5
  // and the old one is at half opacity. saindo_ is null for the first backdrop, and the last frame
  // frees the old picture.
  tiqueDoFundo_.start([this](gint64 us) {
    const double t = std::min(1.0, double(us) / kFadeDoFundoUs);
    fundo_->set_opacity(ui_kit::curvaDeSaida.transformar(t));
    if (saindo_) saindo_->set_opacity(1.0 - t);
    if (t < 1.0) return true;
    tirar<FeaturedSlideBackdrop>(fundos_, saindo_);
    return false;
  });
}

void FeaturedCarousel::mostrarTexto(const FeaturedSlide& slide) {
  // Only the title and the loaded flag decide a rebuild, so other changes to a slide appear here
  // only together with one of these.
  const std::string chave = "texto:" + chaveDe(slide.item) + ":" + (slide.loaded ? "true" : "false");
  if (chave == chaveDoTexto_) return;
  chaveDoTexto_ = chave;
  const TextosDoInicio t = textosDoInicio();
  // The old block goes at once and only the new one fades in, so two texts are never drawn over
  // each other.
  tirar<Gtk::Box>(pilha_, texto_);
  texto_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  texto_->set_name("hero_texto");
  texto_->set_halign(Gtk::ALIGN_START);
  texto_->set_valign(Gtk::ALIGN_END);
  texto_->set_margin_start(core::scaledPx(40));
  texto_->set_margin_end(core::scaledPx(40));
  texto_->set_margin_bottom(core::scaledPx(52));
  texto_->set_size_request(-1, -1);

  const bool serie = slide.item.kind() == TipoDeItem::serie;
  auto* tipo = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(7)));
  auto* icone = ui_kit::criarIcone(serie ? "video_collection" : "movie", 15);
  ui_kit::estiloDoTexto(*icone, ui_kit::paleta::vermelhoDaMarca);
  tipo->pack_start(*icone, Gtk::PACK_SHRINK);
  auto* rotuloDoTipo = Gtk::manage(new Gtk::Label(Glib::ustring(serie ? t.series : t.filmes).uppercase()));
  ui_kit::estiloProprio(*rotuloDoTipo, "color: rgba(255,255,255,0.7); font-weight: 800; letter-spacing: 1.6px; font-size: " +
                                           ui_kit::cssPxDeTexto(11.5, core::currentUiScale()) + ";");
  tipo->pack_start(*rotuloDoTipo, Gtk::PACK_SHRINK);
  texto_->pack_start(*tipo, Gtk::PACK_SHRINK);

  auto* titulo = Gtk::manage(new Gtk::Label(std::string(slide.item.displayName())));
  titulo->set_xalign(0);
  // The line limit works only with wrapping and ellipsizing both on; the limit in characters keeps
  // the natural width small enough for a long title to wrap.
  titulo->set_line_wrap(true);
  titulo->set_lines(2);
  titulo->set_ellipsize(Pango::ELLIPSIZE_END);
  titulo->set_max_width_chars(18);
  titulo->set_margin_top(core::scaledPx(10));
  ui_kit::estiloProprio(*titulo, "color: #FFFFFF; font-weight: 800; letter-spacing: -1px; text-shadow: 0 0 18px rgba(0,0,0,0.6); font-size: " +
                                     ui_kit::cssPxDeTexto(44, core::currentUiScale()) + ";");
  texto_->pack_start(*titulo, Gtk::PACK_SHRINK);

  // The meta line: items 14 px apart from the left.
  auto* linha = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(14)));
  linha->set_hexpand(false);
  for (const auto& m : linhaDoSlide(slide, [&t](std::int64_t n) { return t.temporadas(n); })) {
    auto* caixa = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(4)));
    if (m.estrela) {
      auto* estrela = ui_kit::criarIcone("star", 16);
      ui_kit::estiloDoTexto(*estrela, ui_kit::hex(0xF5C518));
      caixa->pack_start(*estrela, Gtk::PACK_SHRINK);
    }
    auto* r = Gtk::manage(new Gtk::Label(m.texto));
    ui_kit::estiloDoTexto(*r, m.apagado ? ui_kit::paleta::textoSuave : ui_kit::paleta::textoClaro, 14, 500);
    caixa->pack_start(*r, Gtk::PACK_SHRINK);
    linha->pack_start(*caixa, Gtk::PACK_SHRINK);
  }
  linha->set_halign(Gtk::ALIGN_START);
  linha->set_margin_top(core::scaledPx(14));
  texto_->pack_start(*linha, Gtk::PACK_SHRINK);

  if (slide.plot) {
    auto* plot = Gtk::manage(new Gtk::Label(*slide.plot));
    plot->set_xalign(0);
    plot->set_line_wrap(true);
    plot->set_lines(3);
    plot->set_ellipsize(Pango::ELLIPSIZE_END);
    plot->set_max_width_chars(68);  // about 620 px
    plot->set_margin_top(core::scaledPx(14));
    ui_kit::estiloProprio(*plot, "color: rgba(255,255,255,0.82); text-shadow: 0 0 10px rgba(0,0,0,0.6); font-size: " +
                                     ui_kit::cssPxDeTexto(14.5, core::currentUiScale()) + ";");
    texto_->pack_start(*plot, Gtk::PACK_SHRINK);
  }

  auto* botoes = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(10)));
  botoes->set_margin_top(core::scaledPx(22));
  // Copied for the button callbacks, which can run after slides_ has been refilled and the slide
  // reference is no longer valid.
  const ContentItem item = slide.item;
  ui_kit::ButtonOptions play;
  play.label = t.reproduzir;
  play.icon = "play_arrow";
  play.variant = ui_kit::VarianteDoBotao::claro;
  play.onPressed = [this, item] { core::detach(ContentActions::playContent(this, item), "ContentActions"); };
  auto* b1 = Gtk::manage(new ui_kit::BotaoDesktop(play));
  ui_kit::ButtonOptions info;
  info.label = t.maisInformacoes;
  info.icon = "info_outline";
  info.variant = ui_kit::VarianteDoBotao::secundario;
  info.onPressed = [this, item] { core::detach(ContentActions::openContent(this, item), "ContentActions"); };
  auto* b2 = Gtk::manage(new ui_kit::BotaoDesktop(info));
  botoes->pack_start(*b1, Gtk::PACK_SHRINK);
  botoes->pack_start(*b2, Gtk::PACK_SHRINK);
  reproduzir_ = botoes;
  maisInfo_ = b2;
  texto_->pack_start(*botoes, Gtk::PACK_SHRINK);

  pilha_.add_overlay(*texto_);
  texto_->show_all();
  // The text was just added above the navigation, so the navigation is moved back to the end of
  // the overlay order, which is the top. Otherwise a wide text block could cover the arrows and
  // dots.
  if (navegacao_) pilha_.reorder_overlay(*navegacao_, -1);
  if (!get_mapped()) return;
  texto_->set_opacity(0);
  tiqueDoTexto_.start([this](gint64 us) {
    const double t = std::min(1.0, double(us) / kFadeDoTextoUs);
    // Checked on each frame because mostrar removes the block when the list becomes empty,
    // possibly in the middle of a fade.
    if (texto_) texto_->set_opacity(t);
    return t < 1.0;
  });
}

void FeaturedCarousel::mostrarNavegacao() {
  const std::size_t n = slides_.size();
  if (n < 2) {
    // Hidden rather than removed, so the same controls can serve again if a later list has as many
    // slides as there are dots.
    if (navegacao_) navegacao_->hide();
    return;
  }
  // Rebuilt only when the number of slides changes. Keeping the dots from slide to slide is what
  // lets them animate between their two widths.
  if (!navegacao_ || pontos_.size() != n) {
    tirar<Gtk::Box>(pilha_, navegacao_);
    // The dots are managed children of the box and go with it, so the pointers kept here must be
    // dropped too.
    pontos_.clear();
    const TextosDoInicio t = textosDoInicio();
    navegacao_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(10)));
    navegacao_->set_name("hero_navegacao");
    navegacao_->set_halign(Gtk::ALIGN_END);
    navegacao_->set_valign(Gtk::ALIGN_END);
    navegacao_->set_margin_end(core::scaledPx(40));
    navegacao_->set_margin_bottom(core::scaledPx(58));
    ui_kit::IconButtonOptions a;
    a.icon = "chevron_left";
    a.tooltip = t.anterior;
    a.onPressed = [this] { previous(); };
    botaoAnterior_ = Gtk::manage(new ui_kit::BotaoDeIconeDesktop(a));
    navegacao_->pack_start(*botaoAnterior_, Gtk::PACK_SHRINK);
    auto* pontos = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    pontos->set_valign(Gtk::ALIGN_CENTER);
    for (std::size_t i = 0; i < n; ++i) {
      auto* p = Gtk::manage(new PontoDoCarrossel(i, [this, i] { goTo(i); }));
      pontos->pack_start(*p, Gtk::PACK_SHRINK);
      pontos_.push_back(p);
    }
    navegacao_->pack_start(*pontos, Gtk::PACK_SHRINK);
    ui_kit::IconButtonOptions p;
    p.icon = "chevron_right";
    p.tooltip = t.proximo;
    p.onPressed = [this] { next(); };
    botaoProximo_ = Gtk::manage(new ui_kit::BotaoDeIconeDesktop(p));
    navegacao_->pack_start(*botaoProximo_, Gtk::PACK_SHRINK);
    pilha_.add_overlay(*navegacao_);
  }
  // The cast holds because only PontoDoCarrossel widgets are put into pontos_, one per slide and
  // in slide order.
  for (std::size_t i = 0; i < n; ++i) static_cast<PontoDoCarrossel*>(pontos_[i])->definirAtual(i == estado_.atual());
  navegacao_->show_all();
}

void FeaturedCarousel::preCarregar() {
  // Reset first, so that it is empty whenever the next slide has no backdrop or there is no next
  // slide.
  preCarregado_.reset();
  if (slides_.size() < 2) return;
  // The position wraps round: with five slides, index 4 is followed by 0.
  const FeaturedSlide& proximo = slides_[(estado_.atual() + 1) % slides_.size()];
  if (!proximo.backdrop) return;
  preCarregado_ = proximo.backdrop;
  // Runs on each mostrar, so a supplied buscarAntes must accept the same address more than once.
  opcoes_.buscarAntes(*proximo.backdrop);
}

bool FeaturedCarousel::desenharSombras(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = sombras_.get_allocated_width(), h = sombras_.get_allocated_height();
  const auto& c = ui_kit::paleta::fundoDaTela;
  const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
  // Darkens the side where the text stands. In a 1000 px width the shade is 0.9 at the left edge,
  // 0.6 at x = 400, about 0.3 at x = 625 and gone from x = 850.
  auto esquerda = Cairo::LinearGradient::create(0, 0, w, 0);
  esquerda->add_color_stop_rgba(0, r, g, b, 0.9);
  esquerda->add_color_stop_rgba(0.4, r, g, b, 0.6);
  esquerda->add_color_stop_rgba(0.85, r, g, b, 0);
  cr->set_source(esquerda);
  cr->paint();
  // The second shade is painted over the first: a light one at the top, none at 55 % of the
  // height, then up to fully opaque at the bottom, where the picture ends in the screen colour
  // without a visible edge.
  auto baixo = Cairo::LinearGradient::create(0, 0, 0, h);
  baixo->add_color_stop_rgba(0, r, g, b, 0.2);
  baixo->add_color_stop_rgba(0.55, r, g, b, 0);
  baixo->add_color_stop_rgba(1, r, g, b, 1.0);
  cr->set_source(baixo);
  cr->paint();
  return true;
}

FeaturedSlideBackdrop::FeaturedSlideBackdrop(const FeaturedSlide& slide) {
  const auto fundo = slide.backdropImage();
  // Decided once for the life of the widget; when a slide gains its own backdrop, mostrarFundo
  // creates a new widget instead of changing this one.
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
      // For a width of 1000 the poster gets 460 px. The request is changed only when it differs,
      // because setting it queues another layout, which would run this handler again.
      const int w = int(a.get_width() * 0.46);
      int atual = 0, alto = 0;
      imagem_->get_size_request(atual, alto);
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
