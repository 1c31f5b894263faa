// The keyboard-shortcut help in a real window under openbox: one column below 700 px of content
// width and two from 700 (even groups left, odd right, the mouse tips ending the right column),
// the caps and their joins, and Escape, the close button and the barrier closing it.
#include "app/shell/ui/dialogo_de_atalhos.hpp"

#include <gtest/gtest.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <array>
#include <cstdlib>

#include "app/core/async/main_thread.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/shell/ui/shortcuts_content.hpp"
#include "app/shell/ui/tema_base.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"
#include "tests/support/screenshot.hpp"

// What the tests read of ShortcutsContent: test support, outside the product class.
namespace narvo::shell::test {

struct ShortcutsContentTestAccess {
  static bool twoColumns(const ShortcutsContent& t) { return t.twoColumns_; }
  // The group titles (as shown, in upper case) of a column, top to bottom; column 1 is empty
  // in the one-column layout.
  static std::vector<std::string> columnTitles(const ShortcutsContent& t, int column) { return t.columnTitles(column); }
  // Every combination's text as laid out ("Ctrl+K", "0–9"), row by row, for one group.
  static std::vector<std::vector<std::string>> groupCombos(const ShortcutsContent& t, std::size_t grupo) { return t.combos_.at(grupo); }
};

}  // namespace narvo::shell::test

using ShortcutsAccess = narvo::shell::test::ShortcutsContentTestAccess;

using namespace narvo;
using namespace std::chrono_literals;
using narvo::test::runMainLoopFor;
using narvo::test::runMainLoopUntil;
using narvo::ui_kit::test::achar;

namespace {

// Opens a window either around a bare content widget or around a navigator that can hold the
// dialog, and drives it with real key presses and clicks from xdotool. Waits for focus and mapping
// come before input, since input sent too early would miss its target.
class DialogoDeAtalhosTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    core::markMainThread();
    Gtk::Main::init_gtkmm_internals();
    core::ensureScaledBinding(core::globalUiZoomProvider());
    shell::instalarTemaBase();
    // Makes English the current language, because the dialog is opened without being handed a set
    // of texts and its title is compared with the English one.
    l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("en")));
  }
  void TearDown() override {
    nav_.reset();
    janela_.reset();
    // Lets the main loop work off what destroying the widgets left pending before the global
    // settings below are put back.
    runMainLoopFor(50ms);
    // Zoom and current texts are global, so they are reset here; otherwise a zoom of 1.5 left by
    // one test would change the measurements of the next.
    core::setGlobalUiZoom(1.0);
    l10n::setCurrentLocalizations(nullptr);
    AsyncTest::TearDown();
  }
  void abrir(int largura, int altura, Gtk::Widget* conteudo = nullptr) {
    janela_ = std::make_unique<Gtk::Window>();
    janela_->set_default_size(largura, altura);
    janela_->move(0, 0);
    // With a content widget no navigator is made and nav_ stays null, so the dialog helpers are
    // only of use after a call without one.
    if (conteudo) {
      janela_->add(*conteudo);
    } else {
      nav_ = std::make_unique<ui_kit::DesktopNavigator>(true);
      // An empty page at the bottom gives the help something to open over.
      nav_->push("/", std::make_unique<Gtk::Box>(), ui_kit::PageTransition::none);
      janela_->add(*nav_);
    }
    janela_->show_all();
    janela_->present();
    ASSERT_TRUE(runMainLoopUntil([&] { return janela_->has_toplevel_focus(); }, 5s));
    // The window manager may take a little of a full-screen-sized window for its frame.
    ASSERT_TRUE(runMainLoopUntil([&] { return janela_->get_allocated_width() >= std::min(largura, 1880); }, 5s))
        << janela_->get_allocated_width();
  }
  void tecla(const std::string& nome) {
    // A result other than 0 means that xdotool is missing or failed, which is reported here rather
    // than as a dialog that will not close.
    ASSERT_EQ(std::system(("xdotool key --clearmodifiers " + nome).c_str()), 0);
    runMainLoopFor(200ms);
  }
  void clicarEm(int x, int y) {
    int ox = 0, oy = 0;
    // xdotool wants screen coordinates, so the window's origin is added: with the origin at (5,
    // 25), a click at (10, 10) goes to (15, 35).
    janela_->get_window()->get_origin(ox, oy);
    ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(ox + x) + " " + std::to_string(oy + y) + " click 1").c_str()), 0);
    runMainLoopFor(250ms);
  }
  void foto(const char* nome) {
    runMainLoopFor(300ms);
    // Pictures are written only when NARVO_SCREENSHOT_DIR is set; they are for people to look at
    // and no expectation depends on them.
    if (const char* dir = std::getenv("NARVO_SCREENSHOT_DIR"))
      narvo::test::saveWidgetScreenshot(GTK_WIDGET(janela_->gobj()), std::filesystem::path(dir) / nome);
  }
  // Searches the navigator's widget tree by type and gives null while no dialog is open, which the
  // tests use as their waiting condition.
  shell::DialogoDeAtalhos* dialogo() { return achar<shell::DialogoDeAtalhos>(nav_.get()); }

  std::unique_ptr<Gtk::Window> janela_;
  std::unique_ptr<ui_kit::DesktopNavigator> nav_;
};

TEST_F(DialogoDeAtalhosTest, OneColumnAt699PixelsTwoFrom700) {
  auto en = l10n::lookupAppLocalizations(l10n::AppLocale("en"));
  auto* conteudo = Gtk::manage(new shell::ShortcutsContent(en.get()));
  abrir(699, 900, conteudo);
  runMainLoopFor(200ms);
  EXPECT_FALSE(ShortcutsAccess::twoColumns(*conteudo));
  // Uppercasing goes through Glib::ustring because the titles are UTF-8; a byte-wise conversion
  // would leave non-ASCII letters unchanged.
  auto maiusculas = [](std::string s) { return Glib::ustring(s).uppercase().raw(); };
  EXPECT_EQ(ShortcutsAccess::columnTitles(*conteudo, 0),
            (std::vector<std::string>{maiusculas(en->shortcutGroupGeneral()), maiusculas(en->shortcutGroupSections()),
                                      maiusculas(en->shortcutGroupPlayer()), maiusculas(en->shortcutGroupLiveTv()),
                                      maiusculas(en->shortcutGroupMouse())}));
  // One pixel more must be enough to switch. The layout follows the new size only once the main
  // loop has handled the resize, hence the wait.
  janela_->resize(700, 900);
  ASSERT_TRUE(runMainLoopUntil([&] { return ShortcutsAccess::twoColumns(*conteudo); }, 5s));
  // Groups 0 and 2 go left and groups 1 and 3 right, so the reading order differs from that of the
  // single column above.
  EXPECT_EQ(ShortcutsAccess::columnTitles(*conteudo, 0),
            (std::vector<std::string>{maiusculas(en->shortcutGroupGeneral()), maiusculas(en->shortcutGroupPlayer())}));
  EXPECT_EQ(ShortcutsAccess::columnTitles(*conteudo, 1),
            (std::vector<std::string>{maiusculas(en->shortcutGroupSections()), maiusculas(en->shortcutGroupLiveTv()),
                                      maiusculas(en->shortcutGroupMouse())}));
  // Shrinking again checks that the switch works both ways and that the threshold does not depend
  // on the previous layout.
  janela_->resize(699, 900);
  ASSERT_TRUE(runMainLoopUntil([&] { return !ShortcutsAccess::twoColumns(*conteudo); }, 5s));
  // The caps as laid out: the range with an en dash, every other combination with "+".
  EXPECT_EQ(ShortcutsAccess::groupCombos(*conteudo, 0)[0], (std::vector<std::string>{"Ctrl+K", "Ctrl+F", "/"}));
  EXPECT_EQ(ShortcutsAccess::groupCombos(*conteudo, 0)[6], (std::vector<std::string>{"Ctrl++", "Ctrl+\u2212", "Ctrl+0"}));
  EXPECT_EQ(ShortcutsAccess::groupCombos(*conteudo, 2)[10], (std::vector<std::string>{"0\u20139"}));
  std::vector<shell::TeclaDesktop*> teclas;
  ui_kit::test::allOf(conteudo, teclas);
  ASSERT_FALSE(teclas.empty());
  for (auto* t : teclas) {
    // A cap has a minimum size of 26 by 24 px, so that one-character caps such as K or / do not
    // collapse to the width of their text.
    EXPECT_GE(t->get_allocated_width(), 26) << t->texto();
    EXPECT_GE(t->get_allocated_height(), 24) << t->texto();
  }
}

// The cap as drawn over black: RGB of one pixel of the widget's own drawing.
std::array<int, 3> pixelDaTecla(Gtk::Widget& w, int x, int y) {
  const int largura = w.get_allocated_width(), altura = w.get_allocated_height();
  // RGB24 stores each pixel in 32 bits with red, green and blue in the lower 24, which is what the
  // shifts at the end rely on.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, largura, altura);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  gtk_widget_draw(w.gobj(), cr);
  // Pending drawing must reach the memory before it is read directly.
  cairo_surface_flush(s);
  // Rows are found by the stride in bytes, which may be larger than the width times four; only
  // then is the row read as 32-bit pixels.
  const auto* linha = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
  const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(linha)[x];
  // The pixel has been copied into p by now; the surface's memory is gone after this.
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
}

TEST_F(DialogoDeAtalhosTest, AKeyCapIsFilledAndEdgedAsTheToastsWithSmallBoldText) {
  auto* caixa = Gtk::manage(new Gtk::Box());
  auto* tecla = Gtk::manage(new shell::TeclaDesktop("Ctrl"));
  Gtk::Label referencia("Ctrl");
  // The reference label gets its size and weight from the kit, so the cap's font is compared after
  // the same conversion instead of with a hard-coded point size.
  ui_kit::estiloDoTexto(referencia, std::nullopt, 11.5, 700);
  caixa->pack_start(*tecla, Gtk::PACK_SHRINK);
  caixa->pack_start(referencia, Gtk::PACK_SHRINK);
  abrir(300, 100, caixa);
  runMainLoopFor(200ms);
  // Half the height keeps both samples on the straight part of the left edge, away from the
  // corners.
  const int meio = tecla->get_allocated_height() / 2;
  // Inside the 1 px border and left of the text: the opaque fill #25252E.
  EXPECT_EQ(pixelDaTecla(*tecla, 3, meio), (std::array<int, 3>{0x25, 0x25, 0x2E}));
  // The border: white at 18 % over the fill (0.18 * 255 + 0.82 * channel).
  const auto borda = pixelDaTecla(*tecla, 0, meio);
  // Red: 0.18 * 255 + 0.82 * 37 is about 76.2. Blue: 45.9 + 0.82 * 46 is about 83.6. The tolerance
  // of 2 allows for rounding in the blending.
  EXPECT_NEAR(borda[0], 76, 2);
  EXPECT_NEAR(borda[2], 84, 2);
  auto* rotulo = achar<Gtk::Label>(tecla);
  ASSERT_NE(rotulo, nullptr);
  const Pango::FontDescription fonte = rotulo->get_style_context()->get_font();
  const Pango::FontDescription esperada = referencia.get_style_context()->get_font();
  EXPECT_EQ(fonte.get_size(), esperada.get_size()) << "11.5 as the kit writes text sizes";
  EXPECT_EQ(fonte.get_weight(), Pango::WEIGHT_BOLD);
}

TEST_F(DialogoDeAtalhosTest, TheHelpOpensInTwoColumnsWideAndClosesByEscapeButtonAndBarrier) {
  abrir(1920, 1080);
  auto fim = watch(shell::mostrarAjudaDeAtalhos(nav_.get()));
  ASSERT_TRUE(runMainLoopUntil([&] { return dialogo() != nullptr; }));
  auto* d = dialogo();
  // The column count is settled by the layout, after the dialog already exists, so it has to be
  // awaited separately.
  ASSERT_TRUE(runMainLoopUntil([&] { return ShortcutsAccess::twoColumns(d->conteudo()); }, 5s));
  EXPECT_EQ(d->titulo(), l10n::lookupAppLocalizations(l10n::AppLocale("en"))->keyboardShortcutsTitle());
  EXPECT_EQ(d->icone(), "keyboard");
  EXPECT_LE(d->get_allocated_width(), core::scaledPx(860));
  runMainLoopFor(700ms);
  foto("help_1920x1080.png");
  tecla("Escape");
  ASSERT_TRUE(runMainLoopUntil([&] { return fim->done; }, 5s));

  fim = watch(shell::mostrarAjudaDeAtalhos(nav_.get()));
  // A click needs a dialog that is on screen, not just created, so this waits for it to be mapped
  // as well; the pause after it leaves time for the opening to settle.
  ASSERT_TRUE(runMainLoopUntil([&] { return dialogo() != nullptr && dialogo()->get_mapped(); }));
  runMainLoopFor(300ms);
  clicarEm(10, 10);  // the barrier
  ASSERT_TRUE(runMainLoopUntil([&] { return fim->done; }, 5s));

  fim = watch(shell::mostrarAjudaDeAtalhos(nav_.get()));
  ASSERT_TRUE(runMainLoopUntil([&] { return dialogo() != nullptr && dialogo()->get_mapped(); }));
  runMainLoopFor(300ms);
  std::vector<ui_kit::BotaoDeIconeDesktop*> botoes;
  ui_kit::test::allOf(dialogo(), botoes);
  // Finding exactly one button also makes sure that the click below hits the close button and not
  // some action.
  ASSERT_EQ(botoes.size(), 1u) << "a close button and no action buttons";
  int x = 0, y = 0;
  // Converts the button's centre from its own coordinates to those of the window, which is what
  // the click helper expects.
  ASSERT_TRUE(botoes[0]->translate_coordinates(*janela_, botoes[0]->get_allocated_width() / 2,
                                               botoes[0]->get_allocated_height() / 2, x, y));
  clicarEm(x, y);
  ASSERT_TRUE(runMainLoopUntil([&] { return fim->done; }, 5s));
}

// At zoom 1.5 a 980 px window offers about 980 / 1.5 = 653 unscaled px, below the 700 needed for
// two columns. The same window at 1.0 has enough, and so has 1920 px at 1.5, with 1280.
TEST_F(DialogoDeAtalhosTest, AtTheDesktopZoomInASmallWindowTheGroupsStandInOneColumn) {
  struct Caso {
    int largura, altura;
    double zoom;
    bool duas;
    const char* foto;
  } casos[] = {
      {980, 620, 1.5, false, "help_980x620_zoom15.png"},
      {980, 620, 1.0, true, "help_980x620.png"},
      {1920, 1080, 1.5, true, "help_1920x1080_zoom15.png"},
  };
  for (const auto& c : casos) {
    // Set before the window and dialog are built, so they are laid out at this zoom from the
    // start.
    core::setGlobalUiZoom(c.zoom);
    abrir(c.largura, c.altura);
    auto fim = watch(shell::mostrarAjudaDeAtalhos(nav_.get()));
    ASSERT_TRUE(runMainLoopUntil([&] { return dialogo() != nullptr && dialogo()->get_mapped(); }));
    runMainLoopFor(700ms);
    EXPECT_EQ(ShortcutsAccess::twoColumns(dialogo()->conteudo()), c.duas) << c.foto;
    EXPECT_LE(dialogo()->get_allocated_width(), janela_->get_allocated_width()) << "the dialog fits the window";
    EXPECT_LE(dialogo()->get_allocated_height(), janela_->get_allocated_height());
    foto(c.foto);
    tecla("Escape");
    ASSERT_TRUE(runMainLoopUntil([&] { return fim->done; }, 5s));
    // The next case opens its own window, so the navigator and then its window go first, in the
    // same order as at the end of a test.
    nav_.reset();
    janela_.reset();
    runMainLoopFor(50ms);
  }
}

}  // namespace
