/*
 * Loads one picture by address and draws it in a box, with a gradient while it loads and a marker
 * when there is none to show. The first allocation fixes the address and decode width to ask for;
 * an already decoded picture is shown at once, otherwise the request waits until the widget is
 * mapped and a frame has passed. The load is a detached coroutine that reports back only while its
 * lifetime token and request number still match. Drawing follows estado_ and two opacities, which
 * a ticker moves during the fade.
 */
#include "app/ui_kit/ui/imagem_do_conteudo.hpp"

#include "app/ui_kit/ui/desenho.hpp"

#include <gdkmm/general.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>

#include "app/sources/picture_urls.hpp"
#include "app/ui_kit/faces_dos_icones.hpp"
#include "app/ui_kit/images/image_cache_manager.hpp"
#include "app/ui_kit/images/iniciais_do_conteudo.hpp"
#include "app/ui_kit/images/regras_de_imagem.hpp"
#include "app/ui_kit/transicao_da_imagem.hpp"

namespace narvo::ui_kit {
namespace {

void pintarGradiente(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, const ColorPair& par) {
  cr->set_source(gradienteDiagonal(w, h, par.first, par.second));
  cr->rectangle(0, 0, w, h);
  cr->fill();
}

void textoCentrado(const Cairo::RefPtr<Cairo::Context>& cr, const Glib::RefPtr<Pango::Context>& pango, double w,
                   double h, const std::string& texto, const Pango::FontDescription& fonte, double alfa) {
  auto layout = Pango::Layout::create(pango);
  layout->set_font_description(fonte);
  layout->set_text(texto);
  int tw = 0;
  int th = 0;
  layout->get_pixel_size(tw, th);
  cr->set_source_rgba(1, 1, 1, alfa);
  // Text larger than the box gives a negative offset and so spills over evenly on both sides.
  cr->move_to((w - tw) / 2.0, (h - th) / 2.0);
  layout->show_in_cairo_context(cr);
}

// Icons are drawn as text: the ligature string in the font family of the icon's face. The size is
// absolute, in Pango units, so 34 px becomes 34 * 1024 = 34816.
Pango::FontDescription fonteDeIcone(const std::string& nome, double px) {
  Pango::FontDescription fd(familiaDaFace(resolverIcone(nome).face));
  fd.set_absolute_size(px * PANGO_SCALE);
  return fd;
}

}  // namespace

void desenharIniciais(const Cairo::RefPtr<Cairo::Context>& cr, const Glib::RefPtr<Pango::Context>& pango, double w,
                      double h, const MarkerOptions& opcoes) {
  if (opcoes.compacta) {
    // The icon takes 0.9 of the shorter side: 54 px in a box of 60 x 90. A box with no usable side
    // falls back to 24.
    double lado = std::min(w, h);
    if (!std::isfinite(lado) || lado <= 0) lado = 24;
    textoCentrado(cr, pango, w, h, resolverIcone(opcoes.icone).ligadura, fonteDeIcone(opcoes.icone, 0.9 * lado), 0.22);
    return;
  }
  auto aparencia = aparenciaDasIniciais(opcoes.titulo);
  pintarGradiente(cr, w, h, paletaDasIniciais[aparencia.colorIndex]);
  // With initials switched off, or a title that yields none, the icon takes their place.
  if (opcoes.mostrarIniciais && !aparencia.initial.empty()) {
    Pango::FontDescription fd("Sans");
    fd.set_absolute_size(42 * PANGO_SCALE);
    fd.set_weight(Pango::WEIGHT_ULTRABOLD);
    textoCentrado(cr, pango, w, h, aparencia.initial, fd, 0.28);
  } else {
    textoCentrado(cr, pango, w, h, resolverIcone(opcoes.icone).ligadura, fonteDeIcone(opcoes.icone, 34), 0.20);
  }
}

void desenharFundoDeCarregamento(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double alfa) {
  if (alfa <= 0) return;
  const ColorPair& par = gradienteDeCarregamento;
  auto gradiente = gradienteDiagonal(w, h, par.first, par.second);
  // paint_with_alpha covers everything inside the clip, so the box is clipped first; save and
  // restore keep that clip away from what the caller draws next.
  cr->save();
  cr->rectangle(0, 0, w, h);
  cr->clip();
  cr->set_source(gradiente);
  cr->paint_with_alpha(alfa);
  cr->restore();
}

ImagemDoConteudo::ImagemDoConteudo(ImageOptions opcoes) : opcoes_(std::move(opcoes)) {
  // Drawn into its parent's window: a window of its own would take the clicks on the picture
  // from the tap target around it (a tap target's input window lies below its children's).
  set_has_window(false);
  // An unusable address shows the placeholder at once and loads nothing.
  if (!opcoes_.url || !enderecoDeImagemUtilizavel(*opcoes_.url)) {
    estado_ = ImageState::marker;
    // Counts as started, so the first allocation does not call iniciar, which dereferences the
    // address.
    iniciado_ = true;
  }
}

ImagemDoConteudo::~ImagemDoConteudo() {
  cancelarPedido();
  pararTransicao();
}

void ImagemDoConteudo::definirUrl(std::optional<std::string> url) {
  cancelarPedido();
  pararTransicao();
  opcoes_.url = std::move(url);
  // The rounded copy and the picture it was made from go together with the picture, so nothing of
  // the old address is drawn for the new one.
  imagem_ = nullptr;
  moldada_ = CachedDrawing{};
  moldadaDe_ = nullptr;
  urlPedida_.clear();
  larguraDeDecodificacao_ = 0;
  opacidadeDoMarcador_ = 1.0;
  opacidadeDaImagem_ = 1.0;
  estado_ = ImageState::loading;
  iniciado_ = false;
  if (!opcoes_.url || !enderecoDeImagemUtilizavel(*opcoes_.url)) {
    estado_ = ImageState::marker;
    iniciado_ = true;
  } else if (get_realized()) {
    iniciar(get_allocated_width());  // otherwise at the first allocation
  }
  queue_draw();
}

void ImagemDoConteudo::definirUrl(std::optional<std::string> url, MarkerOptions marcador) {
  // The marker goes in first, as definirUrl may settle on showing it straight away.
  opcoes_.marker = std::move(marcador);
  definirUrl(std::move(url));
}

void ImagemDoConteudo::on_map() {
  Gtk::DrawingArea::on_map();
  // Takes up a request that on_unmap cancelled, or one that iniciar held back because the widget
  // was not mapped. A picture or marker already settled asks nothing.
  if (iniciado_ && estado_ == ImageState::loading && !pedido_ && !urlPedida_.empty()) pedirAposOQuadro();
}

void ImagemDoConteudo::on_unmap() {
  adiado_.stop();
  cancelarPedido();
  Gtk::DrawingArea::on_unmap();
}

void ImagemDoConteudo::cancelarPedido() {
  adiado_.stop();
  if (!pedido_) return;
  // pedido_ is emptied before cancel(), so whatever cancel() may run in turn finds no request
  // pending.
  auto pedido = std::move(*pedido_);
  pedido_.reset();
  pedido.cancel();
}

void ImagemDoConteudo::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::DrawingArea::on_size_allocate(allocation);
  if (!iniciado_) iniciar(allocation.get_width());
}

// Needs an address in opcoes_.url. Runs once per address, at the first width known for it; a later
// resize changes neither the address asked for nor the decode width.
void ImagemDoConteudo::iniciar(double larguraDoPai) {
  iniciado_ = true;
  const double ratio = std::max(1, get_scale_factor());
  const std::string& url = *opcoes_.url;
  if (opcoes_.larguraPeloLayout) {
    // Layout mode goes by physical pixels: a width of 300 at scale factor 2 asks for 600. Without
    // a usable width, opcoes_.largura stands in.
    double w = (std::isfinite(larguraDoPai) && larguraDoPai > 0) ? larguraDoPai : opcoes_.largura;
    double fisica = w * ratio;
    urlPedida_ = urlTmdbNoLayout(url, fisica);
    larguraDeDecodificacao_ = larguraDeDecodificacaoNoLayout(fisica);
  } else {
    urlPedida_ = sources::resizeTmdbImageUrl(url, opcoes_.largura);
    larguraDeDecodificacao_ = larguraDeDecodificacaoFixa(opcoes_.largura, ratio);
  }
  // Already decoded: shown at once, without a fade.
  if (PixbufRef pronta = DecodedImageCache::shared().find(urlPedida_ + "@" + std::to_string(larguraDeDecodificacao_))) {
    imagem_ = pronta;
    estado_ = ImageState::image;
    // With the placeholder at 0, on_draw goes straight to the settled picture.
    opacidadeDoMarcador_ = 0;
    return;
  }
  if (get_mapped()) pedirAposOQuadro();  // otherwise once mapped
}

void ImagemDoConteudo::pedirAposOQuadro() {
  // Asked once the frame that shows the widget is out: a cell a fast scroll binds for a single
  // frame asks nothing, so it never queues a download only to cancel it.
  auto* relogio = gtk_widget_get_frame_clock(GTK_WIDGET(gobj()));
  if (!relogio) {
    pedir();
    return;
  }
  // If the counter stands at 120 here, ticks within frame 120 keep waiting and the first one that
  // sees 121 asks. An unmap or a new address in between stops the ticker.
  const gint64 quadro = gdk_frame_clock_get_frame_counter(relogio);
  adiado_.start([this, quadro](gint64) {
    auto* r = gtk_widget_get_frame_clock(GTK_WIDGET(gobj()));
    if (r && gdk_frame_clock_get_frame_counter(r) == quadro) return true;
    adiado_.stop();
    if (get_mapped() && estado_ == ImageState::loading && !pedido_ && !urlPedida_.empty()) pedir();
    return false;
  });
}

// Replaces any request in progress. Each call takes a new number, by which carregar can tell at
// its end that a later request has taken its place.
void ImagemDoConteudo::pedir() {
  cancelarPedido();
  pedido_.emplace();
  core::detach(carregar(urlPedida_, larguraDeDecodificacao_, vida_.token(), ++numeroDoPedido_, pedido_->token()),
               "ImagemDoConteudo");
}

bool ImagemDoConteudo::temFundoDeCarregamento() const {
  // A compact marker outside layout mode has no gradient: nothing is drawn while it loads, and its
  // picture fades in on its own.
  return !opcoes_.marker.compacta || opcoes_.larguraPeloLayout;
}

void ImagemDoConteudo::iniciarTransicao() {
  opacidadeDoMarcador_ = 1.0;
  opacidadeDaImagem_ = 0.0;
  tique_.start([this](gint64 decorrido) {
    const auto o = opacidadesDaTransicao(decorrido);
    opacidadeDoMarcador_ = o.marker;
    opacidadeDaImagem_ = o.image;
    queue_draw();
    return !o.finished;
  });
}

void ImagemDoConteudo::pararTransicao() { tique_.stop(); }

// The arguments are taken by value because the coroutine outlives the call that starts it and may
// outlive the widget. No field is read until `vivo` has been checked.
core::Task<void> ImagemDoConteudo::carregar(std::string url, int largura, core::LifetimeToken vivo,
                                            std::uint64_t numero, core::CancellationToken cancelar) {
  // Built exactly as in iniciar; otherwise the early lookup there would miss what this load
  // stores.
  const std::string chave = url + "@" + std::to_string(largura);
  PixbufRef imagem = DecodedImageCache::shared().find(chave);
  if (!imagem) {
    try {
      auto cache = ImageCacheManager::instance();
      auto arquivo = co_await cache->getSingleFile(url, cancelar);
      // Saves decoding a file whose request was cancelled during the download.
      cancelar.throwIfCancelled();
      imagem = co_await decodeImageFile(arquivo, largura);
      // Stored before the check on the widget, so a picture decoded for a widget since gone still
      // serves the next one that asks.
      DecodedImageCache::shared().put(chave, imagem);
    } catch (const core::OperationCancelled&) {
      co_return;  // unmapped, destroyed or given another address: the widget asks again if it needs to
    } catch (...) {
      imagem = nullptr;  // no retry until the widget is made again with another address
    }
  }
  // `vivo` comes first: numeroDoPedido_ belongs to the widget and can be read only while it lives.
  if (!vivo || numero != numeroDoPedido_) co_return;
  pedido_.reset();
  imagem_ = imagem;
  estado_ = imagem_ ? ImageState::image : ImageState::marker;
  // The error view replaces the placeholder at once; a picture fades in.
  if (imagem_) iniciarTransicao();
  queue_draw();
  // Kept as the last step, through a local copy, so that no member is used once the callback has
  // run.
  if (!imagem_ && opcoes_.aoFalhar) {
    auto aviso = opcoes_.aoFalhar;  // it may destroy this widget
    aviso();
  }
}

bool ImagemDoConteudo::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  // Stays true during a fade over the gradient, until the placeholder's opacity reaches 0. From
  // then on the picture takes the short path below.
  const bool fundo = temFundoDeCarregamento() && opacidadeDoMarcador_ > 0;
  // A settled picture is copied from its rounded copy: a path clip would be rasterised again
  // by the display server for every card on every frame of a scroll.
  if (estado_ == ImageState::image && !fundo) {
    desenharImagem(cr, w, h, opacidadeDaImagem_);
    return true;
  }
  if (opcoes_.raioDaBorda) {
    cairo_set_antialias(cr->cobj(), CAIRO_ANTIALIAS_BEST);
    caminhoArredondado(cr, 0, 0, w, h, *opcoes_.raioDaBorda);
    cr->clip();
  }
  switch (estado_) {
    case ImageState::loading:
      if (temFundoDeCarregamento()) desenharFundoDeCarregamento(cr, w, h);
      return true;
    case ImageState::marker:
      desenharIniciais(cr, get_pango_context(), w, h, opcoes_.marker);
      return true;
    case ImageState::image:
      break;
  }
  // The gradient goes underneath and the picture on top, each at its own opacity.
  desenharFundoDeCarregamento(cr, w, h, opacidadeDoMarcador_);
  desenharImagem(cr, w, h, opacidadeDaImagem_);
  return true;
}

void ImagemDoConteudo::desenharImagem(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double alfa) {
  if (alfa <= 0) return;
  const int iw = int(std::ceil(w)), ih = int(std::ceil(h));
  // The copy is made again when the picture changes or the copy no longer fits this target and
  // size.
  if (moldadaDe_ != imagem_ || moldada_.stale(cr, iw, ih)) {
    moldada_.draw(cr, iw, ih, CAIRO_CONTENT_COLOR_ALPHA, [&](const Cairo::RefPtr<Cairo::Context>& c) { moldar(c, w, h); });
    moldadaDe_ = imagem_;
  }
  // Opacity is applied to the finished copy, so a fade reuses one copy on all its frames.
  moldada_.paint(cr, alfa);
}

// The picture scaled into the box and cut to its rounded corners, once per picture and size.
void ImagemDoConteudo::moldar(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) {
  if (opcoes_.raioDaBorda) {
    cairo_set_antialias(cr->cobj(), CAIRO_ANTIALIAS_BEST);
    caminhoArredondado(cr, 0, 0, w, h, *opcoes_.raioDaBorda);
    cr->clip();
  }
  const double iw = gdk_pixbuf_get_width(imagem_.get());
  const double ih = gdk_pixbuf_get_height(imagem_.get());
  // A 400 x 400 picture in a 200 x 300 box has ratios 0.5 and 0.75. Cover takes 0.75: it is drawn
  // 300 x 300 with x = -50, losing 50 on each side. The other fit takes 0.5: 200 x 200, with 100
  // left free in height.
  const double escala = opcoes_.ajuste == ImageFit::cover ? std::max(w / iw, h / ih) : std::min(w / iw, h / ih);
  const double dw = iw * escala;
  const double dh = ih * escala;
  const double x = (w - dw) / 2;
  const double y = opcoes_.alinhamento == ImageAlignment::topCenter ? 0 : (h - dh) / 2;
  // A covering picture is larger than the box, so the box is clipped before the origin moves.
  cr->rectangle(0, 0, w, h);
  cr->clip();
  // Moved before scaling, because x and y are in box units and not in picture pixels.
  cr->translate(x, y);
  cr->scale(escala, escala);
  // Similar to the window, so the server keeps the pixels; the rounded copy replaces it.
  auto janela = get_window();
  std::unique_ptr<cairo_surface_t, LiberarSuperficie> origem(
      gdk_cairo_surface_create_from_pixbuf(imagem_.get(), 1, janela ? janela->gobj() : nullptr));
  // The pattern holds its own reference to the surface, so origem may let go of it at the end of
  // the scope.
  cairo_set_source_surface(cr->cobj(), origem.get(), 0, 0);
  // The filter belongs to the current source, so it can be set only after the surface has become
  // that source.
  cairo_pattern_set_filter(cairo_get_source(cr->cobj()),
                           opcoes_.larguraPeloLayout ? CAIRO_FILTER_GOOD : CAIRO_FILTER_FAST);
  cr->paint();
}

}  // namespace narvo::ui_kit
