#pragma once
// The root navigator: a stack of pages (routes with a name, a transition and back), and over it
// the modal layer where dialogs (with their barrier), menus and the single toast live.
//
// Key handling runs from the focused widget outward; what nobody handled reaches the window's
// shortcut map (addShortcut), which only fires for the page on top while no modal route is
// open. Main thread only.
#include <gtkmm/overlay.h>
#include <gtkmm/stack.h>

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/async/completer.hpp"
#include "app/core/async/task.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/curva.hpp"
#include "app/ui_kit/route_observer.hpp"

namespace narvo::ui_kit {

class DesktopMessenger;
class LeavingPage;

// slide: sideways, back to the right; slideDown: a page comes up over the one below
// and leaves sliding down off it, which stays in place. fadeAndSlideDown (leaving only): the
// page's last picture fades out over the page below on exitCurve while it slides down by
// exitSlide of its height.
enum class PageTransition { none, slide, fade, slideDown, fadeAndSlideDown };

struct PageOptions {
  PageTransition transition = PageTransition::slide;
  int enterDurationMs = 220;
  // How the page leaves when it is popped, and for how long.
  PageTransition exitTransition = PageTransition::slide;
  int exitDurationMs = 220;
  Curva exitCurve{0, 0, 1, 1};
  double exitSlide = 0;
  std::any arguments;  // what the observers are told about this route
};

struct ModalRouteOptions {
  Cor barrierColor = preto(0.62);
  bool barrierDismissible = true;
  std::string barrierLabel = "dialogo";
  int durationMs = 160;  // the fade in and out
  // back() leaves the route open (dialogs that must not be lost).
  bool refusesBack = false;
};

// One modal route on the layer. Owned by the navigator.
class ModalRoute;

namespace test {
struct DesktopNavigatorTestAccess;
}

class DesktopNavigator : public Gtk::Overlay {
  // The tests reach its state through it.
  friend struct test::DesktopNavigatorTestAccess;

 public:
  // With asRoot, this is the application's root navigator (root()) and its messenger becomes
  // chaveDoMensageiroGlobal() until it is destroyed.
  explicit DesktopNavigator(bool asRoot = false);
  ~DesktopNavigator() override;

  // The root navigator, or nullptr while none is mounted.
  static DesktopNavigator* root();
  // The navigator a widget lies in, else the root one.
  static DesktopNavigator* of(Gtk::Widget* context);

  // Pages. The navigator owns them. back() pops the top page (not the first) or, when a modal
  // route is open, closes the top one without a value; false when there was nothing to pop.
  void push(const std::string& name, std::unique_ptr<Gtk::Widget> page,
            PageTransition transition = PageTransition::slide);
  // Pushes a page whose task completes with the value it is closed with (empty: none), also
  // when it is popped without one or the navigator goes away.
  core::Task<std::any> openPage(const std::string& name, std::unique_ptr<Gtk::Widget> page,
                                PageOptions options = {});
  // Pops `page` with a value when it is the top page (not the first); false otherwise.
  bool closePage(Gtk::Widget* page, std::any value = {});
  // Pops the top page without a value unless it is the first; no modal route is touched.
  bool pop();
  // Pops pages until the first is on top.
  void popToFirst();
  // Told of every page pushed, popped or removed (the navigator going away removes its pages).
  // The observer must outlive the navigator or be removed first.
  void addObserver(RouteObserver* observer);
  void removeObserver(RouteObserver* observer);
  bool back();
  std::size_t pageCount() const { return pages_.size(); }

  // Modal routes. `onClosed` runs once with the value the route was closed with (empty = none).
  // Returns the route; it stays valid until closed.
  ModalRoute& openModal(std::unique_ptr<Gtk::Widget> content, ModalRouteOptions options,
                       std::function<void(std::any)> onClosed);
  void closeModal(ModalRoute& route, std::any value = {});
  std::size_t modalCount() const { return modals_.size(); }
  bool hasModal() const { return !modals_.empty(); }


  // Window-level shortcuts: `key` with exactly `modifiers` (Ctrl/Shift/Alt bits). With a
  // page, only while that page is on top; without, on any page. Never while a modal is open.
  // The action returns whether it handled the key.
  using ShortcutId = unsigned;
  ShortcutId addShortcut(guint key, GdkModifierType modifiers, std::function<bool()> action,
                         Gtk::Widget* page = nullptr);
  void removeShortcut(ShortcutId id);

  // The logical size of the area dialogs and menus are placed in.
  double logicalWidth() const;
  double logicalHeight() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::string currentRoute() const;
  Gtk::Widget* currentPage() const;
  friend class ModalRoute;
  void onToplevelChanged(Gtk::Widget* previous);
  bool onWindowKey(GdkEventKey* ev);
  void removePageLater(Gtk::Widget* page);
  void removeModalNow(ModalRoute* route);

  struct Page {
    std::string name;
    std::unique_ptr<Gtk::Widget> widget;
    PageOptions options;
    std::optional<core::Completer<std::any>> done;
  };
  void applyTransition(PageTransition transition, int durationMs, bool leaving);
  // Puts the top page's picture over the stack for its fade out; false when it cannot be drawn.
  bool startLeaving(Gtk::Widget& page, const PageOptions& options);
  void endLeaving();
  void notifyObservers(void (RouteObserver::*event)(const std::any&), const std::any& arguments);

  Gtk::Stack stack_;
  std::vector<Page> pages_;
  std::vector<RouteObserver*> observers_;
  std::vector<std::unique_ptr<ModalRoute>> modals_;
  std::unique_ptr<DesktopMessenger> messenger_;
  std::unique_ptr<LeavingPage> leaving_;  // the popped page still fading out
  struct Shortcut {
    ShortcutId id;
    guint key;
    GdkModifierType mods;
    std::function<bool()> action;
    Gtk::Widget* page;
  };
  std::vector<Shortcut> shortcuts_;
  ShortcutId nextShortcut_ = 1;
  // Stack child names stay unique while a popped page still waits for its transition to end.
  std::uint64_t nextPage_ = 0;
  sigc::connection toplevelConnection_;
  bool isRoot_;
};

}  // namespace narvo::ui_kit
