#include "app/shell/janela_desktop.hpp"

#include <gtest/gtest.h>

#include "app/core/async/main_thread.hpp"
#include "app/core/channels/platform_channel.hpp"
#include "engine/view.hpp"
#include "plugins/window_manager/window_manager_plugin.hpp"
#include "tests/support/main_loop.hpp"

using namespace narvo;
using narvo::test::runMainLoopUntil;

namespace {

template <typename T>
T await(core::Task<T> task) {
  EXPECT_TRUE(runMainLoopUntil([&] { return task.isReady(); }));
  std::optional<T> out;
  auto grab = [](core::Task<T> t, std::optional<T>* slot) -> core::Task<void> { *slot = co_await t; };
  auto done = grab(task, &out);
  runMainLoopUntil([&] { return done.isReady(); });
  return *out;
}

void awaitVoid(core::Task<void> task) {
  ASSERT_TRUE(runMainLoopUntil([&] { return task.isReady(); }));
  ASSERT_FALSE(task.hasError());
}

class JanelaDesktopTest : public testing::Test {
 protected:
  void SetUp() override {
    core::markMainThread();
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 1280, 720);
    gtk_container_add(GTK_CONTAINER(window_), view_.widget());
    gtk_widget_realize(window_);
    auto registrar = view_.registrarForPlugin(plugins::kWindowManagerPluginName);
    plugins::registerWindowManagerPlugin(*registrar);
  }
  bool mapped() const { return gtk_widget_get_mapped(window_); }

  engine::View view_{engine::Project("/tmp")};
  GtkWidget* window_ = nullptr;
};

TEST_F(JanelaDesktopTest, PreparesTheWindowAndShowsItOnce) {
  auto& janela = shell::JanelaDesktop::instancia();
  awaitVoid(janela.iniciar(false));
  EXPECT_TRUE(janela.inicializada());
  ASSERT_TRUE(runMainLoopUntil([&] { return mapped(); }));
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window_)), "Narvo Player");

  // The window manager applies the size asynchronously; poll until it has.
  engine::EncodableValue bounds;
  for (int i = 0; i < 50; ++i) {
    bounds = await(core::invokePlatformMethod("narvo/window_manager", "getBounds"));
    if (bounds.doubleOr("width", 0) == 1360) break;
    narvo::test::runMainLoopFor(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(bounds.doubleOr("width", 0), 1360);
  EXPECT_EQ(bounds.doubleOr("height", 0), 820);

  gtk_widget_hide(window_);
  awaitVoid(janela.iniciar(false));  // a second call does nothing
  narvo::test::runMainLoopFor(std::chrono::milliseconds(200));
  EXPECT_FALSE(mapped());
}

}  // namespace
