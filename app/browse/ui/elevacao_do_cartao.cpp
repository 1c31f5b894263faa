#include "app/browse/ui/elevacao_do_cartao.hpp"

#include <cairomm/surface.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <tuple>
#include <vector>

#include "app/ui_kit/ui/desenho.hpp"

namespace narvo::browse {

namespace {

constexpr double kDuracaoUs = 200000;

double easeOutCubic(double t) {
  double u = 1 - t;
  return 1 - u * u * u;
}

// One horizontal and one vertical box-blur pass over an A8 surface; three of them come close to
// a gaussian of sigma ~ raio.
void borrar(const Cairo::RefPtr<Cairo::ImageSurface>& s, int raio) {
  if (raio < 1) return;
  s->flush();
  const int w = s->get_width(), h = s->get_height(), passo = s->get_stride();
  unsigned char* d = s->get_data();
  std::vector<unsigned char> linha(std::max(w, h));
  const int janela = 2 * raio + 1;
  for (int volta = 0; volta < 3; ++volta) {
    for (int y = 0; y < h; ++y) {
      unsigned char* p = d + y * passo;
      std::copy(p, p + w, linha.begin());
      int soma = 0;
      for (int i = -raio; i <= raio; ++i) soma += linha[std::clamp(i, 0, w - 1)];
      for (int x = 0; x < w; ++x) {
        p[x] = static_cast<unsigned char>(soma / janela);
        soma += linha[std::min(x + raio + 1, w - 1)] - linha[std::max(x - raio, 0)];
      }
    }
    for (int x = 0; x < w; ++x) {
      for (int y = 0; y < h; ++y) linha[y] = d[y * passo + x];
      int soma = 0;
      for (int i = -raio; i <= raio; ++i) soma += linha[std::clamp(i, 0, h - 1)];
      for (int y = 0; y < h; ++y) {
        d[y * passo + x] = static_cast<unsigned char>(soma / janela);
        soma += linha[std::min(y + raio + 1, h - 1)] - linha[std::max(y - raio, 0)];
      }
    }
  }
  s->mark_dirty();
}

struct MascaraDeSombra {
  std::tuple<int, int, int, int> chave;
  Cairo::RefPtr<Cairo::ImageSurface> superficie;
  // The same mask kept where the window's pixels are (the X server), made at its first use on
  // such a target: masking with the image would send it again on every frame.
  Cairo::RefPtr<Cairo::Surface> noAlvo;
  int margem = 0;
};

// The mask to use on `alvo`: the copy beside the target's pixels when the target is not an
// image surface, else the image itself.
Cairo::RefPtr<Cairo::Surface> mascaraPara(MascaraDeSombra& m, cairo_surface_t* alvo) {
  const auto tipo = cairo_surface_get_type(alvo);
  if (tipo == CAIRO_SURFACE_TYPE_IMAGE) return m.superficie;
  if (!m.noAlvo || cairo_surface_get_type(m.noAlvo->cobj()) != tipo ||
      cairo_surface_get_device(m.noAlvo->cobj()) != cairo_surface_get_device(alvo)) {
    cairo_surface_t* copia = cairo_surface_create_similar(alvo, CAIRO_CONTENT_ALPHA, m.superficie->get_width(),
                                                          m.superficie->get_height());
    cairo_t* cr = cairo_create(copia);
    cairo_set_source_surface(cr, m.superficie->cobj(), 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    m.noAlvo = Cairo::RefPtr<Cairo::Surface>(new Cairo::Surface(copia, true));
  }
  return m.noAlvo;
}

// A few sizes are drawn at a time (one per card size and state), so a short list suffices.
MascaraDeSombra& mascara(int w, int h, int r, int desfoque) {
  static std::list<MascaraDeSombra> cache;
  auto chave = std::make_tuple(w, h, r, desfoque);
  for (auto it = cache.begin(); it != cache.end(); ++it)
    if (it->chave == chave) {
      cache.splice(cache.begin(), cache, it);
      return cache.front();
    }
  MascaraDeSombra m;
  m.chave = chave;
  m.margem = desfoque + 2;
  m.superficie = Cairo::ImageSurface::create(Cairo::FORMAT_A8, w + 2 * m.margem, h + 2 * m.margem);
  {
    auto cr = Cairo::Context::create(m.superficie);
    ui_kit::caminhoArredondado(cr, m.margem, m.margem, w, h, r);
    cr->set_source_rgba(0, 0, 0, 1);
    cr->fill();
  }
  // The blur "radius" of a box shadow is about two standard deviations.
  borrar(m.superficie, std::max(1, int(std::lround(desfoque / 2.0 * 0.58))));
  cache.push_front(std::move(m));
  if (cache.size() > 12) cache.pop_back();
  return cache.front();
}

}  // namespace

ElevacaoDoCartao::ElevacaoDoCartao(Gtk::Widget& widget, std::function<void()> redesenhar)
    : widget_(widget), redesenhar_(std::move(redesenhar)), tique_(widget) {}

void ElevacaoDoCartao::saltar() {
  if (!tique_.running()) return;
  tique_.stop();
  valor_ = alvo_ ? 1.0 : 0.0;
  if (redesenhar_) redesenhar_();
}

void ElevacaoDoCartao::elevar(bool elevado) {
  if (elevado == alvo_ && (tique_.running() || valor_ == (elevado ? 1.0 : 0.0))) return;
  alvo_ = elevado;
  const double alvo = elevado ? 1.0 : 0.0;
  if (!widget_.get_mapped()) {
    tique_.stop();
    valor_ = alvo;
    if (redesenhar_) redesenhar_();
    return;
  }
  // The curve runs over the distance left, so a reversal mid-way takes the time it needs.
  const double inicio = valor_;
  const double duracao = kDuracaoUs * std::max(0.05, std::abs(alvo - inicio));
  tique_.start([this, inicio, alvo, duracao](gint64 decorrido) {
    double t = std::min(1.0, decorrido / duracao);
    valor_ = inicio + (alvo - inicio) * easeOutCubic(t);
    if (redesenhar_) redesenhar_();
    return t < 1;
  });
}

void desenharSombra(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double r, double desfoque,
                    double queda, double alfa) {
  if (alfa <= 0.001 || w < 1 || h < 1) return;
  auto& m = mascara(int(std::lround(w)), int(std::lround(h)), int(std::lround(r)), int(std::lround(desfoque)));
  auto superficie = mascaraPara(m, cairo_get_target(cr->cobj()));
  cr->save();
  cr->set_source_rgba(0, 0, 0, alfa);
  cr->mask(superficie, -m.margem, queda - m.margem);
  cr->restore();
}

void desenharAnelDeFoco(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double r, double largura,
                        double folga, double alfa) {
  if (alfa <= 0.001) return;
  const double meia = folga + largura / 2;
  cr->save();
  ui_kit::caminhoArredondado(cr, -meia, -meia, w + 2 * meia, h + 2 * meia, r + meia);
  cr->set_source_rgba(1, 1, 1, alfa);
  cr->set_line_width(largura);
  cr->stroke();
  cr->restore();
}

}  // namespace narvo::browse
