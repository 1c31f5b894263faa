/*
 * Hosts the backend's video surface and draws subtitles over it, both placed by the same fitted
 * picture rectangle. On its first mapping the view takes the texture id its controller already
 * has, or creates a backend player from the stored preferences and publishes the new id on the
 * controller. Id changes then hide, reshow or replace the surface widget. The ready callback runs
 * once per attachment, after a placed surface is realised. Delayed callbacks and the creation
 * coroutine hold a lifetime token and stop once the view is gone.
 */
#include <algorithm>

#include "app/playback/ui/player_platform_view.hpp"

#include <glibmm/main.h>
#include <gtkmm/window.h>
#include <pango/pango.h>
#include <pangomm/layout.h>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/log/debug_print.hpp"
#include "app/core/settings/settings_provider.hpp"
#include "app/playback/adaptive_buffer_manager.hpp"
#include "app/playback/media_engine_player_platform.hpp"
#include "app/playback/media_engine_settings.hpp"
#include "app/playback/picture_fit.hpp"
#include "app/playback/player_creation_config.hpp"
#include "app/ui_kit/text_scale.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "engine/view.hpp"

namespace narvo::playback {

namespace {

constexpr const char* kExtensionRendererMode = "playerConfig.extensionRendererMode";
constexpr const char* kEnableDecoderFallback = "playerConfig.enableDecoderFallback";
constexpr const char* kSubtitleSettings = "playerConfig.subtitleSettings";

// Cuts the default language tag at its first separator: "pt-br" gives "pt", and a tag without one
// is returned whole.
std::string viewLanguage() {
  std::string tag = pango_language_to_string(pango_language_get_default());
  return tag.substr(0, tag.find_first_of("-_"));
}

}  // namespace

// The view's main child: holds the surface at the fitted rectangle. A GL area must be drawn in
// the overlay's own window, under the overlay children's windows, or GTK paints it over them.
class PictureBox : public Gtk::Container {
 public:
  explicit PictureBox(std::function<PictureRect(int, int)> place) : place_(std::move(place)) {
    set_has_window(false);
    set_hexpand(true);
    set_vexpand(true);
  }
  Gtk::Widget* child() const { return child_; }

 protected:
  void on_add(Gtk::Widget* widget) override {
    // Holds a single child; a second add is ignored until the first is removed.
    if (child_) return;
    child_ = widget;
    child_->set_parent(*this);
  }
  void on_remove(Gtk::Widget* widget) override {
    if (widget != child_) return;
    // Read before unparenting, because the pointer is cleared right after and the widget may not
    // survive losing its parent.
    const bool visible = child_->get_visible();
    child_->unparent();
    child_ = nullptr;
    if (visible) queue_resize();
  }
  void forall_vfunc(gboolean, GtkCallback callback, gpointer data) override {
    if (child_) callback(child_->gobj(), data);
  }
  // G_TYPE_NONE tells GTK that no further child is accepted.
  GType child_type_vfunc() const override { return child_ ? G_TYPE_NONE : Gtk::Widget::get_type(); }
  // The size requests are zero so that the video never sets a minimum for the window; the expand
  // flags make the box fill the space instead.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override { minimum = natural = 0; }
  void get_preferred_height_vfunc(int& minimum, int& natural) const override { minimum = natural = 0; }
  void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override { minimum = natural = 0; }
  void get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const override { minimum = natural = 0; }
  void on_size_allocate(Gtk::Allocation& allocation) override {
    set_allocation(allocation);
    if (!child_ || !child_->get_visible()) return;
    int minimum = 0, natural = 0;
    // The results are not used, but GTK expects a widget to be measured before it is allocated.
    child_->get_preferred_width(minimum, natural);
    child_->get_preferred_height(minimum, natural);
    const PictureRect r = place_(allocation.get_width(), allocation.get_height());
    // The box has no window of its own, so the child's position includes the box's origin: a
    // picture at (0, 60.4) in a box at (10, 20) starts at (10, 80). Width and height stay at least
    // 1.
    Gtk::Allocation inner(allocation.get_x() + static_cast<int>(std::lround(r.x)),
                          allocation.get_y() + static_cast<int>(std::lround(r.y)),
                          std::max(1, static_cast<int>(std::lround(r.width))),
                          std::max(1, static_cast<int>(std::lround(r.height))));
    child_->size_allocate(inner);
  }

 private:
  std::function<PictureRect(int, int)> place_;
  Gtk::Widget* child_ = nullptr;
};

PlayerPlatformView::PlayerPlatformView(std::shared_ptr<PlayerController> controller, OnReady onReady, OnError onError,
                                       Options options)
    : controller_(std::move(controller)),
      onReady_(std::move(onReady)),
      onError_(std::move(onError)),
      options_(std::move(options)) {
  set_name("player-platform-view");
  set_app_paintable(true);
  set_hexpand(true);
  set_vexpand(true);
  // Connected before GTK's default handler, so childPosition() gets to place the subtitles first.
  signal_get_child_position().connect(sigc::mem_fun(*this, &PlayerPlatformView::childPosition), false);
  picture_ = std::make_unique<PictureBox>([this](int w, int h) { return pictureRect(w, h); });
  add(*picture_);
  picture_->show();
  engine_ = std::dynamic_pointer_cast<MediaEnginePlayerPlatform>(PlayerPlatform::instance());
  if (engine_) {
    subtitles_ = std::make_unique<SubtitleOverlay>(engine_->subtitleLines, engine_->subtitleStyle);
    add_overlay(*subtitles_);
    set_overlay_pass_through(*subtitles_, true);
    subtitles_->show();
    // The engine's output may replace its surface: the controller follows, while the engine's
    // player is its own (a closing page must not take the next player's surface).
    engineListener_ = engine_->textureId.addListener([this] {
      const auto& id = engine_->textureId.value();
      if (id && controller_ && controller_->holdsBackend() && controller_->textureId.value() != id)
        controller_->textureId.setValue(id);
    });
  }
  listenToController();
}

PlayerPlatformView::~PlayerPlatformView() {
  // Revoked first, so that pending callbacks and a suspended coroutine find the token dead instead
  // of using a destroyed view.
  vida_.revoke();
  stopListening();
  if (engine_) engine_->textureId.removeListener(engineListener_);
  dropSurface();
}

void PlayerPlatformView::listenToController() {
  if (!controller_) return;
  textureListener_ = controller_->textureId.addListener([this] { onTextureIdChanged(); });
  fitListener_ = controller_->fit.addListener([this] { relayout(); });
  infoListener_ = controller_->mediaInfo.addListener([this] { relayout(); });
}

void PlayerPlatformView::stopListening() {
  if (!controller_) return;
  controller_->textureId.removeListener(textureListener_);
  controller_->fit.removeListener(fitListener_);
  controller_->mediaInfo.removeListener(infoListener_);
}

void PlayerPlatformView::setController(std::shared_ptr<PlayerController> controller) {
  if (controller == controller_) return;
  core::debugPrint(
      "[PlayerPlatformView] Controlador trocado: religando o textureId e criando o player nativo de novo.");
  // The listener ids belong to the old controller's notifiers, so they are removed before the
  // pointer changes.
  stopListening();
  controller_ = std::move(controller);
  listenToController();
  useTextureId(std::nullopt);
  // A view that was never mapped waits for on_map() to attach the new controller.
  if (attached_) attach();
}

void PlayerPlatformView::on_map() {
  Gtk::Overlay::on_map();
  // GTK maps the widget again after each hide and show; only the first mapping attaches.
  if (attached_) return;
  attached_ = true;
  attach();
}

void PlayerPlatformView::attach() {
  // Allows one more ready callback, for example after the controller is exchanged.
  readySent_ = false;
  if (!controller_) return;
  if (const auto& id = controller_->textureId.value()) {
    useTextureId(*id);
    // Reports at once if there is no surface or it is already realised; otherwise the surface's
    // realize handler calls ready() later.
    ready();
    return;
  }
  // After the frame being drawn now. (An idle would wait behind the redraws, and a spinner on
  // slow frames kept those coming until the player that would end it was never created.)
  ui_kit::afterFrame(*this, [this, vivo = vida_.token()] {
    if (vivo) core::detach(createBackendPlayer(vivo), "PlayerPlatformView");
  });
}

// Reads the preferences, creates the player and hands its id to the controller. The view can be
// destroyed during each co_await, so the token is checked after each one before a member is
// touched.
core::Task<void> PlayerPlatformView::createBackendPlayer(core::LifetimeToken vivo) {
  if (!vivo) co_return;
  const std::string language = viewLanguage();
  core::Task<core::AppPreferences*> open =
      options_.openPreferences ? options_.openPreferences() : core::AppPreferences::instance();
  core::AppPreferences* prefs = co_await open;
  if (!vivo) co_return;
  std::shared_ptr<PlayerPlatform> backend = PlayerPlatform::instance();
  if (!backend) co_return;

  PlayerCreationConfig config;
  config.type = core::playerTypeFromName(prefs ? prefs->getString(core::settings_keys::kPlayerType) : std::nullopt);
  config.language = language;
  if (prefs) {
    // These fallbacks cover a missing key; when there are no preferences at all, the config keeps
    // its own defaults.
    config.extensionRendererMode = prefs->getInt(kExtensionRendererMode).value_or(1);
    config.enableDecoderFallback = prefs->getBool(kEnableDecoderFallback).value_or(false);
  }
  config.subtitleStyle = readSubtitleStyle(prefs ? prefs->getString(kSubtitleSettings) : std::nullopt);
  config.bufferConfig = currentBufferConfig();

  // Keeps the controller alive during creation and records which one asked, so that an exchange in
  // the meantime can be noticed.
  const std::shared_ptr<PlayerController> owner = controller_;
  std::optional<std::int64_t> id;
  try {
    core::Task<std::optional<std::int64_t>> creating = backend->create(config.toMap());
    id = co_await creating;
  } catch (const core::PlatformException& e) {
    if (!vivo) co_return;
    core::debugPrint("[PlayerPlatformView] Erro ao inicializar player nativo: " + e.message());
    if (onError_) onError_(e);
    co_return;
  }
  if (!vivo) co_return;
  if (!id) {
    core::debugPrint("[PlayerPlatformView] Falha ao inicializar player nativo: textureId nulo.");
    co_return;
  }
  if (owner != controller_) co_return;  // exchanged meanwhile; that controller attaches itself
  // This notifies onTextureIdChanged(), which queues an idle. For an id of 0 or more the next line
  // applies it directly, and the idle then finds nothing to do; a negative id is left to the idle.
  controller_->textureId.setValue(*id);
  if (*id >= 0) useTextureId(*id);
  ready();
}

void PlayerPlatformView::onTextureIdChanged() {
  if (!attached_ || !controller_ || controller_->textureId.value() == textureId_) return;
  // The surface is changed outside the notification. The comparison is repeated inside because the
  // id may have changed again, or been applied, before the idle runs.
  Glib::signal_idle().connect_once(
      [this, vivo = vida_.token()] {
        if (!vivo || !controller_ || controller_->textureId.value() == textureId_) return;
        useTextureId(controller_->textureId.value());
      },
      Glib::PRIORITY_HIGH_IDLE);
}

// Moves the view to another id. Null hides a present surface but keeps it; a non-negative id whose
// widget is that same surface shows it again; other changes drop the old surface and place a new
// one. So 5, null, 5 can reuse one widget without realising it again.
void PlayerPlatformView::useTextureId(std::optional<std::int64_t> id) {
  // The same id is processed again when no surface was found for it earlier.
  if (id == textureId_ && (surface_ || !id)) return;
  if (!id && surface_) {
    // The player is going and its core may still be closing its video output. The surface is
    // hidden, not taken out: the backend keeps it for its next player, or the video output
    // takes it out once the core is done.
    gtk_widget_hide(surface_);
    textureId_ = id;
    queue_draw();
    return;
  }
  if (id && surface_ && *id >= 0) {
    // The backend kept the surface for its next player: shown again where it is, still realised.
    engine::View* view = engine::implicitView();
    // The parent is checked too, since the backend may have taken the hidden surface out of the
    // picture box.
    if (view && view->platformWidget(*id) == surface_ && gtk_widget_get_parent(surface_) == GTK_WIDGET(picture_->gobj())) {
      textureId_ = id;
      gtk_widget_show(surface_);
      queue_draw();
      return;
    }
  }
  dropSurface();
  textureId_ = id;
  // A negative id is remembered but gets no surface, and on_draw() paints no black for it.
  if (textureId_ && *textureId_ >= 0) placeSurface();
  queue_draw();
}

void PlayerPlatformView::placeSurface() {
  engine::View* view = engine::implicitView();
  GtkWidget* widget = view ? view->platformWidget(*textureId_) : nullptr;
  if (!widget) return;  // a backend without surfaces: nothing to place
  // The view's own reference, released in dropSurface(). It must be taken before the removal
  // below, which could otherwise drop the last one.
  surface_ = GTK_WIDGET(g_object_ref(widget));
  if (GtkWidget* parent = gtk_widget_get_parent(surface_)) gtk_container_remove(GTK_CONTAINER(parent), surface_);
  gtk_widget_set_size_request(surface_, -1, -1);
  gtk_container_add(GTK_CONTAINER(picture_->gobj()), surface_);
  // Connected to run after the widget's own realize handling, when the flag that ready() tests is
  // set.
  surfaceRealize_ = g_signal_connect_after(surface_, "realize", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                                             static_cast<PlayerPlatformView*>(self)->ready();
                                           }),
                                           this);
  gtk_widget_show(surface_);
}

void PlayerPlatformView::dropSurface() {
  if (!surface_) return;
  // The handler holds a raw pointer to the view, so it goes before the surface can outlive the
  // view.
  if (surfaceRealize_) g_signal_handler_disconnect(surface_, surfaceRealize_);
  surfaceRealize_ = 0;
  // The surface may already have been moved elsewhere; only a child of this picture box is
  // removed.
  if (picture_ && gtk_widget_get_parent(surface_) == GTK_WIDGET(picture_->gobj()))
    gtk_container_remove(GTK_CONTAINER(picture_->gobj()), surface_);
  g_object_unref(surface_);
  surface_ = nullptr;
}

// Called after attaching, after creation and when the surface is realised; the first call that
// finds the conditions met sends the callback, and later ones do nothing.
void PlayerPlatformView::ready() {
  if (readySent_) return;
  // A surface draws once realised; the core may open its video output only then.
  if (surface_ && !gtk_widget_get_realized(surface_)) return;
  readySent_ = true;
  if (onReady_) onReady_();
}

PictureRect PlayerPlatformView::pictureRect(int width, int height) const {
  return fitPicture(controller_ ? controller_->fit.value() : AspectRatioType::auto_,
                    controller_ ? controller_->mediaInfo.value() : std::nullopt, width, height);
}

void PlayerPlatformView::relayout() {
  // The overlay must place the subtitles again and the picture box must place the surface again,
  // so both are queued.
  queue_resize();
  if (picture_) picture_->queue_resize();
}

bool PlayerPlatformView::childPosition(Gtk::Widget* widget, Gdk::Rectangle& rect) {
  // False leaves any other overlay child to GTK's default placement.
  if (!widget || !subtitles_ || widget != subtitles_.get()) return false;
  const Gtk::Allocation area = get_allocation();
  const PictureRect r = pictureRect(area.get_width(), area.get_height());
  int minimum = 0, natural = 0;
  widget->get_preferred_width(minimum, natural);
  widget->get_preferred_height(minimum, natural);
  rect.set_x(static_cast<int>(std::lround(r.x)));
  rect.set_y(static_cast<int>(std::lround(r.y)));
  rect.set_width(std::max(1, static_cast<int>(std::lround(r.width))));
  rect.set_height(std::max(1, static_cast<int>(std::lround(r.height))));
  return true;
}

bool PlayerPlatformView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // The black shows around a fitted picture that does not fill the view; without a usable id the
  // view paints no background.
  if (textureId_ && *textureId_ >= 0) {
    cr->set_source_rgb(0, 0, 0);
    cr->paint();
  }
  return Gtk::Overlay::on_draw(cr);
}

namespace {

// Splits a 0xAARRGGBB value into Cairo's 0 to 1 channels: 0x80FF0000 is red at an alpha of
// 128/255, about 0.5.
void setArgb(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb) {
  cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                      ((argb >> 24) & 0xFF) / 255.0);
}

}  // namespace

// Both notifiers are borrowed and must outlive the overlay. A change only queues a redraw; the
// text and style are read again when drawing.
SubtitleOverlay::SubtitleOverlay(Lines& lines, Style& style) : lines_(lines), style_(style) {
  set_name("subtitle-overlay");
  set_hexpand(true);
  set_vexpand(true);
  set_can_focus(false);
  linesListener_ = lines_.addListener([this] { queue_draw(); });
  styleListener_ = style_.addListener([this] { queue_draw(); });
}

SubtitleOverlay::~SubtitleOverlay() {
  lines_.removeListener(linesListener_);
  style_.removeListener(styleListener_);
}

void SubtitleOverlay::on_realize() {
  Gtk::DrawingArea::on_realize();
  // Clicks and motion reach the controls and the picture below.
  if (auto window = get_window()) window->set_pass_through(true);
}

std::string SubtitleOverlay::shownText() const { return subtitleText(lines_.value()); }

bool SubtitleOverlay::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const std::string text = shownText();
  if (text.empty()) return true;
  const SubtitleLook look = subtitleLookFor(style_.value());
  const int width = get_allocated_width(), height = get_allocated_height();
  double shorter = std::min(width, height);
  // Text size and bottom margin follow the window's shorter side when there is a toplevel, so
  // another picture fit does not resize the subtitles.
  if (auto* top = get_toplevel(); top && top->get_is_toplevel())
    shorter = std::min(top->get_allocated_width(), top->get_allocated_height());

  const double size = subtitleFontSize(shorter, MediaEngineSettings::subtitleMaxFontSize);
  auto layout = create_pango_layout(text);
  Pango::FontDescription font("Roboto");
  font.set_weight(static_cast<Pango::Weight>(500));
  font.set_absolute_size(ui_kit::tamanhoDeTexto(size, 1.0) * PANGO_SCALE);
  layout->set_font_description(font);
  layout->set_alignment(Pango::ALIGN_CENTER);
  const double lineHeight = size * 1.25;
  // Adds half of the extra line height between lines, in Pango units: a size of 40 gives a line
  // height of 50 and a spacing of 5 pixels.
  layout->set_spacing(static_cast<int>(std::max(0.0, lineHeight - size) * PANGO_SCALE * 0.5));
  const double marginX = 24, marginBottom = shorter * 0.06, padX = 8, padY = 4;
  // A view 800 wide leaves 800 - 48 - 16 = 736 pixels for the text. The minimum of 1 matters
  // because Pango takes a width of -1 as no wrapping.
  layout->set_width(static_cast<int>(std::max(1.0, width - 2 * marginX - 2 * padX) * PANGO_SCALE));
  layout->set_wrap(Pango::WRAP_WORD_CHAR);
  int inkW = 0, inkH = 0;
  layout->get_pixel_size(inkW, inkH);
  Pango::Rectangle logical = layout->get_pixel_logical_extents();
  const double textW = logical.get_width() > 0 ? logical.get_width() : inkW;
  const double boxW = textW + 2 * padX, boxH = inkH + 2 * padY;
  const double boxX = (width - boxW) / 2, boxY = height - marginBottom - boxH;

  ui_kit::caminhoArredondado(cr, boxX, boxY, boxW, boxH, 4);
  setArgb(cr, look.box);
  cr->fill();

  // Centred text starts at an offset inside the layout's width, so that offset is taken away. In a
  // view 800 wide, text of 200 has an offset of 268 and a box at 292, which puts the layout at 292
  // + 8 - 268 = 32.
  const double layoutX = boxX + padX - logical.get_x();
  const double layoutY = boxY + padY;
  if ((look.outline >> 24) != 0) {
    // Two soft shadows, (1, 1) and (-1, -1).
    for (double d : {1.0, -1.0}) {
      setArgb(cr, look.outline);
      // Nine copies, each shifted by up to a pixel, spread one shadow; with both shadows the text
      // is drawn 18 times before the final pass on top.
      for (double bx : {-1.0, 0.0, 1.0})
        for (double by : {-1.0, 0.0, 1.0}) {
          cr->move_to(layoutX + d + bx, layoutY + d + by);
          layout->show_in_cairo_context(cr);
        }
    }
  }
  setArgb(cr, look.text);
  cr->move_to(layoutX, layoutY);
  layout->show_in_cairo_context(cr);
  return true;
}

}  // namespace narvo::playback
