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

namespace narvo::ui_kit {

namespace {
DesktopNavigator*& raizAtual() {
  static DesktopNavigator* r = nullptr;
  return r;
}
}  // namespace

// A modal route: the barrier over everything below, the route's content, its fade, and the
// focus kept inside it.
class ModalRoute : public Gtk::EventBox {
 public:
  ModalRoute(DesktopNavigator& nav, std::unique_ptr<Gtk::Widget> conteudo, ModalRouteOptions opcoes,
            std::function<void(std::any)> aoFechar)
      : nav_(nav), content_(std::move(conteudo)), options_(opcoes), onClosed_(std::move(aoFechar)) {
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

  // `anterior`: what held focus before the route opened; it gets focus back when it closes.
  void enter(Gtk::Widget* anterior) {
    if (anterior) {
      previousFocus_ = anterior->gobj();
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

  void close(std::any valor) {
    if (closing_) return;
    closing_ = true;
    // The route leaves the layer before its value is delivered: an action that opens a new
    // dialog opens it over the screen, not over this route.
    set_sensitive(false);
    animate(false, [this, valor = std::move(valor)]() mutable {
      auto cb = std::move(onClosed_);
      GtkWidget* anterior = previousFocus_;
      if (anterior) g_object_ref(anterior);
      nav_.removeModalNow(this);  // destroys this
      if (anterior) {
        // A text field gets its caret back, not its text selected: typing goes on after a menu.
        if (gtk_widget_get_mapped(anterior) && GTK_IS_ENTRY(anterior))
          gtk_entry_grab_focus_without_selecting(GTK_ENTRY(anterior));
        else if (gtk_widget_get_mapped(anterior))
          gtk_widget_grab_focus(anterior);
        g_object_unref(anterior);
      }
      if (cb) cb(std::move(valor));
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
      bool atras = ev->keyval == GDK_KEY_ISO_Left_Tab || (ev->state & GDK_SHIFT_MASK);
      // Focus goes round inside the route.
      if (!content_->child_focus(atras ? Gtk::DIR_TAB_BACKWARD : Gtk::DIR_TAB_FORWARD))
        content_->child_focus(atras ? Gtk::DIR_TAB_BACKWARD : Gtk::DIR_TAB_FORWARD);
      return true;
    }
    return false;
  }

 private:
  // The event's x and y are those of the window it landed in, which may be a row's or a
  // scrolled list's rather than the route's: the pointer's root position is what tells.
  bool insideSurface(const GdkEventButton& ev) {
    auto a = surfaceBox();
    auto* topo = get_toplevel();
    if (!a || !topo || !topo->get_window()) return false;
    int ox = 0, oy = 0, x = 0, y = 0;
    topo->get_window()->get_origin(ox, oy);
    const int xNoTopo = int(std::floor(ev.x_root)) - ox, yNoTopo = int(std::floor(ev.y_root)) - oy;
    if (!topo->translate_coordinates(*content_, xNoTopo, yNoTopo, x, y)) return false;
    return x >= a->get_x() && y >= a->get_y() && x < a->get_x() + a->get_width() && y < a->get_y() + a->get_height();
  }

  // The box of the visible surface inside the content, in the content's coordinates.
  std::optional<Gtk::Allocation> surfaceBox() const {
    auto* alvo = content_->get_data("nv-superficie") ? static_cast<Gtk::Widget*>(content_->get_data("nv-superficie"))
                                                      : content_.get();
    int x = 0, y = 0;
    if (!alvo->translate_coordinates(*content_, 0, 0, x, y)) return std::nullopt;
    return Gtk::Allocation(x, y, alvo->get_allocated_width(), alvo->get_allocated_height());
  }

  void animate(bool entrando, std::function<void()> fim) {
    ticker_.stop();
    double de = get_opacity();
    done_ = std::move(fim);
    if (!get_mapped() || options_.durationMs <= 0) {
      set_opacity(entrando ? 1 : 0);
      finishLater();
      return;
    }
    ticker_.start([this, de, entrando](gint64 decorrido) {
      double t = std::min(1.0, decorrido / (options_.durationMs * 1000.0));
      double v = entrando ? curvaDoDialogo.transformar(t) : 1 - curvaDoDialogoAoSair.transformar(t);
      set_opacity(entrando ? std::max(de, v) : std::min(de, v));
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
        [vivo = lifetime_.token(), f = std::move(done_)] {
          if (vivo) f();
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

DesktopNavigator::DesktopNavigator(bool comoRaiz) : isRoot_(comoRaiz) {
  get_style_context()->add_class("nv-tela");
  stack_.set_transition_duration(220);
  stack_.set_hexpand(true);
  stack_.set_vexpand(true);
  add(stack_);
  messenger_ = std::make_unique<DesktopMessenger>();
  add_overlay(*messenger_);
  set_overlay_pass_through(*messenger_, true);
  if (isRoot_) {
    raizAtual() = this;
    chaveDoMensageiroGlobal().current = messenger_.get();
  }
  signal_hierarchy_changed().connect(sigc::mem_fun(*this, &DesktopNavigator::onToplevelChanged));
  stack_.show();
}

DesktopNavigator::~DesktopNavigator() {
  toplevelConnection_.disconnect();
  if (raizAtual() == this) raizAtual() = nullptr;
  if (chaveDoMensageiroGlobal().current == messenger_.get()) chaveDoMensageiroGlobal().current = nullptr;
  auto modais = std::move(modals_);
  for (auto& m : modais) {
    m->abandon();
    if (gobj() && m->gobj()) Gtk::Container::remove(*m);
  }
  modais.clear();
  if (gobj()) Gtk::Container::remove(*messenger_);
  auto paginas = std::move(pages_);
  for (auto it = paginas.rbegin(); it != paginas.rend(); ++it) {
    if (it->done) it->done->complete(std::any{});
    notifyObservers(&RouteObserver::rotaRemovida, it->options.arguments);
  }
  if (stack_.gobj())
    for (auto& p : paginas) stack_.remove(*p.widget);
}

void DesktopNavigator::notifyObservers(void (RouteObserver::*evento)(const std::any&), const std::any& argumentos) {
  auto copia = observers_;  // an observer may remove itself
  for (auto* o : copia) (o->*evento)(argumentos);
}

void DesktopNavigator::addObserver(RouteObserver* observador) { observers_.push_back(observador); }

void DesktopNavigator::removeObserver(RouteObserver* observador) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observador), observers_.end());
}

bool DesktopNavigator::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // Overlays draw no background of their own; the screens sit on the theme's.
  get_style_context()->render_background(cr, 0, 0, get_allocated_width(), get_allocated_height());
  return Gtk::Overlay::on_draw(cr);
}

DesktopNavigator* DesktopNavigator::root() { return raizAtual(); }

DesktopNavigator* DesktopNavigator::of(Gtk::Widget* contexto) {
  for (auto* w = contexto; w; w = w->get_parent())
    if (auto* n = dynamic_cast<DesktopNavigator*>(w)) return n;
  return root();
}

void DesktopNavigator::applyTransition(PageTransition transicao, int duracaoMs, bool saindo) {
  stack_.set_transition_duration(std::max(0, duracaoMs));
  Gtk::StackTransitionType tipo = Gtk::STACK_TRANSITION_TYPE_NONE;
  switch (transicao) {
    case PageTransition::slide:
      tipo = saindo ? Gtk::STACK_TRANSITION_TYPE_SLIDE_RIGHT : Gtk::STACK_TRANSITION_TYPE_SLIDE_LEFT;
      break;
    case PageTransition::fade: tipo = Gtk::STACK_TRANSITION_TYPE_CROSSFADE; break;
    case PageTransition::slideDown:
      tipo = saindo ? Gtk::STACK_TRANSITION_TYPE_UNDER_DOWN : Gtk::STACK_TRANSITION_TYPE_OVER_UP;
      break;
    case PageTransition::none: break;
  }
  stack_.set_transition_type(tipo);
}

void DesktopNavigator::push(const std::string& nome, std::unique_ptr<Gtk::Widget> pagina,
                                PageTransition transicao) {
  PageOptions opcoes;
  opcoes.transition = transicao;
  auto* p = pagina.get();
  applyTransition(transicao, opcoes.enterDurationMs, false);
  stack_.add(*p, nome + "#" + std::to_string(nextPage_++));
  p->show();
  pages_.push_back(Page{nome, std::move(pagina), std::move(opcoes), std::nullopt});
  stack_.set_visible_child(*p);
  notifyObservers(&RouteObserver::rotaEmpilhada, pages_.back().options.arguments);
}

core::Task<std::any> DesktopNavigator::openPage(const std::string& nome, std::unique_ptr<Gtk::Widget> pagina,
                                                    PageOptions opcoes) {
  core::Completer<std::any> fim;
  auto tarefa = fim.task();
  auto* p = pagina.get();
  applyTransition(opcoes.transition, opcoes.enterDurationMs, false);
  stack_.add(*p, nome + "#" + std::to_string(nextPage_++));
  p->show();
  pages_.push_back(Page{nome, std::move(pagina), std::move(opcoes), std::move(fim)});
  stack_.set_visible_child(*p);
  notifyObservers(&RouteObserver::rotaEmpilhada, pages_.back().options.arguments);
  return tarefa;
}

bool DesktopNavigator::closePage(Gtk::Widget* pagina, std::any valor) {
  if (pages_.size() < 2 || pages_.back().widget.get() != pagina) return false;
  auto& topo = pages_.back();
  applyTransition(topo.options.exitTransition, topo.options.exitDurationMs, true);
  stack_.set_visible_child(*pages_[pages_.size() - 2].widget);
  auto fim = std::move(topo.done);
  auto argumentos = topo.options.arguments;
  removePageLater(pagina);
  // The route is gone before its value is delivered and the observers are told.
  if (fim) fim->complete(std::move(valor));
  notifyObservers(&RouteObserver::rotaDesempilhada, argumentos);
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

void DesktopNavigator::removePageLater(Gtk::Widget* pagina) {
  // The route is gone at once for rotaAtual(); the widget stays until the transition ends.
  for (auto it = pages_.begin(); it != pages_.end(); ++it) {
    if (it->widget.get() != pagina) continue;
    auto dono = std::make_shared<std::unique_ptr<Gtk::Widget>>(std::move(it->widget));
    pages_.erase(it);
    shortcuts_.erase(std::remove_if(shortcuts_.begin(), shortcuts_.end(), [pagina](const Shortcut& a) { return a.page == pagina; }),
                   shortcuts_.end());
    // Tracked: a navigator destroyed meanwhile drops the call (the page dies with `dono`).
    Glib::signal_timeout().connect_once(sigc::track_obj(
                                            [this, dono] {
                                              stack_.remove(**dono);
                                              dono->reset();
                                            },
                                            *this),
                                        stack_.get_transition_duration() + 20);
    return;
  }
}

std::string DesktopNavigator::currentRoute() const { return pages_.empty() ? "" : pages_.back().name; }
Gtk::Widget* DesktopNavigator::currentPage() const { return pages_.empty() ? nullptr : pages_.back().widget.get(); }

ModalRoute& DesktopNavigator::openModal(std::unique_ptr<Gtk::Widget> conteudo, ModalRouteOptions opcoes,
                                         std::function<void(std::any)> aoFechar) {
  Gtk::Widget* anterior = nullptr;
  if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) anterior = top->get_focus();
  auto rota = std::make_unique<ModalRoute>(*this, std::move(conteudo), opcoes, std::move(aoFechar));
  auto& r = *rota;
  add_overlay(r);
  reorder_overlay(*messenger_, -1);  // the toast stays above every route
  modals_.push_back(std::move(rota));
  r.enter(anterior);
  return r;
}

void DesktopNavigator::closeModal(ModalRoute& rota, std::any valor) { rota.close(std::move(valor)); }

void DesktopNavigator::removeModalNow(ModalRoute* rota) {
  auto it = std::find_if(modals_.begin(), modals_.end(), [rota](auto& m) { return m.get() == rota; });
  if (it == modals_.end()) return;
  auto dono = std::move(*it);
  modals_.erase(it);
  Gtk::Container::remove(*dono);
}

DesktopNavigator::ShortcutId DesktopNavigator::addShortcut(guint tecla, GdkModifierType mods,
                                                                std::function<bool()> acao, Gtk::Widget* pagina) {
  shortcuts_.push_back(Shortcut{nextShortcut_, gdk_keyval_to_lower(tecla), mods, std::move(acao), pagina});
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
  guint tecla = gdk_keyval_to_lower(ev->keyval);
  auto* topo = currentPage();
  auto copia = shortcuts_;  // an action may add or remove shortcuts
  for (auto& a : copia) {
    if (a.key != tecla || a.mods != mods) continue;
    if (a.page && a.page != topo) continue;
    if (a.action()) return true;
  }
  // Back: Alt+Left pops the top page.
  if (tecla == GDK_KEY_Left && mods == GDK_MOD1_MASK) return back();
  return false;
}

double DesktopNavigator::logicalWidth() const { return core::logicalWidthFor(get_allocated_width()); }
double DesktopNavigator::logicalHeight() const { return get_allocated_height() / core::currentUiScale(); }

}  // namespace narvo::ui_kit
