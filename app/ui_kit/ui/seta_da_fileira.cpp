#include "app/ui_kit/ui/seta_da_fileira.hpp"

#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"

namespace narvo::ui_kit {

namespace {

constexpr gint64 kFadeUs = 120000;

}  // namespace

SetaDaFileira::SetaDaFileira(int lado, bool visivel, std::function<void()> aoClicar)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      lado_(lado < 0 ? -1 : 1),
      visivel_(visivel),
      aoClicar_(std::move(aoClicar)),
      opacidade_(visivel ? 1.0 : 0.0) {
  get_style_context()->add_class("nv-seta-da-fileira");
  get_style_context()->add_class(lado_ < 0 ? "esquerda" : "direita");
  set_size_request(core::scaledPx(52), -1);
  set_halign(lado_ < 0 ? Gtk::ALIGN_START : Gtk::ALIGN_END);
  set_valign(Gtk::ALIGN_FILL);
  IconButtonOptions o;
  o.icon = lado_ < 0 ? "chevron_left" : "chevron_right";
  o.tooltip = "";
  // The flag is checked again here: a click already under way when the arrow hides does nothing.
  o.onPressed = [this] {
    if (visivel_ && aoClicar_) aoClicar_();
  };
  o.size = 40;
  o.iconSize = 26;
  o.iconColor = branco(1);
  o.circular = true;
  o.overImage = true;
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
  aplicarEntrada();
  show_all();
}

SetaDaFileira::~SetaDaFileira() = default;

void SetaDaFileira::aplicarEntrada() {
  // Insensitive at once, so a hidden arrow takes no click or focus even while it fades out; out of
  // the way of the pointer altogether once the fade is over.
  botao_->set_sensitive(visivel_);
  botao_->set_child_visible(visivel_ || opacidade_ > 0);
}

void SetaDaFileira::definirVisivel(bool visivel) {
  if (visivel == visivel_) return;
  visivel_ = visivel;
  opacidadeInicial_ = opacidade_;
  aplicarEntrada();
  animar();
}

void SetaDaFileira::animar() {
  if (!get_mapped()) {
    tique_.stop();
    opacidade_ = visivel_ ? 1.0 : 0.0;
    set_opacity(opacidade_);
    aplicarEntrada();
    return;
  }
  tique_.start([this](gint64 decorrido) {
    const double alvo = visivel_ ? 1.0 : 0.0;
    // Linear over 120 ms for a full swing; a reversal mid-way starts from the current opacity.
    const double t = std::min(1.0, double(decorrido) / kFadeUs);
    opacidade_ = opacidadeInicial_ + (alvo - opacidadeInicial_) * t;
    set_opacity(opacidade_);
    if (t < 1) return true;
    aplicarEntrada();
    return false;
  });
}

}  // namespace narvo::ui_kit
