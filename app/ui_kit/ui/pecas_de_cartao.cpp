/*
 * Draws the small pieces laid over content cards and around their rows. The bar and the badge
 * paint themselves with Cairo from values fixed at construction. The row arrow is a box with a
 * real button: definirVisivel flips the flag, aplicarEntrada adjusts what the button accepts, and
 * animar moves the opacity there frame by frame. The flag changes at once while the opacity lags
 * behind it, so code must choose which of the two it means.
 */
#include "app/ui_kit/ui/pecas_de_cartao.hpp"

#include "app/ui_kit/ui/desenho.hpp"

#include <gtkmm/stylecontext.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/faces_dos_icones.hpp"
#include "app/ui_kit/ui/botoes.hpp"

namespace narvo::ui_kit {

namespace {




// In microseconds, the unit in which animar divides the elapsed time: 120000 is 120 ms.
constexpr gint64 kFadeUs = 120000;

}  // namespace

// ---- BarraDoProgramaAtual

BarraDoProgramaAtual::BarraDoProgramaAtual(const HorarioDoPrograma& programa, std::chrono::system_clock::time_point agora)
    : valor_(valorDoProgramaAtual(programa, agora)) {
  set_size_request(-1, core::scaledPx(3));
  set_hexpand(true);
  set_valign(Gtk::ALIGN_CENTER);
}

bool BarraDoProgramaAtual::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  const double raio = core::scaled(2);
  // The clip to the rounded track also holds for the bar drawn afterwards. With w = 200 and valor_
  // = 0.01 the bar is 2 px wide, narrower than its two corners together, and must still stay
  // inside the track's ends.
  caminhoArredondado(cr, 0, 0, w, h, raio);
  cr->clip_preserve();
  cr->set_source_rgba(1, 1, 1, 0.12);
  cr->fill();
  if (valor_ > 0) {
    caminhoArredondado(cr, 0, 0, w * valor_, h, raio);
    definirCor(cr, paleta::vermelhoDaMarca, 1);
    cr->fill();
  }
  return true;
}

// ---- SeloDeEstado

SeloDeEstado::SeloDeEstado(std::string icone, Cor cor) : icone_(std::move(icone)), cor_(cor) {
  set_size_request(core::scaledPx(22), core::scaledPx(22));
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_START);
}

bool SeloDeEstado::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  const double borda = core::scaled(1.4);
  // A stroke is centred on its path, so half the border is taken off to keep it inside the widget:
  // at zoom 1, 11 - 0.7 = 10.3, and the outer edge lands on 11.
  const double r = std::min(w, h) / 2 - borda / 2;
  cr->arc(w / 2, h / 2, r, 0, 2 * M_PI);
  cr->set_source_rgba(0, 0, 0, 0.7);
  cr->fill_preserve();
  definirCor(cr, cor_, 0.9);
  cr->set_line_width(borda);
  cr->stroke();
  const ResolvedIcon icone = resolverIcone(icone_);
  auto layout = create_pango_layout(icone.ligadura);
  Pango::FontDescription fd(familiaDaFace(icone.face));
  // An absolute size is in Pango units per device pixel, so the icon follows only the interface
  // zoom and not the font resolution.
  fd.set_absolute_size(core::scaled(13) * PANGO_SCALE);
  layout->set_font_description(fd);
  int lw = 0, lh = 0;
  layout->get_pixel_size(lw, lh);
  definirCor(cr, cor_, cor_.alfa);
  // Centred by the measured layout size, since a glyph's box need not be square.
  cr->move_to((w - lw) / 2, (h - lh) / 2);
  layout->show_in_cairo_context(cr);
  return true;
}

// ---- NumeroDaPosicao

NumeroDaPosicao::NumeroDaPosicao(int posicao) : rotulo_(std::to_string(posicao)) {
  get_style_context()->add_class("nv-numero-da-posicao");
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_END);
  rotulo_.set_xalign(0);
  pack_start(rotulo_, Gtk::PACK_SHRINK);
  show_all();
}

// ---- SetaDaFileira

SetaDaFileira::SetaDaFileira(int lado, bool visivel, std::function<void()> aoClicar)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      lado_(lado < 0 ? -1 : 1),
      visivel_(visivel),
      aoClicar_(std::move(aoClicar)),
      opacidade_(visivel ? 1.0 : 0.0) {
  get_style_context()->add_class("nv-seta-da-fileira");
  // lado_ is already reduced to -1 or 1 here: a negative argument means left, and 0 counts as
  // right.
  get_style_context()->add_class(lado_ < 0 ? "esquerda" : "direita");
  set_size_request(core::scaledPx(52), -1);
  set_halign(lado_ < 0 ? Gtk::ALIGN_START : Gtk::ALIGN_END);
  set_valign(Gtk::ALIGN_FILL);
  IconButtonOptions o;
  o.icone = lado_ < 0 ? "chevron_left" : "chevron_right";
  o.tooltip = "";
  // The flag is checked again here: a click already under way when the arrow hides does nothing.
  o.onPressed = [this] {
    if (visivel_ && aoClicar_) aoClicar_();
  };
  o.tamanho = 40;
  o.tamanhoDoIcone = 26;
  o.corDoIcone = branco(1);
  o.circular = true;
  o.sobreImagem = true;
  botao_ = Gtk::manage(new BotaoDeIconeDesktop(std::move(o)));
  botao_->set_halign(lado_ < 0 ? Gtk::ALIGN_START : Gtk::ALIGN_END);
  botao_->set_valign(Gtk::ALIGN_END);
  if (lado_ < 0)
    botao_->set_margin_start(core::scaledPx(8));
  else
    botao_->set_margin_end(core::scaledPx(8));
  botao_->set_margin_bottom(core::scaledPx(40));
  pack_end(*botao_, Gtk::PACK_SHRINK);
  set_opacity(opacidade_);
  // Must follow the creation of botao_, which it dereferences.
  aplicarEntrada();
  show_all();
}

SetaDaFileira::~SetaDaFileira() = default;

void SetaDaFileira::aplicarEntrada() {
  // Insensitive at once, so a hidden arrow takes no click or focus even while it fades out; out of
  // the way of the pointer altogether once the fade is over.
  botao_->set_sensitive(visivel_);
  // Both conditions matter: when hiding, the button stays drawn while opacidade_ is above 0, and
  // the call at the end of the fade removes it.
  botao_->set_child_visible(visivel_ || opacidade_ > 0);
}

// A repeated value returns early, so it does not restart a fade already under way.
void SetaDaFileira::definirVisivel(bool visivel) {
  if (visivel == visivel_) return;
  visivel_ = visivel;
  opacidadeInicial_ = opacidade_;
  // Runs before the fade so that an arrow being shown has its button back from the first frame,
  // even at opacity 0.
  aplicarEntrada();
  animar();
}

void SetaDaFileira::animar() {
  // An unmapped arrow has no fade to show, so it jumps to the end state. The ticker stops first,
  // or a fade still running would overwrite that opacity.
  if (!get_mapped()) {
    tique_.parar();
    opacidade_ = visivel_ ? 1.0 : 0.0;
    set_opacity(opacidade_);
    aplicarEntrada();
    return;
  }
  tique_.iniciar([this](gint64 decorrido) {
    const double alvo = visivel_ ? 1.0 : 0.0;
    // Linear over 120 ms for a full swing; a reversal mid-way starts from the current opacity.
    const double t = std::min(1.0, double(decorrido) / kFadeUs);
    // Hiding from 0.6, after 60 ms t is 0.5 and the opacity 0.3. A reversal also takes the full
    // 120 ms, however short the distance.
    opacidade_ = opacidadeInicial_ + (alvo - opacidadeInicial_) * t;
    set_opacity(opacidade_);
    if (t < 1) return true;
    // At t = 1 a hidden arrow's opacity is exactly 0, so this second call drops the button from
    // view.
    aplicarEntrada();
    return false;
  });
}

}  // namespace narvo::ui_kit
