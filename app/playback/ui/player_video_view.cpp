/*
 * Binds one LiveChannelPlayer and one video surface to the inputs the parent hands over. New
 * inputs, quality levels, errors and retries all end in rebuild(), which swaps between placeholder
 * and player and then derives the visibility of spinner and notice from the stored state. The
 * player reports back through setNetworkQuality() and showError(), which defer their work to an
 * idle callback. dropPlayer() takes the pair apart and hands the engine to a detached retirement,
 * so the view need not wait for it.
 */
#include "app/playback/ui/player_video_view.hpp"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <algorithm>

#include "app/core/async/app_lifecycle_notifier.hpp"
#include "app/core/async/completer.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/playback/live_engine.hpp"
#include "app/playback/screen_awake_lock.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/dialogo_de_documento_legal.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/indicador_de_buffer.hpp"
#include "app/ui_kit/ui/superficie_de_video.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::playback {

namespace {

constexpr double kSpinnerSide = 38;
constexpr double kSpinnerStroke = 3;
const ui_kit::Cor kAccent = ui_kit::hex(0xE50914);
const ui_kit::Cor kNoticeText = ui_kit::hex(0x7C7C88);

// Falls back to a lookup by the interface's locale while no localizations are current.
l10n::AppLocalizationsPtr viewTexts() {
  if (auto t = l10n::currentLocalizations()) return t;
  return l10n::lookupAppLocalizations(ui_kit::localeDaInterface());
}

}  // namespace

// The white 38 x 38 spinner: the arc of the player's buffer indicator, without its disc.
class PlayerVideoView::Spinner : public Gtk::DrawingArea {
 public:
  Spinner() {
    set_name("player-video-spinner");
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
  }

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override { minimum = natural = core::scaledPx(kSpinnerSide); }
  void get_preferred_height_vfunc(int& minimum, int& natural) const override { minimum = natural = core::scaledPx(kSpinnerSide); }
  // The ticker runs only while the widget is mapped, so a hidden spinner asks for no frames. The
  // callback returns true to keep going until on_unmap() stops it.
  void on_map() override {
    Gtk::DrawingArea::on_map();
    tick_.start([this](gint64 elapsed) {
      now_ = elapsed;
      queue_draw();
      return true;
    });
  }
  void on_unmap() override {
    tick_.stop();
    Gtk::DrawingArea::on_unmap();
  }
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double side = std::min(get_allocated_width(), get_allocated_height());
    // The stroke grows with the side: 3 at 38, 6 at 76. With the radius at (38 - 3) / 2 = 17.5,
    // its outer edge lands at 19, half the side.
    const double stroke = kSpinnerStroke * side / kSpinnerSide;
    const ui_kit::SpinnerArc arc = ui_kit::arcoDoGiro(now_);
    cairo_set_antialias(cr->cobj(), CAIRO_ANTIALIAS_BEST);
    cr->set_source_rgb(1, 1, 1);
    cr->set_line_width(stroke);
    cr->set_line_cap(Cairo::LINE_CAP_SQUARE);
    cr->arc(get_allocated_width() / 2.0, get_allocated_height() / 2.0, (side - stroke) / 2, arc.start,
            arc.start + arc.sweep);
    cr->stroke();
    return true;
  }

 private:
  ui_kit::FrameTicker tick_{*this};
  gint64 now_ = 0;
};

// Clock, lifecycle and lock are read from the member options_, since the parameter has been moved
// from by then; this relies on options_ being declared before those references.
PlayerVideoView::PlayerVideoView(Inputs inputs, Options options)
    : inputs_(std::move(inputs)),
      options_(std::move(options)),
      clock_(options_.clock ? *options_.clock : core::defaultClock()),
      lifecycle_(options_.lifecycle ? *options_.lifecycle : core::AppLifecycleNotifier::instance()),
      keepAwake_(options_.keepAwake ? *options_.keepAwake : ScreenAwakeLock::instance()) {
  set_name("player-video-view");
  set_app_paintable(true);
  set_hexpand(true);
  set_vexpand(true);
  spinner_ = Gtk::manage(new Spinner());
  add_overlay(*spinner_);
  set_overlay_pass_through(*spinner_, true);
  // Must precede rebuild(), which uses the spinner, the notice and its title without null checks.
  buildNotice();
  lifecycleListener_ = lifecycle_.addListener([this] {
    if (player_) player_->onLifecycleChange(lifecycle_.value());
  });
  rebuild();
}

PlayerVideoView::~PlayerVideoView() {
  // Idle callbacks already queued outlive the view; revoking first makes their token fail, so they
  // return without touching it.
  vida_.revoke();
  lifecycle_.removeListener(lifecycleListener_);
  dropPlayer();
  // The lock never outlives the view (releasing is idempotent).
  if (holdsKeepAwake_) keepAwake_.liberarTelaAcesa();
}

void PlayerVideoView::buildNotice() {
  auto t = viewTexts();
  auto* cover = Gtk::manage(new Gtk::EventBox());
  cover->set_name("player-video-error");
  cover->set_visible_window(true);
  ui_kit::estiloProprio(*cover, "background-color: rgba(0, 0, 0, 0.72);");
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  column->set_halign(Gtk::ALIGN_CENTER);
  column->set_valign(Gtk::ALIGN_CENTER);
  auto* icon = ui_kit::criarIcone("signal_wifi_off", 34);
  ui_kit::estiloDoTexto(*icon, kAccent, 34);
  column->pack_start(*icon, Gtk::PACK_SHRINK);
  noticeTitle_ = Gtk::manage(new Gtk::Label());
  noticeTitle_->set_name("player-video-error-title");
  noticeTitle_->set_justify(Gtk::JUSTIFY_CENTER);
  noticeTitle_->set_line_wrap(true);
  noticeTitle_->set_margin_top(core::scaledPx(10));
  ui_kit::estiloDoTexto(*noticeTitle_, ui_kit::hex(0xFFFFFF), 14, 700);
  column->pack_start(*noticeTitle_, Gtk::PACK_SHRINK);
  auto* text = Gtk::manage(new Gtk::Label(t->liveChannelUnavailable()));
  text->set_name("player-video-error-text");
  text->set_justify(Gtk::JUSTIFY_CENTER);
  text->set_line_wrap(true);
  text->set_margin_top(core::scaledPx(4));
  ui_kit::estiloDoTexto(*text, kNoticeText, 12);
  column->pack_start(*text, Gtk::PACK_SHRINK);
  ui_kit::ButtonOptions o;
  o.label = t->retryAction();
  o.icon = "refresh";
  o.variant = ui_kit::VarianteDoBotao::secundario;
  o.compact = true;
  o.onPressed = [this] { retry(); };
  retry_ = Gtk::manage(new ui_kit::BotaoDesktop(o));
  retry_->set_name("player-video-retry");
  retry_->set_halign(Gtk::ALIGN_CENTER);
  retry_->set_margin_top(core::scaledPx(14));
  column->pack_start(*retry_, Gtk::PACK_SHRINK);
  cover->add(*column);
  // The contents are shown but not the cover itself, whose visibility rebuild() sets.
  column->show_all();
  notice_ = cover;
  add_overlay(*notice_);
}

LiveChannelInputs PlayerVideoView::playerInputs() const {
  LiveChannelInputs in;
  in.address = inputs_.address.value_or("");
  in.active = inputs_.active;
  in.reloadToken = reloadToken_;
  in.volume = inputs_.volume;
  return in;
}

void PlayerVideoView::update(Inputs inputs) {
  // A new channel starts from scratch: an error of the old one is never shown for it.
  if (inputs.address != inputs_.address) {
    // Level 1 brings the spinner back for an active channel.
    quality_ = 1;
    errorText_.reset();
    errorAddress_.reset();
  }
  // Replaced only after the comparison above, which needs the old address.
  inputs_ = std::move(inputs);
  rebuild();
}

void PlayerVideoView::setNetworkQuality(int level) {
  // Deferring keeps a report raised inside rebuild()'s call to the player from re-entering
  // rebuild(). The token tells the callback whether the view still exists.
  Glib::signal_idle().connect_once(
      [this, level, vivo = vida_.token()] {
        if (!vivo) return;
        quality_ = level;
        // Level 3 clears the error and takes the lock. The flag makes repeated level 3 reports
        // acquire it once.
        if (level == 3) {
          errorText_.reset();
          if (!holdsKeepAwake_) {
            holdsKeepAwake_ = true;
            keepAwake_.manterTelaAcesa();
          }
        }
        rebuild();
        if (options_.onQuality) options_.onQuality(level);
      },
      Glib::PRIORITY_HIGH_IDLE);
}

void PlayerVideoView::showError(std::string text) {
  Glib::signal_idle().connect_once(
      [this, text = std::move(text), vivo = vida_.token()] {
        if (!vivo) return;
        errorText_ = text;
        errorAddress_ = inputs_.address;
        rebuild();
      },
      Glib::PRIORITY_HIGH_IDLE);
}

void PlayerVideoView::retry() {
  errorText_.reset();
  // The address stays the same on a retry, so the raised token is what makes the player's inputs
  // differ.
  ++reloadToken_;
  rebuild();
}

bool PlayerVideoView::errorShown() const {
  // The address check matters on its own: without it, two empty optionals would compare equal and
  // an error could show over the placeholder.
  return errorText_ && inputs_.address && errorAddress_ == inputs_.address && quality_ != 3;
}

bool PlayerVideoView::spinnerShown() const {
  // Excludes errorShown(), so spinner and notice are never up together. Levels other than 1 and 2
  // show no spinner.
  return inputs_.address && inputs_.active && !errorShown() && (quality_ == 1 || quality_ == 2);
}

void PlayerVideoView::rebuild() {
  if (!inputs_.address) {
    // The overlay holds a single main child, so the surface has to be gone before the placeholder
    // is added; the other branch removes the placeholder before ensurePlayer() for the same
    // reason.
    dropPlayer();
    if (!placeholder_) {
      placeholder_ = options_.placeholder ? options_.placeholder() : Gtk::manage(new Gtk::Box());
      placeholder_->set_hexpand(true);
      placeholder_->set_vexpand(true);
      add(*placeholder_);
      placeholder_->show_all();
    }
  } else {
    if (placeholder_) {
      remove();
      delete placeholder_;  // managed widgets taken out of a container are the remover's
      placeholder_ = nullptr;
    }
    ensurePlayer();
    player_->update(playerInputs());
  }
  // Evaluated last because dropPlayer() may have reset quality_ above.
  spinner_->set_visible(spinnerShown());
  notice_->set_visible(errorShown());
  noticeTitle_->set_text(inputs_.title.value_or(""));
  noticeTitle_->set_visible(inputs_.title.has_value());
  queue_draw();
}

void PlayerVideoView::ensurePlayer() {
  if (player_) return;
  surface_ = Gtk::manage(new ui_kit::SuperficieDeVideo(true));
  surface_->set_hexpand(true);
  surface_->set_vexpand(true);
  add(*surface_);
  surface_->show();
  LiveEngineFactory factory = options_.engineFactory ? options_.engineFactory : LiveEngineFactory(createMpvLiveEngine);
  player_ = std::make_unique<LiveChannelPlayer>(
      std::move(factory), clock_, [this](int level) { setNetworkQuality(level); },
      [this](const std::string& text) { showError(text); });
  // Installed before startSession() so that the hook is in place when the session starts. It makes
  // the engine wait until the surface is ready to show its picture, and returns at once if there
  // is no core or the surface is gone.
  player_->setEngineReadyHook([this](LiveEngine& engine) -> core::Task<void> {
    mpv_handle* core = engine.core();
    if (!core || !surface_) co_return;
    core::Completer<void> shown;
    // Registered before the core is handed over, so readiness reached during that call is noticed;
    // the check afterwards covers a surface that is ready already.
    surface_->aoFicarPronta([shown]() mutable { shown.complete(); });
    surface_->definirControlador(core);
    if (surface_->pronta()) shown.complete();
    core::Task<void> waiting = shown.task();
    co_await waiting;
  });
  core::detach(player_->startSession(playerInputs()), "PlayerVideoView");
}

void PlayerVideoView::dropPlayer() {
  if (!player_) return;
  // Taken out first so the engine survives player_.reset() and can be retired below.
  std::unique_ptr<LiveEngine> engine = player_->takeEngine();
  // The surface lets go of the core but keeps its render context; the engine's retirement
  // releases it once the core has closed its video output, so nothing waits on the main loop.
  std::optional<std::int64_t> surface;
  if (surface_) {
    // Clears the ready callback, then collects the view's handle; both need the surface alive, so
    // they come before the delete.
    surface_->aoFicarPronta({});
    surface = surface_->entregarVista();
    if (surface_->get_parent() == this) {
      remove();
      delete surface_;
    }
    surface_ = nullptr;
  }
  player_.reset();
  quality_ = 1;
  if (engine) core::detach(retireLiveEngine(std::move(engine), surface), "PlayerVideoView");
}

bool PlayerVideoView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (inputs_.address) {
    // A black ground lies behind the picture whenever there is an address; without one the
    // placeholder is drawn on no fill of ours.
    cr->set_source_rgb(0, 0, 0);
    cr->paint();
  }
  return Gtk::Overlay::on_draw(cr);
}

}  // namespace narvo::playback
