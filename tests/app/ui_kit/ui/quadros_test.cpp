// Work queued for after an event or after a frame, in a real window whose frames are slower than
// the refresh and keep coming (a spinner over software GL): it still runs, and in its order.
#include <glibmm/main.h>
#include <gtkmm/drawingarea.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "app/ui_kit/ui/frame_ticker.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"

namespace narvo::ui_kit::test {
namespace {

// Draws in 40 ms and asks for the next frame on every one.
class GiroLento : public Gtk::DrawingArea {
 public:
  GiroLento() {
    set_size_request(200, 200);
    tique_.start([this](gint64) {
      queue_draw();
      return true;
    });
  }
  int desenhos = 0;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    std::this_thread::sleep_for(40ms);
    ++desenhos;
    cr->paint();
    return true;
  }

 private:
  FrameTicker tique_{*this};
};

class Quadros : public KitGuiTest {};

TEST_F(Quadros, WorkQueuedAfterAnEventOrAFrameRunsWhileSlowFramesComeBackToBack) {
  auto* giro = Gtk::manage(new GiroLento);
  adicionar(*giro);
  ASSERT_TRUE(esperar([&] { return giro->desenhos >= 3; }));

  std::vector<std::string> ordem;
  Glib::signal_idle().connect_once([&] { ordem.push_back("evento"); }, kAfterEventPriority);
  const int antes = giro->desenhos;
  int desenhosAoRodar = -1;
  afterFrame(*giro, [&] {
    ordem.push_back("quadro");
    desenhosAoRodar = giro->desenhos;
  });
  EXPECT_TRUE(esperar([&] { return ordem.size() == 2; }, 2s)) << ordem.size() << " of 2 ran";
  EXPECT_EQ(ordem, (std::vector<std::string>{"evento", "quadro"}));
  // Not before the frame being drawn when it was queued was on screen.
  EXPECT_GT(desenhosAoRodar, antes);
}

TEST_F(Quadros, WorkForAfterTheFrameOfAWidgetThatGoesFirstNeverRuns) {
  auto giro = std::make_unique<GiroLento>();
  adicionar(*giro);
  bool rodou = false;
  afterFrame(*giro, [&] { rodou = true; });
  pagina_->remove(*giro);
  giro.reset();
  narvo::test::runMainLoopFor(300ms);
  EXPECT_FALSE(rodou);
}

}  // namespace
}  // namespace narvo::ui_kit::test
