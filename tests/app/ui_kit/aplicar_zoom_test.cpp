/*
 * Pins the arithmetic of a zoom applied to a window's metrics: the room and the insets shrink by
 * it, the pixel ratio grows by it, and the text scaler is wrapped in one that takes 0.93 of the
 * enclosing factor. The zoom tests all start from the window built by janela(); the last test
 * takes the text scaler alone and checks its factor and its equality.
 */
#include "app/ui_kit/aplicar_zoom.hpp"

#include <gtest/gtest.h>

#include "app/ui_kit/escala_de_texto_desktop.hpp"
#include "app/ui_kit/linear_scale.hpp"

using namespace narvo::ui_kit;

namespace {

// The four sides of the padding differ, so a margin written to the wrong side shows up; textScaler
// is left at its default for the case without an enclosing scale.
MediaMetrics janela() {
  MediaMetrics m;
  m.width = 1280;
  m.height = 720;
  m.padding = {10, 20, 30, 40};
  m.viewPadding = {2, 4, 6, 8};
  m.viewInsets = {0, 0, 0, 100};
  m.devicePixelRatio = 1.5;
  return m;
}

TEST(AplicarZoom, DividesTheRoomAndMultipliesTheRatio) {
  struct Caso {
    double zoom, largura, altura, razao;
  } casos[] = {
      {2.0, 640, 360, 3.0},      // twice as large: half the logical room
      {1.25, 1024, 576, 1.875},  // 25 % larger, 20 % less room
      {1.0, 1280, 720, 1.5},
      {0.8, 1600, 900, 1.2},
      {0.0, 1280, 720, 1.5},     // not a zoom: as 1.0
      {-2.0, 1280, 720, 1.5},
  };
  for (const auto& c : casos) {
    auto m = aplicarZoom(janela(), c.zoom);
    EXPECT_DOUBLE_EQ(m.width, c.largura) << c.zoom;
    EXPECT_DOUBLE_EQ(m.height, c.altura) << c.zoom;
    // 1.5 * 0.8 may miss 1.2 by a rounding step, so the comparison allows a few units in the last
    // place.
    EXPECT_DOUBLE_EQ(m.devicePixelRatio, c.razao) << c.zoom;
  }
}

TEST(AplicarZoom, DividesEveryInsetOnAllFourSides) {
  auto m = aplicarZoom(janela(), 2.0);
  EXPECT_EQ(m.padding, (MediaMargins{5, 10, 15, 20}));
  EXPECT_EQ(m.viewPadding, (MediaMargins{1, 2, 3, 4}));
  EXPECT_EQ(m.viewInsets, (MediaMargins{0, 0, 0, 50}));
}

TEST(AplicarZoom, TextKeepsTheDesktopShareOfTheEnclosingScale) {
  auto semEscala = aplicarZoom(janela(), 1.5);
  ASSERT_NE(semEscala.textScaler, nullptr);
  EXPECT_DOUBLE_EQ(semEscala.textScaler->factor(), 0.93);
  EXPECT_TRUE(*semEscala.textScaler == EscalaDeTextoDesktop(std::make_shared<LinearScale>(1.0)));

  auto comEscala = janela();
  comEscala.textScaler = std::make_shared<LinearScale>(1.5);
  // 1.5 * 0.93 = 1.395, with no trace of the zoom of 2.
  EXPECT_DOUBLE_EQ(aplicarZoom(comEscala, 2.0).textScaler->factor(), 1.395);
  // The zoom itself does not touch the text factor: the layout's pixel ratio carries it.
  EXPECT_DOUBLE_EQ(aplicarZoom(comEscala, 1.0).textScaler->factor(), 1.395);
}

TEST(EscalaDeTextoDesktop, IsTheBaseFactorTimes093AndEqualByItsBase) {
  struct Caso {
    double base, fator;
  } casos[] = {{1.0, 0.93}, {1.5, 1.395}, {2.0, 1.86}};
  for (const auto& c : casos) {
    EscalaDeTextoDesktop e(std::make_shared<LinearScale>(c.base));
    EXPECT_NEAR(e.factor(), c.fator, 1e-12) << c.base;
    EXPECT_NEAR(e.scale(20), 20 * c.fator, 1e-9) << c.base;
  }
  // A rebuild makes new objects: still equal, same hash, so nothing re-lays out for it.
  EscalaDeTextoDesktop a(std::make_shared<LinearScale>(1.5)), b(std::make_shared<LinearScale>(1.5));
  EXPECT_TRUE(a == b);
  EXPECT_EQ(a.hash(), b.hash());
  EscalaDeTextoDesktop c(std::make_shared<LinearScale>(1.25));
  EXPECT_FALSE(a == c);
  EXPECT_FALSE(a == LinearScale(1.5)) << "a desktop scaler is not its base";
  // A null base counts as a factor of 1.0.
  EXPECT_TRUE(EscalaDeTextoDesktop(nullptr) == EscalaDeTextoDesktop(std::make_shared<LinearScale>(1.0)));
}

}  // namespace
