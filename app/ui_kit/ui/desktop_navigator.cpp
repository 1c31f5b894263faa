#include "app/ui_kit/ui/desktop_navigator.hpp"

#include <sigc++/adaptors/track_obj.h>

#include <glibmm/main.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>

#include "app/core/async/completer.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/rolagem_suave.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/ui_kit/ui/leaving_page.hpp"

namespace narvo::ui_kit {

namespace {
DesktopNavigator*& currentRoot() {
  static DesktopNavigator* r = nullptr;
  return r;
}
}  // namespace

// A modal route: the barrier over everything below, the route's content, its fade, and the
// focus kept inside it.
class ModalRoute : public Gtk::EventBox {
 public:
  ModalRoute(DesktopNavigator& nav, std::unique_ptr<Gtk::Widget> content, ModalRouteOptions options,
            std::function<void(std::any)> onClosed)
      : nav_(nav), content_(std::move(content)), options_(options), onClosed_(std::move(onClosed)) {
    set_visible_window(false);
    set_above_child(false);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK | Gdk::SCROLL_MASK);
    get_accessible()->set_name(options_.barrierLabel);
    add(*content_);
    set_opacity(0);
    show_all();
  }
  ~ModalRoute() override {
    if (previousFocus_)
      g_object_remove_weak_pointer(G_OBJECT(previousFocus_), reinterpret_cast<gpointer*>(&previousFocus_));
    ticker_.stop();
    if (gobj()) remove();
  }

  bool refusesBack() const { return options_.refusesBack; }

  // `previous`: what held focus before the route opened; it gets focus back when it closes.
  void enter(Gtk::Widget* previous) {
    if (previous) {
      previousFocus_ = previous->gobj();
      g_object_add_weak_pointer(G_OBJECT(previousFocus_), reinterpret_cast<gpointer*>(&previousFocus_));
    }
    animate(true, [] {});
    // Keys reach the route once something inside it holds focus: ahead of the redraws, which
    // under a playing video would otherwise hold this off long enough to lose the first keys.
    Glib::signal_idle().connect_once(sigc::track_obj([this] { focusInside(); }, *this), Glib::PRIORITY_HIGH_IDLE);
  }
  void focusInside() {
    auto* top = dynamic_cast<Gtk::Window*>(nav_.get_toplevel());
    auto* f = top ? top->get_focus() : nullptr;
    if (f && (f == this || f->is_ancestor(*this))) return;
    if (child_focus(Gtk::DIR_TAB_FORWARD)) return;
    // Nothing focusable inside: the route itself holds focus so keys still reach it. (A
    // focusable container would never pass focus on to its children, hence only now.)
    set_can_focus(true);
    grab_focus();
  }

  void close(std::any value) {
    if (closing_) return;
    closing_ = true;
    // The route leaves the layer before its value is delivered: an action that opens a new
    // dialog opens it over the screen, not over this route.
    set_sensitive(false);
    animate(false, [this, value = std::move(value)]() mutable {
      auto cb = std::move(onClosed_);
      GtkWidget* previous = previousFocus_;
      if (previous) g_object_ref(previous);
      nav_.removeModalNow(this);  // destroys this
      if (previous) {
        // A text field gets its caret back, not its text selected: typing goes on after a menu.
        if (gtk_widget_get_mapped(previous) && GTK_IS_ENTRY(previous))
          gtk_entry_grab_focus_without_selecting(GTK_ENTRY(previous));
        else if (gtk_widget_get_mapped(previous))
          gtk_widget_grab_focus(previous);
        g_object_unref(previous);
      }
      if (cb) cb(std::move(value));
    });
  }
  bool closing() const { return closing_; }
  // The navigator goes away with this route open, or still fading out: its caller learns it
  // closed without a value.
  void abandon() {
    closing_ = true;
    ticker_.stop();
    if (auto cb = std::move(onClosed_)) cb(std::any{});
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const auto& c = options_.barrierColor;
    definirCor(cr, c, c.alfa);
    cr->paint();
    return Gtk::EventBox::on_draw(cr);
  }
  bool on_button_press_event(GdkEventButton* ev) override {
    // Presses the content lets through (a row's tap target records them and lets them rise)
    // reach the route as well, so only a press outside the visible surface dismisses it.
    if (ev->type == GDK_BUTTON_PRESS && options_.barrierDismissible && !insideSurface(*ev)) close({});
    return true;  // nothing below a modal route receives the pointer
  }
  bool on_button_release_event(GdkEventButton*) override { return true; }
  bool on_scroll_event(GdkEventScroll*) override { return true; }
  bool on_key_press_event(GdkEventKey* ev) override {
    if (Gtk::EventBox::on_key_press_event(ev)) return true;
    // Holding focus itself (nothing focusable inside), the route hands keys to its content,
    // so a dialog's Escape still works.
    if (has_focus() && content_->event(reinterpret_cast<GdkEvent*>(ev))) return true;
    if (ev->keyval == GDK_KEY_Tab || ev->keyval == GDK_KEY_ISO_Left_Tab) {
      bool backwards = ev->keyval == GDK_KEY_ISO_Left_Tab || (ev->state & GDK_SHIFT_MASK);
      // Focus goes round inside the route: past the last stop, the walk starts again from the
      // first (the containers forget which child held the focus, as the window does on wrapping).
      const auto sentido = backwards ? Gtk::DIR_TAB_BACKWARD : Gtk::DIR_TAB_FORWARD;
      if (!content_->child_focus(sentido)) {
        auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
        for (Gtk::Widget* w = top ? top->get_focus() : nullptr; w && w != this; w = w->get_parent())
          if (auto* pai = w->get_parent(); pai && pai != this) gtk_container_set_focus_child(GTK_CONTAINER(pai->gobj()), nullptr);
        content_->child_focus(sentido);
      }
      return true;
    }
    return false;
  }

 private:
  // The event's x and y are those of the window it landed in, which may be a row's or a
  // scrolled list's rather than the route's: the pointer's root position is what tells.
  bool insideSurface(const GdkEventButton& ev) {
    auto a = surfaceBox();
    auto* top = get_toplevel();
    if (!a || !top || !top->get_window()) return false;
    int ox = 0, oy = 0, x = 0, y = 0;
    top->get_window()->get_origin(ox, oy);
    const int xInTop = int(std::floor(ev.x_root)) - ox, yInTop = int(std::floor(ev.y_root)) - oy;
    if (!top->translate_coordinates(*content_, xInTop, yInTop, x, y)) return false;
    return x >= a->get_x() && y >= a->get_y() && x < a->get_x() + a->get_width() && y < a->get_y() + a->get_height();
  }

  // The box of the visible surface inside the content, in the content's coordinates.
  std::optional<Gtk::Allocation> surfaceBox() const {
    auto* target = content_->get_data("nv-superficie") ? static_cast<Gtk::Widget*>(content_->get_data("nv-superficie"))
                                                       : content_.get();
    int x = 0, y = 0;
    if (!target->translate_coordinates(*content_, 0, 0, x, y)) return std::nullopt;
    return Gtk::Allocation(x, y, target->get_allocated_width(), target->get_allocated_height());
  }

  void animate(bool entering, std::function<void()> done) {
    ticker_.stop();
    double from = get_opacity();
    done_ = std::move(done);
    if (!get_mapped() || options_.durationMs <= 0) {
      set_opacity(entering ? 1 : 0);
      finishLater();
      return;
    }
    ticker_.start([this, from, entering](gint64 elapsed) {
      double t = std::min(1.0, elapsed / (options_.durationMs * 1000.0));
      double v = entering ? curvaDoDialogo.transformar(t) : 1 - curvaDoDialogoAoSair.transformar(t);
      set_opacity(entering ? std::max(from, v) : std::min(from, v));
      if (t < 1) return true;
      finishLater();
      return false;
    });
  }
  // The end of a fade runs outside the frame step that saw it (it may destroy this route). A
  // 0 ms timeout, not an idle: under a playing video idles wait behind its redraws for as long as
  // it plays, and the route would stay over the screen, unseen, taking every key and click.
  // A route the navigator dropped meanwhile drops the call (a token, not tracking: the call
  // destroys the route it would be tracked on).
  void finishLater() {
    Glib::signal_timeout().connect_once(
        [alive = lifetime_.token(), f = std::move(done_)] {
          if (alive) f();
        },
        0);
  }

  DesktopNavigator& nav_;
  std::unique_ptr<Gtk::Widget> content_;
  ModalRouteOptions options_;
  std::function<void(std::any)> onClosed_;
  std::function<void()> done_;
  GtkWidget* previousFocus_ = nullptr;  // weak
  FrameTicker ticker_{*this};
  bool closing_ = false;
  core::LifetimeGuard lifetime_;
};

DesktopNavigator::DesktopNavigator(bool asRoot) : isRoot_(asRoot) {
  get_style_context()->add_class("nv-tela");
  stack_.set_transition_duration(220);
  stack_.set_hexpand(true);
  stack_.set_vexpand(true);
  add(stack_);
  messenger_ = std::make_unique<DesktopMessenger>();
  add_overlay(*messenger_);
  set_overlay_pass_through(*messenger_, true);
  if (isRoot_) {
    currentRoot() = this;
    chaveDoMensageiroGlobal().current = messenger_.get();
  }
  signal_hierarchy_changed().connect(sigc::mem_fun(*this, &DesktopNavigator::onToplevelChanged));
  stack_.show();
}

DesktopNavigator::~DesktopNavigator() {
  toplevelConnection_.disconnect();
  if (currentRoot() == this) currentRoot() = nullptr;
  if (chaveDoMensageiroGlobal().current == messenger_.get()) chaveDoMensageiroGlobal().current = nullptr;
  auto modals = std::move(modals_);
  for (auto& m : modals) {
    m->abandon();
    if (gobj() && m->gobj()) Gtk::Container::remove(*m);
  }
  modals.clear();
  if (gobj()) Gtk::Container::remove(*messenger_);
  if (leaving_ && gobj()) Gtk::Container::remove(*leaving_);
  leaving_.reset();
  auto pages = std::move(pages_);
  for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
    if (it->done) it->done->complete(std::any{});
    notifyObservers(&RouteObserver::routeRemoved, it->options.arguments);
  }
  if (stack_.gobj())
    for (auto& p : pages) stack_.remove(*p.widget);
}

void DesktopNavigator::notifyObservers(void (RouteObserver::*event)(const std::any&), const std::any& arguments) {
  auto snapshot = observers_;  // an observer may remove itself
  for (auto* o : snapshot) (o->*event)(arguments);
}

void DesktopNavigator::addObserver(RouteObserver* observer) { observers_.push_back(observer); }

void DesktopNavigator::removeObserver(RouteObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

bool DesktopNavigator::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // Overlays draw no background of their own; the screens sit on the theme's.
  get_style_context()->render_background(cr, 0, 0, get_allocated_width(), get_allocated_height());
  return Gtk::Overlay::on_draw(cr);
}

DesktopNavigator* DesktopNavigator::root() { return currentRoot(); }

DesktopNavigator* DesktopNavigator::of(Gtk::Widget* context) {
  for (auto* w = context; w; w = w->get_parent())
    if (auto* n = dynamic_cast<DesktopNavigator*>(w)) return n;
  return root();
}

void DesktopNavigator::applyTransition(PageTransition transition, int durationMs, bool leaving) {
  stack_.set_transition_duration(std::max(0, durationMs));
  Gtk::StackTransitionType type = Gtk::STACK_TRANSITION_TYPE_NONE;
  switch (transition) {
    case PageTransition::slide:
      type = leaving ? Gtk::STACK_TRANSITION_TYPE_SLIDE_RIGHT : Gtk::STACK_TRANSITION_TYPE_SLIDE_LEFT;
      break;
    case PageTransition::fade: type = Gtk::STACK_TRANSITION_TYPE_CROSSFADE; break;
    case PageTransition::slideDown:
      type = leaving ? Gtk::STACK_TRANSITION_TYPE_UNDER_DOWN : Gtk::STACK_TRANSITION_TYPE_OVER_UP;
      break;
    case PageTransition::none:
    case PageTransition::fadeAndSlideDown: break;  // drawn by the leaving layer
  }
  stack_.set_transition_type(type);
}

void DesktopNavigator::push(const std::string& name, std::unique_ptr<Gtk::Widget> page,
                            PageTransition transition) {
  PageOptions options;
  options.transition = transition;
  auto* p = page.get();
  applyTransition(transition, options.enterDurationMs, false);
  stack_.add(*p, name + "#" + std::to_string(nextPage_++));
  p->show();
  pages_.push_back(Page{name, std::move(page), std::move(options), std::nullopt});
  stack_.set_visible_child(*p);
  notifyObservers(&RouteObserver::routePushed, pages_.back().options.arguments);
}

core::Task<std::any> DesktopNavigator::openPage(const std::string& name, std::unique_ptr<Gtk::Widget> page,
                                                           PageOptions options) {
  core::Completer<std::any> done;
  auto task = done.task();
  auto* p = page.get();
  applyTransition(options.transition, options.enterDurationMs, false);
  stack_.add(*p, name + "#" + std::to_string(nextPage_++));
  p->show();
  pages_.push_back(Page{name, std::move(page), std::move(options), std::move(done)});
  stack_.set_visible_child(*p);
  notifyObservers(&RouteObserver::routePushed, pages_.back().options.arguments);
  return task;
}

bool DesktopNavigator::closePage(Gtk::Widget* page, std::any value) {
  if (pages_.size() < 2 || pages_.back().widget.get() != page) return false;
  auto& top = pages_.back();
  const bool drawn = top.options.exitTransition == PageTransition::fadeAndSlideDown && startLeaving(*page, top.options);
  applyTransition(drawn ? PageTransition::none : top.options.exitTransition, top.options.exitDurationMs, true);
  stack_.set_visible_child(*pages_[pages_.size() - 2].widget);
  auto done = std::move(top.done);
  auto arguments = top.options.arguments;
  removePageLater(page);
  // The route is gone before its value is delivered and the observers are told.
  if (done) done->complete(std::move(value));
  notifyObservers(&RouteObserver::routePopped, arguments);
  return true;
}

bool DesktopNavigator::pop() {
  if (pages_.size() < 2) return false;
  return closePage(pages_.back().widget.get());
}

void DesktopNavigator::popToFirst() {
  while (pop()) {
  }
}

bool DesktopNavigator::back() {
  if (!modals_.empty()) {
    // A route that refuses stays; the request still counts as handled, so nothing under it goes back.
    if (!modals_.back()->refusesBack()) closeModal(*modals_.back());
    return true;
  }
  return pop();
}

void DesktopNavigator::removePageLater(Gtk::Widget* page) {
  // The route is gone at once for currentRoute(); the widget stays until the transition ends.
  for (auto it = pages_.begin(); it != pages_.end(); ++it) {
    if (it->widget.get() != page) continue;
    auto owner = std::make_shared<std::unique_ptr<Gtk::Widget>>(std::move(it->widget));
    pages_.erase(it);
    shortcuts_.erase(std::remove_if(shortcuts_.begin(), shortcuts_.end(), [page](const Shortcut& a) { return a.page == page; }),
                     shortcuts_.end());
    // Tracked: a navigator destroyed meanwhile drops the call (the page dies with `owner`).
    Glib::signal_timeout().connect_once(sigc::track_obj(
                                            [this, owner] {
                                              stack_.remove(**owner);
                                              owner->reset();
                                            },
                                            *this),
                                        stack_.get_transition_duration() + 20);
    return;
  }
}

bool DesktopNavigator::startLeaving(Gtk::Widget& page, const PageOptions& options) {
  endLeaving();  // a page popped while another still leaves: that one is gone at once
  auto picture = LeavingPage::snapshot(page, *this);
  int x = 0, y = 0;
  if (!picture || !page.translate_coordinates(*this, 0, 0, x, y)) return false;
  leaving_ = std::make_unique<LeavingPage>(picture, x, y, page.get_allocated_height(), options.exitCurve,
                                           options.exitSlide, options.exitDurationMs);
  add_overlay(*leaving_);
  set_overlay_pass_through(*leaving_, true);
  reorder_overlay(*leaving_, 0);  // under the dialogs, the menus and the toast
  leaving_->show();
  leaving_->start([this] { endLeaving(); });
  return true;
}

void DesktopNavigator::endLeaving() {
  if (!leaving_) return;
  auto layer = std::move(leaving_);
  Gtk::Container::remove(*layer);
}

std::string DesktopNavigator::currentRoute() const { return pages_.empty() ? "" : pages_.back().name; }
Gtk::Widget* DesktopNavigator::currentPage() const { return pages_.empty() ? nullptr : pages_.back().widget.get(); }

ModalRoute& DesktopNavigator::openModal(std::unique_ptr<Gtk::Widget> content, ModalRouteOptions options,
                                        std::function<void(std::any)> onClosed) {
  Gtk::Widget* previous = nullptr;
  if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) previous = top->get_focus();
  auto route = std::make_unique<ModalRoute>(*this, std::move(content), options, std::move(onClosed));
  auto& r = *route;
  add_overlay(r);
  reorder_overlay(*messenger_, -1);  // the toast stays above every route
  modals_.push_back(std::move(route));
  r.enter(previous);
  return r;
}

void DesktopNavigator::closeModal(ModalRoute& route, std::any value) { route.close(std::move(value)); }

void DesktopNavigator::removeModalNow(ModalRoute* route) {
  auto it = std::find_if(modals_.begin(), modals_.end(), [route](auto& m) { return m.get() == route; });
  if (it == modals_.end()) return;
  auto owner = std::move(*it);
  modals_.erase(it);
  Gtk::Container::remove(*owner);
}

DesktopNavigator::ShortcutId DesktopNavigator::addShortcut(guint key, GdkModifierType mods,
                                                           std::function<bool()> action, Gtk::Widget* page) {
  shortcuts_.push_back(Shortcut{nextShortcut_, gdk_keyval_to_lower(key), mods, std::move(action), page});
  return nextShortcut_++;
}

void DesktopNavigator::removeShortcut(ShortcutId id) {
  shortcuts_.erase(std::remove_if(shortcuts_.begin(), shortcuts_.end(), [id](const Shortcut& a) { return a.id == id; }),
                   shortcuts_.end());
}

void DesktopNavigator::onToplevelChanged(Gtk::Widget*) {
  toplevelConnection_.disconnect();
  if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) {
    // After the window's own handling: the focused widget and its ancestors had their turn.
    toplevelConnection_ = top->signal_key_press_event().connect(sigc::mem_fun(*this, &DesktopNavigator::onWindowKey), true);
  }
}

bool DesktopNavigator::onWindowKey(GdkEventKey* ev) {
  if (!modals_.empty()) return false;
  auto mods = GdkModifierType(ev->state & gtk_accelerator_get_default_mod_mask());
  guint key = gdk_keyval_to_lower(ev->keyval);
  auto* top = currentPage();
  auto snapshot = shortcuts_;  // an action may add or remove shortcuts
  for (auto& a : snapshot) {
    if (a.key != key || a.mods != mods) continue;
    if (a.page && a.page != top) continue;
    if (a.action()) return true;
  }
  // Back: Alt+Left pops the top page.
  if (key == GDK_KEY_Left && mods == GDK_MOD1_MASK) return back();
  return false;
}

double DesktopNavigator::logicalWidth() const { return core::logicalWidthFor(get_allocated_width()); }
double DesktopNavigator::logicalHeight() const { return get_allocated_height() / core::currentUiScale(); }

}  // namespace narvo::ui_kit
