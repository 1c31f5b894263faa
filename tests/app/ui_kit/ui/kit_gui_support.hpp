#pragma once
// A real window under the test display's window manager, the root navigator in it, and real
// keyboard and mouse input through xdotool.
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/core/async/main_thread.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/main_loop.hpp"

namespace narvo::ui_kit::test {

using namespace std::chrono_literals;

// The first widget of type T in the tree under w (w included), depth first.
template <class T>
T* achar(Gtk::Widget* w) {
  if (auto* d = dynamic_cast<T*>(w)) return d;
  if (auto* c = dynamic_cast<Gtk::Container*>(w))
    for (auto* f : c->get_children())
      if (auto* d = achar<T>(f)) return d;
  return nullptr;
}

// The first widget named `nome` of type T under w (w included), depth first.
template <class T = Gtk::Widget>
T* widgetNamed(Gtk::Widget* w, const std::string& nome) {
  if (!w) return nullptr;
  if (w->get_name() == nome)
    if (auto* t = dynamic_cast<T*>(w)) return t;
  if (auto* c = dynamic_cast<Gtk::Container*>(w))
    for (auto* f : c->get_children())
      if (auto* achado = widgetNamed<T>(f, nome)) return achado;
  return nullptr;
}

// Every widget of type T under w (w included), depth first.
template <class T>
void allOf(Gtk::Widget* w, std::vector<T*>& out) {
  if (auto* t = dynamic_cast<T*>(w)) out.push_back(t);
  if (auto* c = dynamic_cast<Gtk::Container*>(w))
    for (auto* f : c->get_children()) allOf(f, out);
}

// The text sizes of a page: the pixel height of each drawn one-line label, by its text (the
// first label with a text counts). A zoom test compares them.
inline std::map<std::string, int> alturasDosTextos(Gtk::Widget& pagina) {
  std::vector<Gtk::Label*> rotulos;
  allOf(&pagina, rotulos);
  std::map<std::string, int> alturas;
  for (auto* r : rotulos) {
    if (!r->get_is_drawable() || r->get_text().empty()) continue;
    auto layout = r->get_layout();
    if (!layout || layout->get_line_count() != 1) continue;
    int w = 0, h = 0;
    layout->get_pixel_size(w, h);
    alturas.emplace(r->get_text(), h);
  }
  return alturas;
}

class KitGuiTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    Gtk::Main::init_gtkmm_internals();
    instalarTemaDoKit();
    janela_ = std::make_unique<Gtk::Window>();
    janela_->set_default_size(1000, 700);
    janela_->move(0, 0);
    nav_ = std::make_unique<DesktopNavigator>(true);
    janela_->add(*nav_);
    pagina_ = new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 20);
    pagina_->set_margin_start(40);
    pagina_->set_margin_top(40);
    nav_->push("/", std::unique_ptr<Gtk::Widget>(pagina_), PageTransition::none);
    janela_->show_all();
    janela_->present();
    ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return janela_->has_toplevel_focus(); }, 5s));
    narvo::test::runMainLoopFor(100ms);
  }
  void TearDown() override {
    nav_.reset();
    janela_.reset();
    narvo::test::runMainLoopFor(20ms);
    AsyncTest::TearDown();
  }

  // Keys as xdotool names them ("Return", "shift+F10").
  void tecla(const std::string& nome) {
    ASSERT_EQ(std::system(("xdotool key --clearmodifiers " + nome).c_str()), 0);
    narvo::test::runMainLoopFor(120ms);
  }
  // The screen position of a point inside a widget. A widget built a moment ago (a page that
  // rebuilds on a notification) has no place until the next layout: its coordinates would point
  // at whatever lies at the window's corner, so this waits for its first allocation (a widget
  // that is never shown is pointed at as before).
  void apontar(Gtk::Widget& w, int x, int y) {
    narvo::test::runMainLoopUntil([&] { return posto(w); }, 5s);
    int ox = 0, oy = 0, tx = 0, ty = 0;
    janela_->get_window()->get_origin(ox, oy);
    ASSERT_TRUE(w.translate_coordinates(*janela_, x, y, tx, ty));
    ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(ox + tx) + " " + std::to_string(oy + ty)).c_str()), 0);
    narvo::test::runMainLoopFor(60ms);
  }
  // Mapped and laid out at least once (GTK starts every widget at -1,-1 and 1 x 1).
  static bool posto(Gtk::Widget& w) {
    const auto a = w.get_allocation();
    return w.get_mapped() && !(a.get_x() == -1 && a.get_y() == -1 && a.get_width() == 1 && a.get_height() == 1);
  }
  void clicarNoMeio(Gtk::Widget& w, int botao = 1, int vezes = 1) {
    narvo::test::runMainLoopUntil([&] { return posto(w); }, 5s);
    apontar(w, w.get_allocated_width() / 2, w.get_allocated_height() / 2);
    std::string cmd = "xdotool click --repeat " + std::to_string(vezes) + " --delay 80 " + std::to_string(botao);
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    narvo::test::runMainLoopFor(120ms);
  }
  void adicionar(Gtk::Widget& w) {
    pagina_->pack_start(w, Gtk::PACK_SHRINK);
    w.show_all();
    narvo::test::runMainLoopUntil([&] { return w.get_mapped() && w.get_allocated_width() > 1; }, 2s);
    narvo::test::runMainLoopFor(50ms);
  }
  template <class P>
  bool esperar(P p, std::chrono::milliseconds t = 3s) {
    return narvo::test::runMainLoopUntil(p, t);
  }

  std::unique_ptr<Gtk::Window> janela_;
  std::unique_ptr<DesktopNavigator> nav_;
  Gtk::Box* pagina_ = nullptr;
};

}  // namespace narvo::ui_kit::test
