#pragma once
// The program's top level as the runner builds it: a window holding the engine's view, the view
// given the focus before the application fills it, and the screens under test as the view's
// content. Keys typed with xdotool then meet the same focus chain as in the program. Also: the
// focused widget by name and the focus ring read back from the screen.
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/view.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/screenshot.hpp"

namespace narvo::ui_kit::test {

class JanelaDoPrograma {
 public:
  // The view's project is the test bundle (its assets), as the program's is its own.
  JanelaDoPrograma(int largura, int altura)
      : view_(engine::Project(std::getenv("NARVO_BUNDLE_DIR") ? std::getenv("NARVO_BUNDLE_DIR") : "/tmp")) {
    janela_ = std::make_unique<Gtk::Window>();
    janela_->set_default_size(largura, altura);
    janela_->move(0, 0);
    gtk_widget_show(view_.widget());
    gtk_container_add(GTK_CONTAINER(janela_->gobj()), view_.widget());
    gtk_widget_realize(view_.widget());
    gtk_widget_grab_focus(view_.widget());
  }
  ~JanelaDoPrograma() {
    view_.setContent(nullptr);
    janela_.reset();
  }
  // Shown and active, `conteudo` filling the view.
  void mostrar(Gtk::Widget& conteudo) {
    view_.setContent(GTK_WIDGET(conteudo.gobj()));
    janela_->show_all();
    janela_->present();
    ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return janela_->has_toplevel_focus(); }, std::chrono::seconds(5)));
    narvo::test::runMainLoopFor(std::chrono::milliseconds(100));
  }
  Gtk::Window& janela() { return *janela_; }
  engine::View& view() { return view_; }

  // The focused widget, named by itself or by its nearest named ancestor; "nada" without focus.
  std::string foco() const {
    for (Gtk::Widget* w = janela_->get_focus(); w; w = w->get_parent()) {
      const std::string nome = w->get_name();
      if (!nome.empty() && nome.rfind("gtkmm", 0) != 0 && nome.rfind("Gtk", 0) != 0) return nome;
    }
    return "nada";
  }

  // The ring is drawn: the middle of each side of `w`, `fora` px outside its box (the ring's
  // stroke at the current zoom), is near white on the screen.
  bool anelEm(Gtk::Widget& w, int fora) {
    int ox = 0, oy = 0, x = 0, y = 0;
    janela_->get_window()->get_origin(ox, oy);
    if (!w.translate_coordinates(*janela_, 0, 0, x, y)) return false;
    const int l = w.get_allocated_width(), a = w.get_allocated_height();
    const int pontos[4][2] = {{x + l / 2, y - fora}, {x + l / 2, y + a - 1 + fora}, {x - fora, y + a / 2},
                              {x + l - 1 + fora, y + a / 2}};
    for (const auto& p : pontos) {
      guint8 r = 0, g = 0, b = 0;
      if (!narvo::test::screenPixel(ox + p[0], oy + p[1], r, g, b)) return false;
      if (r < 200 || g < 200 || b < 200) return false;
    }
    return true;
  }

 private:
  engine::View view_;
  std::unique_ptr<Gtk::Window> janela_;
};

}  // namespace narvo::ui_kit::test
