/*
 * Builds and runs the player's bottom bar: a seek bar above a row of buttons, volume and time.
 * Controller notifiers drive the time text and the seek bar, while setState brings in the values
 * that have no notifier. Changes of state, tracks, outputs or width end in aplicarItens, which
 * works out the visible buttons from the stored fields. The seek bar passes pointer input to a
 * SeekBarModel, paints from that model and reports a target on release. Listeners capture a raw
 * this, so both destructors must unregister them.
 */
#include "app/playback/ui/player_bottom_bar.hpp"

#include <glibmm/main.h>

#include <algorithm>
#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/playback/player_texts.hpp"
#include "app/playback/ui/player_icon_button.hpp"
#include "app/playback/ui/player_overlays.hpp"
#include "app/playback/ui/player_volume_control.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::playback {

using M = l10n::GeneratedMessages;

// Members are initialised in declaration order, so controller_ and a_ must stay declared before
// seek_ and volume_, which are built from them. The controller must not be null, since its
// notifiers are bound at once.
PlayerBottomBar::PlayerBottomBar(std::shared_ptr<PlayerController> controller, core::ValueNotifier<double>& volume,
                                 PlayerBottomBarActions actions, const l10n::AppLocalizations* t)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      controller_(std::move(controller)),
      a_(std::move(actions)),
      t_(t),
      seek_(controller_->position, controller_->duration, controller_->buffered, a_.seek),
      volume_(volume,
              PlayerVolumeControlTexts{l10n::localizedOr(t, &M::muteAction, "Silenciar"),
                                       l10n::localizedOr(t, &M::unmuteAction, "Ativar o som")},
              a_.volume, a_.mute) {
  set_name("player_barra_inferior");
  set_valign(Gtk::ALIGN_END);
  int m = core::scaledPx(16);
  seek_.set_margin_start(m);
  seek_.set_margin_end(m);
  pack_start(seek_, Gtk::PACK_SHRINK);
  linha_.set_margin_top(core::scaledPx(4));
  linha_.set_margin_start(core::scaledPx(8));
  linha_.set_margin_end(core::scaledPx(8));
  linha_.set_margin_bottom(core::scaledPx(10));
  linha_.set_spacing(core::scaledPx(2));
  pack_start(linha_, Gtk::PACK_SHRINK);
  montarItens();
  // Registers f and keeps the notifier with the listener id, which the destructor needs to remove
  // it again.
  auto ouvir = [this](core::ChangeNotifier& n, std::function<void()> f) { ouvintes_.emplace_back(&n, n.addListener(f)); };
  ouvir(controller_->position, [this] { atualizarTempo(); });
  ouvir(controller_->duration, [this] { atualizarTempo(); });
  ouvir(controller_->tracks, [this] { aplicarItens(); });
  ouvir(controller_->audioOutputs, [this] { aplicarItens(); });
  // The icon buttons opt out of show_all, so their own visibility is settled by aplicarItens
  // below.
  show_all();
  atualizarTempo();
  aplicarItens();
}

PlayerBottomBar::~PlayerBottomBar() {
  // The controller is shared and may outlive the bar; a listener left behind would call into a
  // destroyed object. controller_ is still held here, because members are released after this
  // body.
  for (auto& [n, id] : ouvintes_) n->removeListener(id);
}

void PlayerBottomBar::montarItens() {
  using enum BottomBarItem;
  // An empty acao still yields a button, but a disabled one. The map owns the button, and the row
  // below only packs it.
  auto botao = [this](BottomBarItem item, std::string nome, std::string icone, std::string dica, int tamanho,
                      std::function<void()> acao) {
    auto b = std::make_unique<PlayerIconButton>(PlayerIconButtonOptions{std::move(icone), std::move(dica), std::move(acao), tamanho});
    b->set_name(nome);
    // Without this, a show_all on the bar or a parent would bring back buttons that aplicarItens
    // has hidden.
    b->set_no_show_all(true);
    botoes_[item] = std::move(b);
  };
  // The key names appended to the tooltips are only text; no key is bound here.
  botao(
      playPause, "player_tocar_pausar", "play_arrow",
      l10n::localizedOr(t_, &M::playAction, "Reproduzir") + "   " + l10n::localizedOr(t_, &M::keySpaceLabel, "Espaço"),
      30, a_.playPause);
  botao(previous, "player_anterior", "skip_previous",
        l10n::localizedOr(t_, &M::previousEpisode, "Episódio anterior") + "   P", 26, a_.previous);
  botao(next, "player_seguinte", "skip_next", l10n::localizedOr(t_, &M::nextEpisode, "Próximo episódio") + "   N", 26,
        a_.next);
  botao(skipBack, "player_voltar_10", "replay_10",
        l10n::localizedOr(t_, &M::backTenSeconds, "Voltar 10 segundos") + "   \u2190", 22, a_.skipBack);
  botao(skipForward, "player_avancar_10", "forward_10",
        l10n::localizedOr(t_, &M::forwardTenSeconds, "Avançar 10 segundos") + "   \u2192", 22, a_.skipForward);
  botao(audioOutput, "player_saida_de_audio", "headphones",
        l10n::localizedOr(t_, &M::audioOutputLabel, "Saída de áudio"), 22, a_.audioOutput);
  botao(tracks, "player_faixas", "closed_caption_off",
        l10n::localizedOr(t_, &M::subtitleLabel, "Legenda") + " / " +
            l10n::localizedOr(t_, &M::audioTrackLabel, "Áudio") + "   C",
        22, a_.tracks);
  botao(speed, "player_velocidade", "speed", l10n::localizedOr(t_, &M::playbackSpeedLabel, "Velocidade"), 22, a_.speed);
  botao(aspect, "player_proporcao", "aspect_ratio", l10n::localizedOr(t_, &M::aspectRatioLabel, "Proporção da imagem"),
        22, a_.aspect);
  botao(info, "player_informacoes", "info_outline",
        l10n::localizedOr(t_, &M::playbackInfoTitle, "Informações da reprodução") + "   I", 22, a_.info);
  botao(miniPlayer, "player_mini", "picture_in_picture_alt", l10n::localizedOr(t_, &M::miniPlayerAction, "Mini player"),
        22, a_.miniPlayer);
  botao(fullScreen, "player_tela_cheia", "fullscreen",
        l10n::localizedOr(t_, &M::fullScreenMenuItem, "Tela cheia") + "   F", 26, a_.fullScreen);
  tempo_.set_name("player_tempo");
  ui_kit::estiloDoTexto(tempo_, ui_kit::branco(1), 13, 500);
  // Tabular figures give the digits one width, so the label does not jitter as the time runs.
  ui_kit::estiloProprio(tempo_, "font-feature-settings: \"tnum\";");
  tempo_.set_margin_start(core::scaledPx(10));
  // This empty box takes the spare width and pushes the items packed after it to the far end of
  // the row.
  espaco_.set_hexpand(true);
  // Row order; hidden items keep their place.
  for (auto i : {playPause, previous, next, skipBack, skipForward}) linha_.pack_start(*botoes_[i], Gtk::PACK_SHRINK);
  linha_.pack_start(volume_, Gtk::PACK_SHRINK);
  linha_.pack_start(tempo_, Gtk::PACK_SHRINK);
  linha_.pack_start(espaco_, true, true);
  for (auto i : {audioOutput, tracks, speed, aspect, info, miniPlayer, fullScreen})
    linha_.pack_start(*botoes_[i], Gtk::PACK_SHRINK);
}

// Returns null for an item without a button. The pointer stays owned by botoes_ and must not be
// deleted by the caller.
PlayerIconButton* PlayerBottomBar::button(BottomBarItem item) {
  auto it = botoes_.find(item);
  return it == botoes_.end() ? nullptr : it->second.get();
}

// Stores the inputs first and calls aplicarItens last, since that reads speed_, hasPrevious_ and
// hasNext_. Icon and tooltip name what a press will do, not the current state: while playing, the
// button offers pause.
void PlayerBottomBar::setState(bool playing, bool muted, bool telaCheia, double speed, bool hasPrevious, bool hasNext) {
  playing_ = playing;
  fullScreen_ = telaCheia;
  speed_ = speed;
  // Needs a callback as well as the flag: with a_.previous empty, true from the caller still
  // counts as no previous item.
  hasPrevious_ = hasPrevious && a_.previous;
  hasNext_ = hasNext && a_.next;
  volume_.setMuted(muted);
  using enum BottomBarItem;
  botoes_[playPause]->setIcon(playing ? "pause" : "play_arrow",
                              (playing ? l10n::localizedOr(t_, &M::pauseAction, "Pausar")
                                       : l10n::localizedOr(t_, &M::playAction, "Reproduzir")) +
                                  "   " + l10n::localizedOr(t_, &M::keySpaceLabel, "Espaço"));
  botoes_[BottomBarItem::fullScreen]->setIcon(
      telaCheia ? "fullscreen_exit" : "fullscreen",
      (telaCheia ? l10n::localizedOr(t_, &M::exitFullScreen, "Sair da tela cheia")
                 : l10n::localizedOr(t_, &M::fullScreenMenuItem, "Tela cheia")) +
          "   F");
  aplicarItens();
}

// Recomputes everything from the stored fields and the controller's current values, so it can be
// called after any change and repeated without harm.
void PlayerBottomBar::aplicarItens() {
  BottomBarState s;
  s.compact = compacto_;
  s.hasPrevious = hasPrevious_;
  s.hasNext = hasNext_;
  s.trackChoice = hasTrackChoice(controller_->tracks.value());
  s.outputChoice = controller_->audioOutputs.value().hasChoice();
  itens_ = bottomBarItems(s);
  // Hiding instead of unpacking keeps the order set up in montarItens.
  for (auto& [item, b] : botoes_) b->set_visible(std::find(itens_.begin(), itens_.end(), item) != itens_.end());
  volume_.setCompact(compacto_);
  auto* v = botoes_[BottomBarItem::speed].get();
  // Matches normal speed within 1e-9 because the value is a double. At 1.5 the button is
  // highlighted and shows the speed beside its icon; in the compact layout only the highlight
  // remains.
  bool normal = std::fabs(speed_ - 1.0) < 1e-9;
  v->setHighlighted(!normal);
  v->setLabel(!compacto_ && !normal ? formatPlaybackSpeed(speed_) : "");
}

void PlayerBottomBar::atualizarTempo() {
  auto texto = formatPlaybackTime(controller_->position.value()) + "  /  " + formatPlaybackTime(controller_->duration.value());
  // Only the text changes: the row is not rebuilt.
  if (texto != tempoMostrado_) {
    tempoMostrado_ = texto;
    tempo_.set_text(texto);
  }
}

void PlayerBottomBar::on_size_allocate(Gtk::Allocation& a) {
  // Compact by the width the row gets, not the window's.
  bool c = compactAt(a.get_width() / core::currentUiScale());
  Gtk::Box::on_size_allocate(a);
  if (c != compacto_) {
    compacto_ = c;
    // Showing or hiding children asks for a new layout, which must not happen inside this
    // allocation, so it waits for the idle loop. track_obj drops the call if the bar is destroyed
    // first. The idle call reads compacto_ when it runs, so the latest width wins.
    Glib::signal_idle().connect_once(sigc::track_obj([this] { aplicarItens(); }, *this), ui_kit::kAfterEventPriority);
  }
}

bool PlayerBottomBar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // Rises from the bottom edge and is clear at the top of the bar (the hover label's room).
  pintarGradienteDaBarra(cr, get_allocated_width(), get_allocated_height(), true, 0.8, 0.5);
  // The base draws the children, so the gradient has to be painted before it.
  return Gtk::Box::on_draw(cr);
}

namespace {

constexpr double kAltura = 26;        // the bar itself
constexpr double kEspacoDoRotulo = 30;  // the hover label above it

}  // namespace

PlayerSeekBar::PlayerSeekBar(core::ValueNotifier<core::Duration>& position, core::ValueNotifier<core::Duration>& duration,
                             core::ValueNotifier<core::Duration>& buffered, std::function<void(core::Duration)> onSeek)
    : position_(position), duration_(duration), buffered_(buffered), onSeek_(std::move(onSeek)) {
  set_name("player_barra_de_progresso");
  // A drawing area receives only the events it asks for, and hovering, dragging and releasing each
  // need their own mask.
  add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK |
             Gdk::BUTTON_RELEASE_MASK);
  // The height is 26 + 30 = 56 logical pixels, so the hover label has room inside the widget; the
  // width comes from the parent.
  set_size_request(-1, core::scaledPx(kAltura + kEspacoDoRotulo));
  set_hexpand(true);
  for (core::ChangeNotifier* n : {static_cast<core::ChangeNotifier*>(&position_), static_cast<core::ChangeNotifier*>(&duration_),
                                  static_cast<core::ChangeNotifier*>(&buffered_)})
    listeners_.emplace_back(n, n->addListener([this] {
      readTimes();
      queue_draw();
    }));
  // Loads the values already present, so the first paint does not wait for a change.
  readTimes();
}

PlayerSeekBar::~PlayerSeekBar() {
  for (auto& [n, id] : listeners_) n->removeListener(id);
}

// The model takes the three times together, so a change in one passes the other two along again.
void PlayerSeekBar::readTimes() { m_.setTimes(position_.value(), duration_.value(), buffered_.value()); }

void PlayerSeekBar::on_realize() {
  Gtk::DrawingArea::on_realize();
  // The cursor belongs to the window, which exists only once the widget is realized, so the
  // constructor is too early for it.
  if (auto w = get_window()) w->set_cursor(Gdk::Cursor::create(get_display(), "pointer"));
}

// Starts from the value now shown, so leaving halfway does not jump: at 0.4 the bar shrinks from
// 0.4 to 0 in 120 ms. The target is read from the model on each frame.
void PlayerSeekBar::animateActive() {
  activeFrom_ = active_;
  ticker_.start([this](gint64 us) {
    double t = std::min(1.0, us / 120000.0);
    active_ = activeFrom_ + ((m_.active() ? 1.0 : 0.0) - activeFrom_) * t;
    queue_draw();
    return t < 1.0;
  });
}

void PlayerSeekBar::pointerEnter() {
  bool wasActive = m_.active();
  m_.enter();
  // Starts the animation only when the active state has really flipped; a restart without a change
  // would begin the 120 ms again.
  if (wasActive != m_.active()) animateActive();
}

void PlayerSeekBar::pointerMove(double x) {
  double w = get_allocated_width();
  if (pressed_) {
    // Dragging begins with the first movement after the press.
    if (!m_.dragging() && std::fabs(x - pressX_) < 3) return;
    m_.dragUpdate(x, w);
  } else {
    m_.move(x, w);
  }
  queue_draw();
}

void PlayerSeekBar::pointerLeave() {
  bool wasActive = m_.active();
  m_.leave();
  if (wasActive != m_.active()) animateActive();
  queue_draw();
}

void PlayerSeekBar::press(double x) {
  pressed_ = true;
  pressX_ = x;
  // The model is told of the press at once, but whether it is a tap or a drag is settled only by
  // later movement.
  m_.dragBegin(x, get_allocated_width());
}

void PlayerSeekBar::release(double x) {
  if (!pressed_) return;
  pressed_ = false;
  // Read before dragEnd, because the ended drag may no longer be reported afterwards.
  bool arrastou = m_.dragging();
  auto alvo = m_.dragEnd();
  // Without a drag the press was a click, so the target comes from the release position instead.
  if (!arrastou) alvo = m_.tap(x, get_allocated_width());
  if (!m_.active()) animateActive();
  // At most one seek goes out per release, and none when the model gives no target.
  if (alvo && onSeek_) onSeek_(*alvo);
  queue_draw();
}

bool PlayerSeekBar::on_enter_notify_event(GdkEventCrossing* ev) {
  pointerEnter();
  // The pointer may arrive and rest without moving.
  if (!pressed_) pointerMove(ev->x);
  return false;
}
bool PlayerSeekBar::on_leave_notify_event(GdkEventCrossing*) {
  // A leave during a press is held back, so a drag can continue past the edge of the bar.
  if (!pressed_) pointerLeave();
  return false;
}
bool PlayerSeekBar::on_motion_notify_event(GdkEventMotion* ev) {
  pointerMove(ev->x);
  return true;
}
bool PlayerSeekBar::on_button_press_event(GdkEventButton* ev) {
  // GTK sends extra double and triple click events on top of the plain presses; accepting those
  // would start a second press.
  if (ev->button != 1 || ev->type != GDK_BUTTON_PRESS) return false;
  press(ev->x);
  return true;
}
bool PlayerSeekBar::on_button_release_event(GdkEventButton* ev) {
  if (ev->button != 1) return false;
  release(ev->x);
  return true;
}

bool PlayerSeekBar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  ++drawCount_;
  const double s = core::currentUiScale();
  const double w = get_allocated_width();
  // The bar takes the lowest 26 logical pixels: in a widget 56 high at scale 1, topo is 30 and the
  // centre line y is 43.
  const double alturaDaBarra = kAltura * s, topo = get_allocated_height() - alturaDaBarra;
  // The track grows from 3.5 to 6 logical pixels with active_; halfway, at 0.5, it is 4.75.
  const double th = (3.5 + (6 - 3.5) * active_) * s;
  const double y = topo + alturaDaBarra / 2;
  auto trilha = [&](double largura, double r, double g, double b, double a) {
    if (largura <= 0) return;
    ui_kit::caminhoArredondado(cr, 0, y - th / 2, largura, th, th / 2);
    cr->set_source_rgba(r, g, b, a);
    cr->fill();
  };
  // Painted back to front: full track, buffered part, then the opaque played part, which covers
  // whatever lies under it.
  trilha(w, 1, 1, 1, 0.22);
  trilha(w * m_.bufferedFraction(), 1, 1, 1, 0.32);
  trilha(w * m_.playedFraction(), 0xE5 / 255.0, 0x09 / 255.0, 0x14 / 255.0, 1);
  if (active_ > 0.001) {
    // The model's thumb and label positions are in logical pixels, so the width is divided by the
    // scale and the result multiplied back.
    double d = SeekBarModel::kThumb * s, x = m_.thumbLeft(w / s) * s;
    cr->save();
    // A soft shadow, 1.5 larger in radius and shifted 1 down, goes first so the white thumb lies
    // on top of it.
    cr->arc(x + d / 2, y + 1 * s, d / 2 + 1.5 * s, 0, 2 * M_PI);
    cr->set_source_rgba(0, 0, 0, 0.35 * active_);
    cr->fill();
    cr->arc(x + d / 2, y, d / 2, 0, 2 * M_PI);
    cr->set_source_rgba(1, 1, 1, active_);
    cr->fill();
    cr->restore();
  }
  if (m_.active() && m_.hoverTime()) {
    double lw = SeekBarModel::kHoverLabel * s, lh = 22 * s;
    double lx = m_.hoverLabelLeft(w / s) * s;
    // At scale 1 and height 56 this is 56 - 26 - 22 = 8, so the label ends at 30, just where the
    // bar's area begins.
    double ly = get_allocated_height() - 26 * s - lh;
    cr->save();
    // The half pixel offset puts the 1 pixel outline on whole pixels, so it stays sharp;
    // fill_preserve keeps the path for the stroke.
    ui_kit::caminhoArredondado(cr, lx + 0.5, ly + 0.5, lw - 1, lh - 1, 6 * s);
    cr->set_source_rgba(0, 0, 0, 0.82);
    cr->fill_preserve();
    cr->set_source_rgba(1, 1, 1, 0.18);
    cr->set_line_width(1);
    cr->stroke();
    auto layout = create_pango_layout("");
    Pango::FontDescription fonte = get_style_context()->get_font();
    fonte.set_weight(Pango::WEIGHT_SEMIBOLD);
    // Pango counts in units of 1/PANGO_SCALE, and an absolute size follows the app's scale without
    // the screen's font resolution added on top.
    fonte.set_absolute_size(12 * s * PANGO_SCALE);
    layout->set_font_description(fonte);
    layout->set_markup("<span font_features=\"tnum\">" + formatPlaybackTime(*m_.hoverTime()) + "</span>");
    int tw, tht;
    layout->get_pixel_size(tw, tht);
    cr->move_to(lx + (lw - tw) / 2, ly + (lh - tht) / 2);
    cr->set_source_rgba(1, 1, 1, 1);
    layout->show_in_cairo_context(cr);
    cr->restore();
  }
  return true;
}

}  // namespace narvo::playback
