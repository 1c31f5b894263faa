// The settings screen's frame and building blocks in a real window, driven by real clicks and
// keys, over the real navigation state. Set NARVO_CAPTURAS to a folder to keep screenshots.
#include <gtkmm/viewport.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/settings/ui/blocos_das_configuracoes.hpp"
#include "app/settings/ui/segmented_control.hpp"
#include "app/settings/ui/seletor_de_ajuste.hpp"
#include "app/settings/ui/settings_dropdown.hpp"
#include "app/settings/ui/settings_group.hpp"
#include "app/settings/ui/settings_page.hpp"
#include "app/settings/ui/settings_row.hpp"
#include "app/settings/ui/settings_screen.hpp"
#include "app/settings/ui/settings_switch.hpp"
#include "app/settings/ui/settings_tab_item.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/ui/lista_de_opcoes_desktop.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/app/settings/ui/settings_row_test_access.hpp"
#include "tests/app/settings/ui/settings_screen_test_access.hpp"
#include "tests/app/shell/navegacao_desktop_test_access.hpp"
#include "tests/app/settings/ui/settings_switch_test_access.hpp"

// What the tests read of SeletorDeAjuste, SettingsGroup and SettingsTabItem: test support,
// outside the product classes.
namespace narvo::settings::test {

// These access types stand outside the unnamed namespace below, because a type declared in there
// would be a different one from any that a product header can name.
struct SeletorDeAjusteTestAccess {
  // The shown option's label: the marked one's, else the first's.
  static std::string shownLabel(const SeletorDeAjuste& t) { return t.rotuloMostrado(); }
};

struct SettingsGroupTestAccess {
  static std::size_t rowCount(const SettingsGroup& t) { return t.linhas_; }
};

// During a tab change the value lies between the two end heights, so a test that wants the final
// one must wait for the transition first.
struct SettingsTabItemTestAccess {
  // The bar's height as drawn now, in logical px.
  static double barHeight(const SettingsTabItem& t) { return t.alturaDaBarra_; }
};

}  // namespace narvo::settings::test

using NavigationAccess = narvo::shell::test::NavegacaoDesktopTestAccess;
using SwitchAccess = narvo::settings::test::SettingsSwitchTestAccess;
using TabItemAccess = narvo::settings::test::SettingsTabItemTestAccess;
using SettingsRowAccess = narvo::settings::test::SettingsRowTestAccess;
using SettingsScreenAccess = narvo::settings::test::SettingsScreenTestAccess;
using SettingsGroupAccess = narvo::settings::test::SettingsGroupTestAccess;
using SettingSelectorAccess = narvo::settings::test::SeletorDeAjusteTestAccess;

namespace narvo::settings::test {
namespace {

using namespace std::chrono_literals;
using shell::AbaDeConfiguracoes;
using ui_kit::test::achar;
using ui_kit::test::widgetNamed;

// Gives the tests fixed English texts and helpers for holders of a known width, screenshots, the
// open menu and pixel counts. The locale is set for the whole process, so it is cleared again at
// the end.
class BlocosDasConfiguracoes : public ui_kit::test::KitGuiTest {
 protected:
  void SetUp() override {
    KitGuiTest::SetUp();
    l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("en")));
  }
  void TearDown() override {
    // The base class takes its window down while the texts are still set; clearing them first
    // could leave a widget without them on its way out.
    KitGuiTest::TearDown();
    l10n::setCurrentLocalizations(nullptr);
  }
  // A horizontal holder exactly `largura` wide, so what it holds gets that width.
  Gtk::Box& caixaDeLargura(int largura) {
    auto* caixa = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    caixa->set_size_request(largura, -1);
    // A size request is just a minimum. Without the start alignment the page would stretch the
    // holder to its own width.
    caixa->set_halign(Gtk::ALIGN_START);
    adicionar(*caixa);
    return *caixa;
  }
  // Does nothing unless the variable is set. With it, the 300 ms wait lets running animations
  // settle before the picture, so code after a call must not count on catching an animation
  // halfway.
  void capturar(const std::string& nome) {
    const char* pasta = std::getenv("NARVO_CAPTURAS");
    if (!pasta) return;
    narvo::test::runMainLoopFor(300ms);
    narvo::test::saveWidgetScreenshot(GTK_WIDGET(janela_->gobj()), std::filesystem::path(pasta) / (nome + ".png"));
  }
  // Searches from the navigation widget, not from the button that opened the menu, and gives null
  // while no menu is open.
  ui_kit::ListaDeOpcoesDesktop* menuAberto() { return achar<ui_kit::ListaDeOpcoesDesktop>(nav_.get()); }
  // How many of the pixels drawn in the middle of w's box (half its width, a third of its height:
  // clear of rounded corners, across a centred label) are near white and how many are dark.
  struct Tinta {
    int claros = 0, escuros = 0, total = 0;
  };
  // Reads back what was really drawn, which is why it first lets the loop run and the display
  // catch up. The allocation is used as a position in the widget's window, which holds for a
  // widget that has no window of its own.
  Tinta tintaNoMeio(Gtk::Widget& w) {
    narvo::test::runMainLoopFor(200ms);
    gdk_display_sync(gdk_display_get_default());
    Tinta t;
    const auto a = w.get_allocation();
    // For a box 80 wide and 30 high this reads 40 by 10 pixels, starting 20 from its left edge and
    // 10 from its top.
    GdkPixbuf* p = gdk_pixbuf_get_from_window(gtk_widget_get_window(w.gobj()), a.get_x() + a.get_width() / 4,
                                              a.get_y() + a.get_height() / 3, a.get_width() / 2, a.get_height() / 3);
    // With no picture all counts stay 0, and the callers' strict comparisons with shares of the
    // total then fail instead of passing on nothing.
    if (!p) return t;
    const int canais = gdk_pixbuf_get_n_channels(p), passo = gdk_pixbuf_get_rowstride(p);
    const guchar* px = gdk_pixbuf_get_pixels(p);
    for (int y = 0; y < gdk_pixbuf_get_height(p); ++y)
      for (int x = 0; x < gdk_pixbuf_get_width(p); ++x) {
        // Rows may be padded, so the step from one row to the next is the row stride and not the
        // width times the channels.
        const guchar* c = px + y * passo + x * canais;
        const int menor = std::min({c[0], c[1], c[2]}), maior = std::max({c[0], c[1], c[2]});
        // Near white needs even the darkest channel at 235 or more, and dark needs even the
        // brightest at 90 or less. A strong colour such as pure red, with 255 and 0, is therefore
        // neither.
        t.claros += menor >= 235;
        t.escuros += maior <= 90;
        ++t.total;
      }
    g_object_unref(p);
    return t;
  }
};

TEST(RegraDoEstreito, StacksOnlyWithTheFlagATrailingControlAndUnder470) {
  struct Caso {
    bool flag, trailing;
    double largura;
    bool empilha;
  } casos[] = {{true, true, 469, true},   {true, true, 470, false}, {true, true, 469.5, true},
               {false, true, 300, false}, {true, false, 300, false}};
  for (const auto& c : casos)
    EXPECT_EQ(empilharNoEstreito(c.flag, c.trailing, c.largura), c.empilha) << c.flag << c.trailing << c.largura;
}

TEST_F(BlocosDasConfiguracoes, ADropdownWithAnUnknownValueShowsTheFirstOptionAndMarksNone) {
  std::vector<int> escolhidos;
  std::vector<DropdownOption<int>> opcoes = {{10, "Ten seconds"}, {30, "Thirty seconds"}, {60, "One minute"}};
  // 20 is not among the options. The control must show some label all the same, but without
  // claiming in the menu that this option is chosen.
  auto* desconhecido = Gtk::make_managed<SettingsDropdown<int>>(20, opcoes, [&](const int& v) { escolhidos.push_back(v); });
  auto* conhecido = Gtk::make_managed<SettingsDropdown<int>>(30, opcoes, [&](const int& v) { escolhidos.push_back(v); });
  auto& linha = caixaDeLargura(600);
  linha.pack_end(*desconhecido, Gtk::PACK_SHRINK);
  linha.pack_end(*conhecido, Gtk::PACK_SHRINK);
  linha.show_all();
  narvo::test::runMainLoopFor(100ms);

  EXPECT_EQ(SettingSelectorAccess::shownLabel(*desconhecido), "Ten seconds");
  EXPECT_EQ(SettingSelectorAccess::shownLabel(*conhecido), "Thirty seconds");
  // Reads the entries the menu would get, without opening it.
  auto marcas = [](const SeletorDeAjuste& s) {
    std::vector<bool> m;
    for (const auto& i : s.itensDoMenu()) m.push_back(i.marcado);
    return m;
  };
  EXPECT_EQ(marcas(*desconhecido), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(marcas(*conhecido), (std::vector<bool>{false, true, false}));

  // A click opens the shared menu, right-aligned with the button and 6 px under it; Escape
  // dismisses it without a choice.
  clicarNoMeio(*desconhecido);
  ASSERT_TRUE(esperar([&] { return menuAberto() != nullptr; }));
  auto* menu = menuAberto();
  int bx = 0, by = 0;
  // Takes the button's bottom right corner into the window's coordinates, so that it can be
  // compared with the menu's position.
  desconhecido->translate_coordinates(*janela_, desconhecido->get_allocated_width(), desconhecido->get_allocated_height(), bx, by);
  narvo::test::runMainLoopFor(300ms);
  const auto pos = menu->posicao();
  // The right edges are compared, left plus width, since the menu may be wider than the button
  // that opens it.
  EXPECT_NEAR(pos.esquerda + pos.largura, bx, 2);
  EXPECT_NEAR(pos.topo, by + 6, 2);
  EXPECT_NEAR(pos.largura, kLarguraDoMenuDoSeletor, 1);
  capturar("seletor_aberto");
  tecla("Escape");
  ASSERT_TRUE(esperar([&] { return nav_->modalCount() == 0; }));
  EXPECT_TRUE(escolhidos.empty());

  // With the keyboard: Enter opens, Down moves to the first entry, Enter picks it; choosing the
  // first entry of the unknown value stores that value.
  desconhecido->grab_focus();
  tecla("Return");
  ASSERT_TRUE(esperar([&] { return menuAberto() != nullptr; }));
  // The wait gives the open menu time to take the keyboard, as a key sent too early could still go
  // to the button.
  narvo::test::runMainLoopFor(250ms);
  tecla("Down");
  tecla("Return");
  ASSERT_TRUE(esperar([&] { return !escolhidos.empty(); }));
  // No entry was marked, so the first Down lands on the first one. Its label was already shown on
  // the button, yet 10 is reported, because showing it had stored nothing.
  EXPECT_EQ(escolhidos, (std::vector<int>{10}));
}

TEST_F(BlocosDasConfiguracoes, ASegmentedControlWithoutAMatchHighlightsNoSegmentAndASelectedOneStillChooses) {
  std::vector<int> escolhidos;
  std::vector<std::pair<int, std::string>> opcoes = {{5, "5s"}, {10, "10s"}, {15, "15s"}};
  // Both controls report into one list, so the final check covers the order of the choices as well
  // as their values.
  auto* semPar = Gtk::make_managed<SegmentedControl<int>>(20, opcoes, [&](const int& v) { escolhidos.push_back(v); });
  auto* comPar = Gtk::make_managed<SegmentedControl<int>>(10, opcoes, [&](const int& v) { escolhidos.push_back(v); });
  auto& linha = caixaDeLargura(600);
  linha.pack_start(*semPar, Gtk::PACK_SHRINK);
  linha.pack_start(*comPar, Gtk::PACK_SHRINK);
  linha.show_all();
  narvo::test::runMainLoopFor(100ms);

  EXPECT_EQ(semPar->destacado(), std::nullopt);
  // Besides the missing index, no highlight widget may exist, so a leftover highlight on the wrong
  // segment would be caught.
  EXPECT_EQ(widgetNamed(semPar, "segmento_destacado"), nullptr);
  EXPECT_EQ(comPar->destacado(), std::optional<std::size_t>(1));
  ASSERT_EQ(comPar->segmentos().size(), 3u);
  for (auto* s : comPar->segmentos()) EXPECT_GE(s->get_allocated_width(), core::scaledPx(40));
  capturar("segmentos");
  // The selected segment is filled white with dark text on it; the others have no fill.
  const auto selecionado = tintaNoMeio(*comPar->segmentos()[1]);
  // In an area of 400 pixels, for example, more than 100 must be near white here and fewer than 40
  // in the segment that is not selected.
  EXPECT_GT(selecionado.claros, selecionado.total / 4);
  EXPECT_GE(selecionado.escuros, 8) << "the selected label must not be white on white";
  const auto outro = tintaNoMeio(*comPar->segmentos()[0]);
  EXPECT_LT(outro.claros, outro.total / 10);

  clicarNoMeio(*comPar->segmentos()[1]);  // already selected: still reported
  clicarNoMeio(*semPar->segmentos()[2]);
  comPar->segmentos()[0]->grab_focus();
  tecla("space");
  // 10 is the click on the segment already selected, 15 the click in the control without a match,
  // and 5 the space key on the first segment.
  EXPECT_EQ(escolhidos, (std::vector<int>{10, 15, 5}));
}

// Two rows one pixel apart stand on either side of the limit. A third, much narrower row does not
// ask for stacking and must stay on one line.
TEST_F(BlocosDasConfiguracoes, ARowWithADropdownStacksItUnderItsTitleBelow470AndKeepsItBesideAt470) {
  auto linhaCom = [](int largura, Gtk::Box& caixa) {
    SettingsRowOptions o;
    o.title = "Category order for movies, at " + std::to_string(largura);
    o.icon = "sort";
    // The drop-down is created as managed, so the widget tree it is put into takes care of
    // deleting it.
    o.trailing = Gtk::make_managed<SettingsDropdown<int>>(1, std::vector<DropdownOption<int>>{{1, "Recommended"}, {2, "A to Z"}},
                                                         [](const int&) {});
    o.stackTrailingWhenNarrow = true;
    auto* linha = Gtk::make_managed<SettingsRow>(std::move(o));
    caixa.pack_start(*linha, Gtk::PACK_EXPAND_WIDGET);
    caixa.show_all();
    return linha;
  };
  auto* estreita = linhaCom(469, caixaDeLargura(469));
  auto* larga = linhaCom(470, caixaDeLargura(470));
  SettingsRowOptions semFlag;
  semFlag.title = "A switch row stays on one line";
  semFlag.trailing = Gtk::make_managed<SettingsSwitch>(true, [](bool) {}, "Switch");
  auto* comInterruptor = Gtk::make_managed<SettingsRow>(std::move(semFlag));
  caixaDeLargura(300).pack_start(*comInterruptor, Gtk::PACK_EXPAND_WIDGET);
  comInterruptor->show_all();
  // Waits for the stacked row first. Checked before the layout has settled, the rows expected to
  // be unstacked would pass without proving anything.
  ASSERT_TRUE(esperar([&] { return SettingsRowAccess::trailingStacked(*estreita); }));
  narvo::test::runMainLoopFor(200ms);

  EXPECT_EQ(estreita->get_allocated_width(), 469);
  EXPECT_EQ(larga->get_allocated_width(), 470);
  EXPECT_TRUE(SettingsRowAccess::trailingStacked(*estreita));
  EXPECT_FALSE(SettingsRowAccess::trailingStacked(*larga));
  EXPECT_FALSE(SettingsRowAccess::trailingStacked(*comInterruptor));
  // Stacked: the drop-down sits under the title, left-aligned with it.
  auto* seletor = achar<SeletorDeAjuste>(estreita);
  int sx = 0, sy = 0, tx = 0, ty = 0;
  // Both corners are taken in the row's own coordinates, so equal x values mean the control is
  // aligned with the title and not with the icon before it.
  seletor->translate_coordinates(*estreita, 0, 0, sx, sy);
  SettingsRowAccess::titleLabel(*estreita).translate_coordinates(*estreita, 0, 0, tx, ty);
  EXPECT_GT(sy, ty + SettingsRowAccess::titleLabel(*estreita).get_allocated_height() - 1);
  EXPECT_EQ(sx, tx);
  auto* seletorLargo = achar<SeletorDeAjuste>(larga);
  // tx, ty, sx and sy are used again for the wide row; both pairs are refilled before they are
  // compared.
  SettingsRowAccess::titleLabel(*larga).translate_coordinates(*larga, 0, 0, tx, ty);
  seletorLargo->translate_coordinates(*larga, 0, 0, sx, sy);
  EXPECT_GT(sx, tx + SettingsRowAccess::titleLabel(*larga).get_allocated_width() - 1);
  capturar("linhas_estreita_e_larga");

  // Widened past the rule, the stacked row puts it back beside the title.
  static_cast<Gtk::Widget*>(estreita->get_parent())->set_size_request(520, -1);
  // The row grew from 469 to at least 520, which shows that the rule is applied again on a later
  // width and not just on the first.
  ASSERT_TRUE(esperar([&] { return !SettingsRowAccess::trailingStacked(*estreita); }));
}

// The widths go up and down twice, because a page that has once been wide must not hold the window
// open afterwards.
TEST_F(BlocosDasConfiguracoes, APageFollowsTheWindowWideAndNarrowAgainWithItsColumnAtMost820) {
  auto* pagina = Gtk::make_managed<SettingsPage>("Playback", std::string("How videos and live channels play"));
  SettingsRowOptions o;
  o.title = "Short skip, the jump of the arrow keys and of the skip buttons on the player";
  o.icon = "fast_forward";
  o.trailing = Gtk::make_managed<SegmentedControl<int>>(
      10, std::vector<std::pair<int, std::string>>{{5, "5 s"}, {10, "10 s"}, {15, "15 s"}, {30, "30 s"}}, [](const int&) {});
  o.stackTrailingWhenNarrow = true;
  auto* linha = Gtk::make_managed<SettingsRow>(std::move(o));
  auto* grupo = Gtk::make_managed<SettingsGroup>(std::string("Player"));
  grupo->addRow(linha);
  pagina->append(grupo);
  pagina->set_size_request(-1, 400);
  adicionar(*pagina);
  int minimo = 0, natural = 0;
  // Taken before the page has been wide, as the minimum that each later width is compared with.
  pagina->get_preferred_width(minimo, natural);
  const int margens = pagina->content().get_margin_start() + pagina->content().get_margin_end();

  // The window's content starts 40 px in; each width is laid out before the next.
  for (int janela : {1600, 700, 1400, 660}) {
    SCOPED_TRACE(janela);
    janela_->resize(janela, 700);
    // The page must reach its new width as well as the window, or the checks below would still
    // measure the previous layout.
    ASSERT_TRUE(esperar([&] { return janela_->get_allocated_width() == janela && pagina->get_allocated_width() == janela - 40; },
                        5s))
        << "the window is " << janela_->get_allocated_width() << " wide";
    // A window of 700 gives a page of 660, and the column takes that less its margins unless the
    // cap is lower. On a wide window the cap decides.
    const int coluna = std::min(janela - 40 - margens, core::scaledPx(kLarguraMaximaDaPagina));
    ASSERT_TRUE(esperar([&] { return pagina->content().get_allocated_width() == coluna; }));
    // The expected state is worked out from the row's real width turned into logical pixels, so
    // the check holds at other interface scales too.
    ASSERT_TRUE(esperar([&] { return SettingsRowAccess::trailingStacked(*linha) == (core::logicalWidthFor(linha->get_allocated_width()) < kLarguraEstreitaDaLinha); }));
    EXPECT_LE(linha->get_allocated_width(), coluna);
    int m = 0, n = 0;
    // The minimum is asked for again at each width. A row that kept its unstacked minimum would
    // raise it and stop the window from reaching the next narrow size.
    pagina->get_preferred_width(m, n);
    EXPECT_EQ(m, minimo) << "being wide once must not raise the page's minimum";
    capturar("pagina_" + std::to_string(janela));
  }
}

TEST_F(BlocosDasConfiguracoes, ARowWithoutAnActionNeitherLightensNorTakesFocusNorShowsTheHand) {
  int toques = 0;
  SettingsRowOptions inerte;
  inerte.title = "Version";
  inerte.subtitle = "1.0.0";
  inerte.icon = "info_outline";
  // The chevron is switched on without an action, to show that it alone does not make the row
  // respond.
  inerte.showChevron = true;
  auto* semAcao = Gtk::make_managed<SettingsRow>(std::move(inerte));
  SettingsRowOptions ativa;
  ativa.title = "Reset All";
  ativa.destructive = true;
  ativa.icon = "restart_alt";
  ativa.onTap = [&] { ++toques; };
  auto* comAcao = Gtk::make_managed<SettingsRow>(std::move(ativa));
  SettingsRowOptions tingida;
  tingida.title = "Accent";
  tingida.icon = "palette";
  tingida.accent = ui_kit::hex(0x34C759);
  // This row asks for both colours at once, so the check on its icon can show which one takes
  // precedence.
  tingida.destructive = true;
  auto* comCor = Gtk::make_managed<SettingsRow>(std::move(tingida));
  auto* grupo = Gtk::make_managed<SettingsGroup>(std::string("About"), std::string("A footer line"));
  // addRow returns the group, which allows the calls to be chained; the rows appear in the order
  // they are added.
  grupo->addRow(semAcao).addRow(comAcao).addRow(comCor);
  caixaDeLargura(560).pack_start(*grupo, Gtk::PACK_EXPAND_WIDGET);
  grupo->show_all();
  narvo::test::runMainLoopFor(150ms);

  EXPECT_FALSE(semAcao->get_can_focus());
  EXPECT_EQ(semAcao->opcoes().cursor, std::optional<std::string>("default"));
  apontar(*semAcao, 30, semAcao->get_allocated_height() / 2);
  // Both the recorded state and the style class are checked, as the class is what could still
  // lighten the row on screen.
  EXPECT_FALSE(semAcao->estado().hovered);
  EXPECT_FALSE(semAcao->get_style_context()->has_class("hover"));
  // A real click at the current pointer position. A result other than 0 means the tool could not
  // be run or failed, which ends the test instead of letting it go on without a click.
  ASSERT_EQ(std::system("xdotool click 1"), 0);
  narvo::test::runMainLoopFor(100ms);

  apontar(*comAcao, 30, comAcao->get_allocated_height() / 2);
  EXPECT_TRUE(comAcao->estado().hovered);
  EXPECT_TRUE(comAcao->get_can_focus());
  ASSERT_EQ(std::system("xdotool click 1"), 0);
  narvo::test::runMainLoopFor(100ms);
  comAcao->grab_focus();
  tecla("Return");
  tecla("space");
  // One click, Return and space make three, so each way of activating the row counted exactly
  // once.
  EXPECT_EQ(toques, 3);

  EXPECT_EQ(SettingsRowAccess::titleColor(*comAcao), ui_kit::paleta::vermelhoDePerigo);
  EXPECT_EQ(SettingsRowAccess::iconColor(*comAcao), ui_kit::paleta::vermelhoDePerigo);
  EXPECT_EQ(SettingsRowAccess::iconColor(*comCor), ui_kit::hex(0x34C759)) << "the accent wins over the destructive red";
  EXPECT_EQ(SettingsRowAccess::titleColor(*semAcao), ui_kit::paleta::textoClaro);
  auto* rotulo = widgetNamed<Gtk::Label>(grupo, "rotulo_do_grupo");
  ASSERT_NE(rotulo, nullptr);
  // The group was given "About" and shows its label in capitals.
  EXPECT_EQ(rotulo->get_text(), "ABOUT");
  // Three rows were added; the label above and the footer below are not counted as rows.
  EXPECT_EQ(SettingsGroupAccess::rowCount(*grupo), 3u);
  capturar("grupo_de_linhas");
}

// The switch asks and does not decide: it passes on the opposite of its value, and its look
// changes when setValue is called, not by the click.
TEST_F(BlocosDasConfiguracoes, ASwitchReportsTheNegatedValueAndShowsOnlyWhatItIsGiven) {
  std::vector<bool> pedidos;
  auto* interruptor = Gtk::make_managed<SettingsSwitch>(false, [&](bool v) { pedidos.push_back(v); }, "Adult content");
  caixaDeLargura(200).pack_start(*interruptor, Gtk::PACK_SHRINK);
  interruptor->show_all();
  narvo::test::runMainLoopFor(100ms);
  clicarNoMeio(*interruptor);
  EXPECT_EQ(pedidos.size(), 1u) << "a click";
  interruptor->grab_focus();
  tecla("space");
  // The value stays false throughout, so the click and the key both ask for its opposite, true. A
  // switch that flipped itself would have asked for true and then false.
  EXPECT_EQ(pedidos, (std::vector<bool>{true, true})) << "no state of its own: still off, so each asks for on";
  EXPECT_FALSE(interruptor->value());
  EXPECT_EQ(SwitchAccess::thumbPosition(*interruptor), 0.0);
  EXPECT_EQ(interruptor->get_accessible()->get_name(), "Adult content");

  interruptor->setValue(true);
  // Short enough to catch the thumb on its way; the wait further down gives it up to a second to
  // arrive at exactly 1.0.
  narvo::test::runMainLoopFor(60ms);
  EXPECT_GT(SwitchAccess::thumbPosition(*interruptor), 0.0);
  EXPECT_LT(SwitchAccess::thumbPosition(*interruptor), 1.0) << "glides";
  ASSERT_TRUE(esperar([&] { return SwitchAccess::thumbPosition(*interruptor) == 1.0; }, 1s));
  // The focus is still on the switch from the space key above. Its value is true now, so this asks
  // for false.
  tecla("Return");
  EXPECT_EQ(pedidos.back(), false);
}

// Adds the navigation state that the screen follows. It is installed in the root scope before a
// screen is built, and each test keeps its own reference to change the tab from outside.
class TelaDeConfiguracoes : public BlocosDasConfiguracoes {
 protected:
  void SetUp() override {
    BlocosDasConfiguracoes::SetUp();
    navegacao_ = std::make_shared<shell::NavegacaoDesktop>();
    ui_kit::ProviderScope::root().install(navegacao_);
  }
  void TearDown() override {
    // Removed from the scope while the window still stands; navegacao_ keeps the object alive
    // until after the base class has taken the window down.
    ui_kit::ProviderScope::root().remove<shell::NavegacaoDesktop>();
    BlocosDasConfiguracoes::TearDown();
  }
  SettingsScreen& abrir() {
    auto* tela = Gtk::make_managed<SettingsScreen>(*pagina_);
    tela->set_size_request(900, 560);
    adicionar(*tela);
    return *tela;
  }
  // Gives an empty name while there is no section, so the waits on it can poll at any moment
  // without a null pointer.
  std::string secaoMostrada(SettingsScreen& t) { return SettingsScreenAccess::currentSection(t) ? SettingsScreenAccess::currentSection(t)->get_name() : ""; }
  std::shared_ptr<shell::NavegacaoDesktop> navegacao_;
};

// The tabs are compared by position in three places: the caption, kAbasDeConfiguracoes and the
// selected mark. A tab that is moved must therefore move in both lists.
TEST_F(TelaDeConfiguracoes, OpensOnAccountListsTheTenTabsInOrderAndEachShowsItsTitledPage) {
  auto& tela = abrir();
  ASSERT_EQ(SettingsScreenAccess::tabItems(tela).size(), 10u);
  const std::vector<std::string> legendas = {"Account",   "Lists",         "Playback",      "Appearance",
                                             "Language",  "Downloads",     "Parental Control", "Program Guide",
                                             "This computer", "About"};
  for (std::size_t i = 0; i < 10; ++i) {
    // The accessible name is compared, so the test also covers what a screen reader would
    // announce.
    EXPECT_EQ(SettingsScreenAccess::tabItems(tela)[i]->get_accessible()->get_name(), legendas[i]);
    EXPECT_EQ(SettingsScreenAccess::tabItems(tela)[i]->selected(), i == 0);
  }
  EXPECT_EQ(secaoMostrada(tela), "secao_conta");
  auto* barra = widgetNamed(&tela, "barra_de_configuracoes");
  ASSERT_NE(barra, nullptr);
  EXPECT_EQ(barra->get_allocated_width(), core::scaledPx(252));
  capturar("tela_conta");

  // Every tab by a click: the notifier follows, the section is its titled page.
  for (std::size_t i = 1; i < 10; ++i) {
    clicarNoMeio(*SettingsScreenAccess::tabItems(tela)[i]);
    // The notifier is checked straight after the click, but the section with a wait, because the
    // screen follows the notifier.
    EXPECT_EQ(navegacao_->abaDeConfiguracoes.value(), kAbasDeConfiguracoes[i]);
    ASSERT_TRUE(esperar([&] { return secaoMostrada(tela) == nomeDaSecao(kAbasDeConfiguracoes[i]); }));
    auto* pagina = dynamic_cast<SettingsPage*>(SettingsScreenAccess::currentSection(tela));
    // The title is compared just for sections that are a SettingsPage; for another kind of widget
    // the name of the section has to do.
    if (pagina) EXPECT_EQ(pagina->title(), legendas[i]);
    // Goes through all ten items for each tab, so an earlier tab that stayed selected would be
    // noticed.
    for (std::size_t j = 0; j < 10; ++j) EXPECT_EQ(SettingsScreenAccess::tabItems(tela)[j]->selected(), j == i);
  }
  EXPECT_TRUE(NavigationAccess::historicoDeVolta(*navegacao_).empty()) << "a tab change makes no history entry";
  ASSERT_TRUE(esperar([&] { return !SettingsScreenAccess::inTransition(tela); }));
  // Counted after the transition, since the old section remains in the stack until the fade is
  // over.
  EXPECT_EQ(achar<Gtk::Stack>(&tela)->get_children().size(), 1u) << "the old sections are gone after the fade";
}

TEST_F(TelaDeConfiguracoes, AChangeAnimatesWhileTheSameTabAgainDoesNot) {
  auto& tela = abrir();
  clicarNoMeio(*SettingsScreenAccess::tabItems(tela)[2]);
  // Checked right after the click and without a wait, while the animation is still running.
  EXPECT_TRUE(SettingsScreenAccess::inTransition(tela));
  auto* nova = SettingsScreenAccess::currentSection(tela);
  EXPECT_GT(nova->get_margin_top(), 0) << "the new section starts below its place";
  EXPECT_EQ(achar<Gtk::Stack>(&tela)->get_children().size(), 2u) << "both stand during the change";
  ASSERT_TRUE(esperar([&] { return !SettingsScreenAccess::inTransition(tela); }, 2s));
  EXPECT_EQ(nova->get_margin_top(), 0);
  // The bar of the chosen tab is compared with a small allowance for its growing, while that of
  // the tab left behind must be back at exactly 0.
  EXPECT_GT(TabItemAccess::barHeight(*SettingsScreenAccess::tabItems(tela)[2]), 17.9);
  EXPECT_EQ(TabItemAccess::barHeight(*SettingsScreenAccess::tabItems(tela)[0]), 0.0);

  clicarNoMeio(*SettingsScreenAccess::tabItems(tela)[2]);
  EXPECT_FALSE(SettingsScreenAccess::inTransition(tela));
  // The same pointer shows that the section was kept, so whatever the user had entered there would
  // not be lost.
  EXPECT_EQ(SettingsScreenAccess::currentSection(tela), nova) << "not built again";
}

// Goes wide and narrow twice, as a section that kept its wide size would push past the window or
// hide behind the sidebar on the way back.
TEST_F(TelaDeConfiguracoes, AWindowMadeWideShrinksBackWithTheSectionBesideTheSidebar) {
  auto& tela = abrir();
  auto* barra = widgetNamed(&tela, "barra_de_configuracoes");
  ASSERT_NE(barra, nullptr);
  for (int janela : {1800, 1000, 1600, 980}) {
    SCOPED_TRACE(janela);
    janela_->resize(janela, 700);
    ASSERT_TRUE(esperar([&] { return janela_->get_allocated_width() == janela && tela.get_allocated_width() == janela - 40; }, 5s))
        << "the window is " << janela_->get_allocated_width() << " wide";
    // The section takes the rest of the width, whatever width came before.
    ASSERT_TRUE(esperar([&] {
      auto* secao = SettingsScreenAccess::currentSection(tela);
      // A window of 1000 gives a screen of 960. At scale 1 the sidebar takes 252 and one more
      // pixel is left out, so the section gets 707.
      return secao && secao->get_allocated_width() == tela.get_allocated_width() - barra->get_allocated_width() - 1;
    }));
  }
  capturar("tela_estreita_de_novo");
}

TEST_F(TelaDeConfiguracoes, TheKeyboardReachesEveryTabAndChoosesWithEnterOrSpace) {
  auto& tela = abrir();
  SettingsScreenAccess::tabItems(tela)[0]->grab_focus();
  // Three steps from the first item reach index 3, so each tab is one stop and nothing between
  // them takes the focus.
  for (int i = 0; i < 3; ++i) tecla("Tab");
  EXPECT_TRUE(SettingsScreenAccess::tabItems(tela)[3]->has_focus());
  tecla("Return");
  EXPECT_EQ(navegacao_->abaDeConfiguracoes.value(), AbaDeConfiguracoes::aparencia);
  tecla("Tab");
  tecla("space");
  EXPECT_EQ(navegacao_->abaDeConfiguracoes.value(), AbaDeConfiguracoes::idioma);
  // Building the new section must not draw the focus to itself, or the next Tab would go on from
  // there and not from the sidebar.
  EXPECT_TRUE(SettingsScreenAccess::tabItems(tela)[4]->has_focus()) << "the sidebar keeps the focus through the change";
  capturar("tela_idioma_teclado");
}

// The tab outlives a visit to another section, but three events reset it to the account tab:
// reiniciar, aoTrocarDeConta and abrirConfiguracoesDaConta. The open screen must follow each of
// them through the notifier.
TEST_F(TelaDeConfiguracoes, ASignOutASourceChangeOrAnotherScreenOpeningAccountSettingsBringsBackTheAccountTab) {
  auto& tela = abrir();
  clicarNoMeio(*SettingsScreenAccess::tabItems(tela)[6]);
  ASSERT_EQ(navegacao_->abaDeConfiguracoes.value(), AbaDeConfiguracoes::controleParental);
  navegacao_->selecionarSecao(shell::SecaoDesktop::inicio);
  EXPECT_EQ(navegacao_->abaDeConfiguracoes.value(), AbaDeConfiguracoes::controleParental)
      << "leaving the section keeps the tab";

  navegacao_->reiniciar();  // what a sign-out runs
  EXPECT_EQ(navegacao_->abaDeConfiguracoes.value(), AbaDeConfiguracoes::conta);
  ASSERT_TRUE(esperar([&] { return secaoMostrada(tela) == "secao_conta"; }));
  EXPECT_TRUE(SettingsScreenAccess::tabItems(tela)[0]->selected());

  // A change of source (the start-up flow back at its picker) does the same.
  navegacao_->abaDeConfiguracoes.setValue(AbaDeConfiguracoes::downloads);
  ASSERT_TRUE(esperar([&] { return secaoMostrada(tela) == "secao_downloads"; }));
  // Another tab was set and shown just before, so the return to the account tab can come from this
  // call alone. It also leads back to the start section.
  navegacao_->aoTrocarDeConta();
  EXPECT_EQ(navegacao_->secao(), shell::SecaoDesktop::inicio);
  ASSERT_TRUE(esperar([&] { return secaoMostrada(tela) == "secao_conta"; }));

  // A screen built after the reset (the section visited anew) opens on the account tab too.
  navegacao_->abaDeConfiguracoes.setValue(AbaDeConfiguracoes::sobre);
  // Unlike the two resets above, this one also opens the settings section.
  navegacao_->abrirConfiguracoesDaConta();
  EXPECT_EQ(navegacao_->secao(), shell::SecaoDesktop::configuracoes);
  ASSERT_TRUE(esperar([&] { return secaoMostrada(tela) == "secao_conta"; }));
  navegacao_->abaDeConfiguracoes.setValue(AbaDeConfiguracoes::guia);
  navegacao_->reiniciar();
  // This second screen is never put into the window; its tab is read straight after it is built.
  // It is destroyed at the end of the test, before TearDown takes the navigation state out of the
  // scope.
  auto outra = std::make_unique<SettingsScreen>(*pagina_);
  EXPECT_EQ(SettingsScreenAccess::currentTab(*outra), AbaDeConfiguracoes::conta);
}

}  // namespace
}  // namespace narvo::settings::test
