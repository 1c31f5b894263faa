#include "app/playback/ui/player_overlays.hpp"

#include <algorithm>
#include <cmath>

#include "app/core/async/value_notifier.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::playback {

namespace {

using ui_kit::Cor;

Cor misturar(const Cor& a, const Cor& b, double t) {
  auto l = [t](double x, double y) { return x + (y - x) * t; };
  return Cor{int(std::lround(l(a.r, b.r))), int(std::lround(l(a.g, b.g))), int(std::lround(l(a.b, b.b))), l(a.alfa, b.alfa)};
}

double easeOut(double t) { return 1 - (1 - t) * (1 - t) * (1 - t); }

}  // namespace

void styleIcon(Gtk::Label& label, const std::string& icon, int size) {
  ui_kit::mostrarIcone(label, icon);
  auto ctx = label.get_style_context();
  ctx->add_class("icone");
  ctx->add_class("icone-" + std::to_string(size));
  label.set_valign(Gtk::ALIGN_CENTER);
  label.set_halign(Gtk::ALIGN_CENTER);
}

void pintarGradienteDaBarra(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, bool deBaixo, double borda,
                            double meio) {
  auto g = deBaixo ? Cairo::LinearGradient::create(0, h, 0, 0) : Cairo::LinearGradient::create(0, 0, 0, h);
  g->add_color_stop_rgba(0, 0, 0, 0, borda);
  g->add_color_stop_rgba(0.5, 0, 0, 0, meio);
  g->add_color_stop_rgba(1, 0, 0, 0, 0);
  cr->save();
  cr->rectangle(0, 0, w, h);
  cr->set_source(g);
  cr->fill();
  cr->restore();
}

// ---- PlayerIconButton

PlayerIconButtonLook playerIconButtonLook(const ui_kit::EstadoDaInteracao& s, bool highlighted) {
  PlayerIconButtonLook l;
  if (!s.enabled) {
    l.foreground = ui_kit::branco(0.35);
  } else if (highlighted) {
    l.foreground = ui_kit::paleta::vermelhoDaMarca;
  } else if (s.hovered) {
    l.foreground = ui_kit::branco(1);
  } else {
    l.foreground = ui_kit::branco(0.86);
  }
  if (s.enabled && s.pressed) {
    l.background = ui_kit::branco(0.16);
  } else if (s.enabled && s.hovered) {
    l.background = ui_kit::branco(0.10);
  } else {
    l.background = ui_kit::branco(0);
  }
  return l;
}

PlayerIconButton::PlayerIconButton(PlayerIconButtonOptions options)
    : ui_kit::AreaInterativaDesktop(ui_kit::InteractiveAreaOptions{}), o_(std::move(options)) {
  ui_kit::InteractiveAreaOptions a;
  a.onTap = o_.action;
  a.enabled = bool(o_.action);
  a.tooltip = o_.tooltip;
  a.semanticLabel = o_.tooltip;
  a.cursor = o_.action ? std::optional<std::string>("pointer") : std::nullopt;
  definirOpcoes(a);
  set_can_focus(bool(o_.action));
  styleIcon(icone_, o_.icon, o_.iconSize);
  linha_.set_spacing(core::scaledPx(6));
  linha_.set_halign(Gtk::ALIGN_CENTER);
  linha_.pack_start(icone_, Gtk::PACK_SHRINK);
  rotulo_.set_no_show_all(true);
  linha_.pack_start(rotulo_, Gtk::PACK_SHRINK);
  add(linha_);
  set_size_request(core::scaledPx(40), core::scaledPx(40));
  set_valign(Gtk::ALIGN_CENTER);
  setLabel(o_.label);
  definirAnel(ui_kit::AnelDeFocoDesktop{8, 2, 2});
  definirConstrutor([this](const ui_kit::EstadoDaInteracao& e) { aplicar(e); });
  linha_.show_all();
}

void PlayerIconButton::setIcon(const std::string& icon, const std::string& tooltip) {
  o_.icon = icon;
  ui_kit::mostrarIcone(icone_, icon);
  if (tooltip != o_.tooltip) {
    o_.tooltip = tooltip;
    auto a = opcoes();
    a.tooltip = tooltip;
    a.semanticLabel = tooltip;
    definirOpcoes(a);
  }
}

void PlayerIconButton::setHighlighted(bool highlighted) {
  if (highlighted == o_.highlighted) return;
  o_.highlighted = highlighted;
  aplicar(estado());
}

void PlayerIconButton::setLabel(const std::string& label) {
  o_.label = label;
  rotulo_.set_text(label);
  rotulo_.set_visible(!label.empty());
  linha_.set_margin_start(label.empty() ? 0 : core::scaledPx(10));
  linha_.set_margin_end(label.empty() ? 0 : core::scaledPx(10));
}

void PlayerIconButton::aplicar(const ui_kit::EstadoDaInteracao& e) {
  auto l = playerIconButtonLook(e, o_.highlighted);
  if (primeiro_) {
    primeiro_ = false;
    frente_ = alvoFrente_ = l.foreground;
    fundo_ = alvoFundo_ = l.background;
    pintar();
    return;
  }
  if (l.foreground == alvoFrente_ && l.background == alvoFundo_) return;
  deFrente_ = frente_;
  deFundo_ = fundo_;
  alvoFrente_ = l.foreground;
  alvoFundo_ = l.background;
  tique_.iniciar([this](gint64 us) {
    double t = std::min(1.0, us / 120000.0);
    frente_ = misturar(deFrente_, alvoFrente_, t);
    fundo_ = misturar(deFundo_, alvoFundo_, t);
    pintar();
    return t < 1.0;
  });
}

void PlayerIconButton::pintar() {
  ui_kit::estiloProprio(icone_, "color: " + frente_.css() + ";");
  ui_kit::estiloDoTexto(rotulo_, frente_, 12.5, 700);
  queue_draw();
}

bool PlayerIconButton::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (fundo_.alfa > 0.001) {
    cr->save();
    ui_kit::caminhoArredondado(cr, 0, 0, get_allocated_width(), get_allocated_height(), 8 * core::currentUiScale());
    ui_kit::definirCor(cr, fundo_, fundo_.alfa);
    cr->fill();
    cr->restore();
  }
  return ui_kit::AreaInterativaDesktop::on_draw(cr);
}

// ---- PlayerAutoHide

PlayerAutoHide::PlayerAutoHide(Gtk::Widget& bar, std::function<void(bool)> onHover) : onHover_(std::move(onHover)) {
  set_visible_window(false);
  add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
  add(bar);
  bar.show();
}

void PlayerAutoHide::setShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  // Hidden: out of the pointer's way at once, while it fades.
  set_sensitive(shown);
  if (shown) show();
  de_ = opacidade_;
  tique_.iniciar([this](gint64 us) {
    double t = std::min(1.0, us / 200000.0);
    opacidade_ = de_ + ((shown_ ? 1.0 : 0.0) - de_) * t;
    set_opacity(opacidade_);
    if (t >= 1.0 && !shown_) hide();
    return t < 1.0;
  });
}

bool PlayerAutoHide::on_enter_notify_event(GdkEventCrossing* ev) {
  if (ev->detail != GDK_NOTIFY_INFERIOR && onHover_) onHover_(true);
  return false;
}

bool PlayerAutoHide::on_leave_notify_event(GdkEventCrossing* ev) {
  if (ev->detail != GDK_NOTIFY_INFERIOR && onHover_) onHover_(false);
  return false;
}

// ---- PlayerTopBar

PlayerTopBar::PlayerTopBar(std::string backTooltip, std::function<void()> onBack)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL),
      voltar_(PlayerIconButtonOptions{"arrow_back", std::move(backTooltip) + "   Esc", std::move(onBack), 26}) {
  set_name("player_barra_superior");
  voltar_.set_name("player_voltar");
  set_spacing(core::scaledPx(8));
  set_valign(Gtk::ALIGN_START);
  // Inner room instead of margins: the gradient covers the whole allocation and is clear at its
  // bottom edge.
  set_border_width(0);
  voltar_.set_margin_start(core::scaledPx(16));
  voltar_.set_margin_top(core::scaledPx(12));
  voltar_.set_margin_bottom(core::scaledPx(36));
  voltar_.set_valign(Gtk::ALIGN_START);
  pack_start(voltar_, Gtk::PACK_SHRINK);
  for (auto* l : {&titulo_, &subtitulo_}) {
    l->set_xalign(0);
    l->set_line_wrap(true);
    l->set_lines(2);
    l->set_ellipsize(Pango::ELLIPSIZE_END);
    textos_.pack_start(*l, Gtk::PACK_SHRINK);
  }
  titulo_.set_name("player_titulo");
  subtitulo_.set_name("player_subtitulo");
  ui_kit::estiloDoTexto(titulo_, ui_kit::branco(1), 17, 700);
  ui_kit::estiloDoTexto(subtitulo_, ui_kit::branco(0.72), 12.5);
  subtitulo_.set_no_show_all(true);
  textos_.set_valign(Gtk::ALIGN_START);
  textos_.set_margin_top(core::scaledPx(14));
  textos_.set_margin_end(core::scaledPx(16));
  textos_.set_hexpand(true);
  pack_start(textos_, true, true);
  show_all();
}

void PlayerTopBar::setTitle(const std::string& title, const std::optional<std::string>& subtitle) {
  titulo_.set_text(title);
  subtitulo_.set_text(subtitle.value_or(""));
  subtitulo_.set_visible(subtitle && !subtitle->empty());
}

void PlayerTopBar::append(Gtk::Widget& extra) {
  pack_start(extra, Gtk::PACK_SHRINK);
  extra.show();
}

bool PlayerTopBar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // Dark at the top edge, clear at the bottom of the bar.
  pintarGradienteDaBarra(cr, get_allocated_width(), get_allocated_height(), false, 0.75, 0.38);
  return Gtk::Box::on_draw(cr);
}

// ---- PlayerVolumeControl

PlayerVolumeControl::PlayerVolumeControl(core::ValueNotifier<double>& volume, PlayerVolumeControlTexts texts,
                                         std::function<void(double)> onVolume, std::function<void()> onMute)
    : volume_(volume),
      textos_(std::move(texts)),
      onVolume_(std::move(onVolume)),
      mudo_(PlayerIconButtonOptions{"volume_up", textos_.mute + "   M", std::move(onMute), 22}) {
  set_name("player_volume");
  set_visible_window(false);
  add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
  mudo_.set_name("player_mudo");
  linha_.pack_start(mudo_, Gtk::PACK_SHRINK);
  areaDoSlider_.set_visible_window(false);
  areaDoSlider_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
  areaDoSlider_.add(slider_);
  areaDoSlider_.set_name("player_slider_de_volume");
  slider_.set_size_request(0, core::scaledPx(24));
  slider_.signal_draw().connect(sigc::mem_fun(*this, &PlayerVolumeControl::desenhar));
  areaDoSlider_.signal_button_press_event().connect([this](GdkEventButton* ev) {
    if (ev->button != 1) return false;
    sliderPress(ev->x);
    return true;
  });
  areaDoSlider_.signal_motion_notify_event().connect([this](GdkEventMotion* ev) {
    if (arrastando_) sliderMotion(ev->x);
    return arrastando_;
  });
  areaDoSlider_.signal_button_release_event().connect([this](GdkEventButton* ev) {
    if (ev->button != 1) return false;
    sliderRelease();
    return true;
  });
  linha_.pack_start(areaDoSlider_, Gtk::PACK_SHRINK);
  add(linha_);
  ouvinte_ = volume_.addListener([this] { atualizar(); });
  show_all();
  atualizar();
}

PlayerVolumeControl::~PlayerVolumeControl() { volume_.removeListener(ouvinte_); }

double PlayerVolumeControl::shownValue() const { return std::clamp(muted_ ? 0.0 : volume_.value(), 0.0, 1.0); }

void PlayerVolumeControl::setMuted(bool muted) {
  if (muted == muted_) return;
  muted_ = muted;
  atualizar();
}

void PlayerVolumeControl::setCompact(bool compact) {
  if (compact == compact_) return;
  compact_ = compact;
  animar();
}

void PlayerVolumeControl::atualizar() {
  double v = shownValue();
  std::string icone = muted_ || v <= 0 ? "volume_off" : v < 0.34 ? "volume_mute" : v < 0.67 ? "volume_down" : "volume_up";
  mudo_.setIcon(icone, (muted_ ? textos_.unmute : textos_.mute) + "   M");
  slider_.queue_draw();
}

void PlayerVolumeControl::animar() {
  bool aberto = (hovered_ || arrastando_) && !compact_;
  if (aberto == abertoAlvo_ && !tique_.ativo()) return;
  abertoAlvo_ = aberto;
  deLargura_ = largura_;
  tique_.iniciar([this](gint64 us) {
    double t = std::min(1.0, us / 200000.0);
    double alvo = abertoAlvo_ ? 96.0 : 0.0;
    largura_ = deLargura_ + (alvo - deLargura_) * easeOut(t);
    slider_.set_size_request(core::scaledPx(largura_), core::scaledPx(24));
    return t < 1.0;
  });
}

double PlayerVolumeControl::valorEm(double x) const {
  // The thumb's radius is kept inside the track at both ends.
  double w = slider_.get_allocated_width(), r = 6 * core::currentUiScale();
  if (w <= 2 * r) return shownValue();
  return std::clamp((x - r) / (w - 2 * r), 0.0, 1.0);
}

void PlayerVolumeControl::sliderPress(double x) {
  arrastando_ = true;
  if (onVolume_) onVolume_(valorEm(x));
  animar();
}

void PlayerVolumeControl::sliderMotion(double x) {
  if (onVolume_) onVolume_(valorEm(x));
}

void PlayerVolumeControl::sliderRelease() {
  arrastando_ = false;
  animar();
}

bool PlayerVolumeControl::on_enter_notify_event(GdkEventCrossing* ev) {
  if (ev->detail != GDK_NOTIFY_INFERIOR) {
    hovered_ = true;
    animar();
  }
  return false;
}

bool PlayerVolumeControl::on_leave_notify_event(GdkEventCrossing* ev) {
  if (ev->detail != GDK_NOTIFY_INFERIOR) {
    hovered_ = false;
    animar();
  }
  return false;
}

bool PlayerVolumeControl::desenhar(const Cairo::RefPtr<Cairo::Context>& cr) {
  double w = slider_.get_allocated_width(), h = slider_.get_allocated_height();
  double s = core::currentUiScale(), r = 6 * s, th = 4 * s;
  if (w <= 2 * r) return true;
  double v = shownValue();
  double x0 = r, x1 = w - r, xv = x0 + (x1 - x0) * v, y = h / 2;
  ui_kit::caminhoArredondado(cr, x0, y - th / 2, x1 - x0, th, th / 2);
  cr->set_source_rgba(1, 1, 1, 0.25);
  cr->fill();
  ui_kit::caminhoArredondado(cr, x0, y - th / 2, xv - x0, th, th / 2);
  cr->set_source_rgba(1, 1, 1, 1);
  cr->fill();
  cr->arc(xv, y, r, 0, 2 * M_PI);
  cr->fill();
  return true;
}

// ---- PlayerMessageToast

PlayerMessageToast::PlayerMessageToast() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {
  set_name("player_mensagem");
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  styleIcon(icone_, "", 20);
  ui_kit::estiloProprio(icone_, "color: #FFFFFF;");
  ui_kit::estiloDoTexto(texto_, ui_kit::branco(1), 14, 700);
  pilula_.set_spacing(core::scaledPx(10));
  int mv = core::scaledPx(12), mh = core::scaledPx(20);
  pilula_.set_margin_top(mv);
  pilula_.set_margin_bottom(mv);
  pilula_.set_margin_start(mh);
  pilula_.set_margin_end(mh);
  pilula_.pack_start(icone_, Gtk::PACK_SHRINK);
  pilula_.pack_start(texto_, Gtk::PACK_SHRINK);
  pack_start(pilula_, Gtk::PACK_SHRINK);
  pilula_.show_all();
  set_no_show_all(true);
}

void PlayerMessageToast::setMessage(const std::optional<PlayerToastMessage>& message) {
  if (!message) {
    tique_.parar();
    hide();
    texto_.set_text("");
    return;
  }
  bool novo = !get_visible() || message->text != texto_.get_text();
  ui_kit::mostrarIcone(icone_, message->icon);
  texto_.set_text(message->text);
  show();
  if (!novo) return;
  tique_.iniciar([this](gint64 us) {
    double t = std::min(1.0, us / 140000.0);
    opacidade_ = t;
    set_opacity(opacidade_);
    return t < 1.0;
  });
}

bool PlayerMessageToast::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  double w = get_allocated_width(), h = get_allocated_height(), s = core::currentUiScale();
  cr->save();
  ui_kit::caminhoArredondado(cr, 0.5, 0.5, w - 1, h - 1, 24 * s);
  cr->set_source_rgba(0, 0, 0, 0.72);
  cr->fill_preserve();
  cr->set_source_rgba(1, 1, 1, 0.14);
  cr->set_line_width(1);
  cr->stroke();
  cr->restore();
  return Gtk::Box::on_draw(cr);
}

}  // namespace narvo::playback
