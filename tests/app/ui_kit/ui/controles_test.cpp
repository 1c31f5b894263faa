// Tap targets and buttons with real keys and clicks.
#include <gtkmm/cssprovider.h>

#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/barra_de_progresso_desktop.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/chip_desktop.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/app/ui_kit/ui/area_interativa_desktop_test_access.hpp"

// What the tests read of BarraDeProgressoDesktop: test support, outside the product class.
namespace narvo::ui_kit::test {

// Drives the kit's buttons, tap targets, chips and progress bar with real key and pointer input,
// and checks what comes back: callback counts, state flags, allocated sizes, label text and screen
// pixels. The Controles tests build managed widgets, put them in the fixture's page with adicionar
// and only then focus, click or measure them. Their callbacks write to locals of the test by
// reference, so the counts read after each input show what that input did. The stylesheet test at
// the end works on the generated CSS text alone and needs no window.
struct BarraDeProgressoDesktopTestAccess {
  // A hidden label reads as "", so a caller cannot tell it from a visible label with empty text.
  static std::string shownPercentText(const BarraDeProgressoDesktop& t) { return t.porcentagem_.get_visible() ? t.porcentagem_.get_text() : ""; }
};

}  // namespace narvo::ui_kit::test

using InteractiveAreaAccess = narvo::ui_kit::test::AreaInterativaDesktopTestAccess;
using ProgressBarAccess = narvo::ui_kit::test::BarraDeProgressoDesktopTestAccess;

namespace narvo::ui_kit::test {
namespace {

using Controles = KitGuiTest;

// An empty acao gives a disabled button. The result is managed, so a container has to take it
// over. The callers here keep the default variant, and the pixel test counts on its red fill.
BotaoDesktop* botao(std::function<void()> acao, VarianteDoBotao v = VarianteDoBotao::primario) {
  ButtonOptions o;
  o.label = "Tocar";
  o.variant = v;
  o.onPressed = std::move(acao);
  return Gtk::manage(new BotaoDesktop(o));
}

TEST_F(Controles, EnterAndSpaceActivateTheFocusedButton) {
  int toques = 0;
  auto* b = botao([&] { ++toques; });
  adicionar(*b);
  b->grab_focus();
  // Keys go to whatever holds the focus, so without it the counts below would mean nothing.
  ASSERT_TRUE(b->estado().focused);
  tecla("Return");
  EXPECT_EQ(toques, 1);
  tecla("space");
  EXPECT_EQ(toques, 2);
  tecla("KP_Enter");
  EXPECT_EQ(toques, 3);
  // An ordinary letter must leave the count at 3.
  tecla("a");
  EXPECT_EQ(toques, 3);
}

// Covers two ways of being inactive: no action at all, and an action held back while the button is
// busy.
TEST_F(Controles, ADisabledOrBusyButtonTakesNoFocusAndIgnoresKeysAndClicks) {
  auto* desligado = botao(nullptr);
  int toques = 0;
  auto* ocupado = botao([&] { ++toques; });
  ocupado->definirOcupado(true);
  adicionar(*desligado);
  adicionar(*ocupado);
  EXPECT_FALSE(desligado->get_can_focus());
  EXPECT_FALSE(ocupado->get_can_focus());
  // The style class sits on the button's child, not on the button itself.
  EXPECT_TRUE(desligado->get_child()->get_style_context()->has_class("desabilitado"));
  clicarNoMeio(*ocupado);
  EXPECT_EQ(toques, 0);
  EXPECT_FALSE(ocupado->estado().hovered);  // a disabled target shows no hover
  // The same click counts once busy is cleared, which shows that the action was kept and that the
  // earlier click did land on the button.
  ocupado->definirOcupado(false);
  clicarNoMeio(*ocupado);
  EXPECT_EQ(toques, 1);
}

TEST_F(Controles, ClickDoubleClickAndDrag) {
  int toques = 0, duplos = 0;
  InteractiveAreaOptions o;
  o.onTap = [&] { ++toques; };
  o.onDoubleTap = [&] { ++duplos; };
  auto* area = Gtk::manage(new AreaInterativaDesktop(o));
  auto* conteudo = Gtk::manage(new Gtk::Label("alvo"));
  conteudo->set_size_request(120, 60);
  area->add(*conteudo);
  area->set_halign(Gtk::ALIGN_START);
  adicionar(*area);
  area->show_all();
  // Two quick clicks must give one tap and one double tap, not two taps.
  clicarNoMeio(*area, 1, 2);
  EXPECT_EQ(toques, 1);
  EXPECT_EQ(duplos, 1);
  // Lets the double-click time run out, so the next press starts a new series.
  narvo::test::runMainLoopFor(400ms);
  // Press, drag 11 px, release: no tap and no longer pressed.
  apontar(*area, 20, 20);
  // Press and release are separate commands so that the pressed state can be read in between.
  ASSERT_EQ(std::system("xdotool mousedown 1"), 0);
  narvo::test::runMainLoopFor(60ms);
  EXPECT_TRUE(area->estado().pressed);
  // The pointer goes from x 20 to 31, still inside the 120 px wide content, so it is the distance
  // moved that cancels the tap, not leaving the target.
  ASSERT_EQ(std::system("xdotool mousemove_relative 11 0 mouseup 1"), 0);
  narvo::test::runMainLoopFor(100ms);
  EXPECT_FALSE(area->estado().pressed);
  EXPECT_EQ(toques, 1);
}

TEST_F(Controles, RightClickReachesTheEnclosingTargetWhenTheInnerHasNoSecondaryAction) {
  int internos = 0;
  std::optional<Ponto> externo;
  InteractiveAreaOptions fora;
  fora.onSecondaryTap = [&](Ponto p) { externo = p; };
  fora.onTap = [] {};
  InteractiveAreaOptions dentro;
  dentro.onTap = [&] { ++internos; };
  auto* a = Gtk::manage(new AreaInterativaDesktop(fora));
  auto* b = Gtk::manage(new AreaInterativaDesktop(dentro));
  auto* l = Gtk::manage(new Gtk::Label("dentro"));
  l->set_size_request(100, 50);
  b->add(*l);
  // The margins leave a 30 px band that belongs to the outer target alone, while the middle of the
  // inner one lies over both.
  b->set_margin_start(30);
  b->set_margin_top(30);
  b->set_margin_end(30);
  b->set_margin_bottom(30);
  a->add(*b);
  a->set_halign(Gtk::ALIGN_START);
  adicionar(*a);
  a->show_all();
  clicarNoMeio(*b, 3);
  ASSERT_TRUE(externo);
  EXPECT_EQ(internos, 0);
  // A left click is the inner target's alone.
  clicarNoMeio(*b, 1);
  EXPECT_EQ(internos, 1);
  // A middle click does nothing.
  clicarNoMeio(*b, 2);
  EXPECT_EQ(internos, 1);
}

TEST_F(Controles, MenuKeyAndShiftF10OpenTheSecondaryActionAtTheCentre) {
  std::vector<Ponto> pontos;
  InteractiveAreaOptions o;
  o.onSecondaryTap = [&](Ponto p) { pontos.push_back(p); };
  auto* area = Gtk::manage(new AreaInterativaDesktop(o));
  auto* l = Gtk::manage(new Gtk::Label("menu"));
  l->set_size_request(100, 40);
  area->add(*l);
  area->set_halign(Gtk::ALIGN_START);
  adicionar(*area);
  area->show_all();
  area->grab_focus();
  narvo::test::runMainLoopFor(50ms);
  tecla("shift+F10");
  tecla("Menu");
  tecla("F10");  // without Shift: nothing
  // Two points for three keys: plain F10 added none. Stopping here also keeps pontos[0] from being
  // read when the list is empty.
  ASSERT_EQ(pontos.size(), 2u);
  int cx = 0, cy = 0;
  // The centre of the 100 by 40 label is (50, 20). It is translated because the action reports its
  // point in window coordinates, not the target's own.
  area->translate_coordinates(*janela_, 50, 20, cx, cy);
  EXPECT_NEAR(pontos[0].x, cx, 1);
  EXPECT_NEAR(pontos[0].y, cy, 1);
}

TEST_F(Controles, TheFocusRingIsDrawnWhiteOutsideTheFocusedButtonOnly) {
  auto* b = botao([] {});
  auto* outro = botao([] {});
  adicionar(*b);
  adicionar(*outro);
  b->grab_focus();
  narvo::test::runMainLoopFor(300ms);  // past the 90 ms fade
  EXPECT_TRUE(InteractiveAreaAccess::ringVisible(*b));
  EXPECT_FALSE(InteractiveAreaAccess::ringVisible(*outro));
  int ox = 0, oy = 0, x = 0, y = 0;
  janela_->get_window()->get_origin(ox, oy);
  // Reads the screen pixel at an offset from the widget's top left corner: window origin, plus the
  // widget's place in the window, plus the offset. A negative dx lands outside the widget, where
  // the ring is drawn.
  auto ler = [&](Gtk::Widget& w, int dx, int dy) {
    w.translate_coordinates(*janela_, 0, 0, x, y);
    guint8 r = 0, g = 0, bl = 0;
    EXPECT_TRUE(narvo::test::screenPixel(ox + x + dx, oy + y + dy, r, g, bl));
    return std::array<int, 3>{r, g, bl};
  };
  int meio = b->get_allocated_height() / 2;
  // The ring's stroke: 2 to 4 px left of the box (gap 2, width 2).
  auto anel = ler(*b, -3, meio);
  EXPECT_GT(anel[0], 200);
  // Red alone would also be high for a red stroke; high blue as well rules that out.
  EXPECT_GT(anel[2], 200);
  auto semAnel = ler(*outro, -3, meio);
  EXPECT_LT(semAnel[0], 40);
  // Inside the primary button: brand red.
  auto dentro = ler(*b, 4, meio);
  // 0xE5 is 229, so red may lie between 217 and 241.
  EXPECT_NEAR(dentro[0], 0xE5, 12);
  EXPECT_LT(dentro[1], 30);
  narvo::test::saveScreenScreenshot(::testing::TempDir() + "ui_kit_anel.png");
}

TEST_F(Controles, ChipsIconButtonsAndProgressBar) {
  ChipOptions c;
  c.label = "Filmes";
  c.selected = true;
  auto* chip = Gtk::manage(new ChipDesktop(c));
  adicionar(*chip);
  EXPECT_TRUE(chip->get_child()->get_style_context()->has_class("selecionado"));
  EXPECT_EQ(chip->get_allocated_height(), 32);
  IconButtonOptions i;
  i.icon = "close";
  auto* semAcao = Gtk::manage(new BotaoDeIconeDesktop(i));
  adicionar(*semAcao);
  EXPECT_FALSE(semAcao->get_can_focus());
  // A value above 1 is shown as full: 1.4 reads 100%, not 140%.
  auto* barra = Gtk::manage(new BarraDeProgressoDesktop(1.4));
  adicionar(*barra);
  EXPECT_EQ(ProgressBarAccess::shownPercentText(*barra), "100%");
  // 0.125 is 12.5 percent, and the half rounds up to 13.
  barra->definirValor(0.125);
  EXPECT_EQ(ProgressBarAccess::shownPercentText(*barra), "13%");
  barra->definirValor(std::nullopt);
  EXPECT_EQ(ProgressBarAccess::shownPercentText(*barra), "");
}

TEST_F(Controles, ButtonHeightsAndTheExpandedButtonFillingItsRow) {
  ButtonOptions o;
  o.label = "Normal";
  o.onPressed = [] {};
  auto* normal = Gtk::manage(new BotaoDesktop(o));
  o.compact = true;
  auto* compacto = Gtk::manage(new BotaoDesktop(o));
  // The same options are reused, so compact has to be reset or the expanded button would be
  // compact too.
  o.compact = false;
  o.expanded = true;
  auto* expandido = Gtk::manage(new BotaoDesktop(o));
  adicionar(*normal);
  adicionar(*compacto);
  adicionar(*expandido);
  EXPECT_EQ(normal->get_allocated_height(), 40);
  EXPECT_EQ(compacto->get_allocated_height(), 32);
  EXPECT_LT(normal->get_allocated_width(), 200);
  EXPECT_EQ(expandido->get_allocated_width(), pagina_->get_allocated_width());
}

TEST(TemaDoKit, TheStylesheetParsesAtEveryZoom) {
  // Sets up gtkmm's type wrappers, which the CssProvider needs, as this test has no fixture to do
  // it.
  Gtk::Main::init_gtkmm_internals();
  for (double zoom : {0.8, 1.0, 1.25, 2.0}) {
    // A fresh provider for each zoom; load_from_data throws on a parsing error, and the streamed
    // zoom tells which one failed.
    auto p = Gtk::CssProvider::create();
    EXPECT_NO_THROW(p->load_from_data(cssDoTemaDoKit(zoom))) << zoom;
  }
  // CSS min-height leaves the border out: 40 less 2 px of border is 38, and 38 times 1.5 is 57.
  EXPECT_NE(cssDoTemaDoKit(1.5).find("min-height: 57.00px"), std::string::npos);  // a 40 px button, border in
}

}  // namespace
}  // namespace narvo::ui_kit::test
