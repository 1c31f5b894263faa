// The live screens' rows, player bar and guide card in a real window over the fixture
// catalogue (fake Xtream-style server with its guide, the real providers), real pointer and keys
// through xdotool.
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <optional>
#include <vector>

#include "app/browse/programa_ao_vivo.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/browse/ui/barra_do_player_ao_vivo.hpp"
#include "app/browse/ui/cartao_do_guia.hpp"
#include "app/browse/ui/channel_card.hpp"
#include "app/browse/ui/cabecalho_da_pasta.hpp"
#include "app/browse/ui/linha_de_canal.hpp"
#include "app/browse/ui/linha_de_pasta.hpp"
#include "app/browse/ui/linhas_ao_vivo.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/sources/guide_text.hpp"
#include "tests/app/browse/barra_do_player_ao_vivo_test_access.hpp"
#include "tests/app/browse/cabecalho_da_pasta_test_access.hpp"
#include "tests/app/browse/catalogo_de_exemplo.hpp"
#include "tests/app/browse/channel_card_test_access.hpp"
#include "tests/app/browse/linha_de_canal_test_access.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"
#include "tests/app/ui_kit/ui/widgets_criados.hpp"

// The guide card's programme texts, progress and coming rows as the tests reach them: test support, outside the product class.
namespace narvo::browse::test {

// Puts live widgets into a window and checks what they show and which callbacks they run. The
// access structs hand out references or pointers to the widgets' private members, so assertions
// read the objects on screen rather than copies. The fixture sets the texts to English and builds
// a catalogue for each test, and mostrar places a widget at a fixed width. Tests then change state
// by rebinding with definir or setItem, by a provider notification or by real input, and run the
// main loop where the effect arrives later. Widgets listen to the catalogue's providers, so they
// must be destroyed before it.
struct CartaoDoGuiaTestAccess {
  using Card = CartaoDoGuia;
  // True when the card has neither a current nor a coming programme; a coming one alone is enough
  // to make it false.
  static bool noGuide(const Card& c) { return c.semGuia_; }
  // The progress bar's value (none without a current programme).
  static std::optional<double> progress(const Card& c) { return c.progresso_; }
  // This and the next two accessors return null when the card made no such label, so a test checks
  // the pointer before it reads the text.
  static const Gtk::Label* title(const Card& c) { return c.titulo_; }
  static const Gtk::Label* time(const Card& c) { return c.horario_; }
  static const Gtk::Label* description(const Card& c) { return c.descricao_; }
  // The rows in display order; their hora and duracao labels hold the start time and the length.
  static const std::vector<Card::LinhaSeguinte>& nextRows(const Card& c) { return c.seguintes_; }
};

// A folder row's labels as the tests reach them: test support, outside the product class.
struct LinhaDePastaTestAccess {
  using Row = LinhaDePasta;
  static const Gtk::Label& title(const Row& r) { return r.titulo_; }
  static const Gtk::Label& count(const Row& r) { return r.contagem_; }
  // The icon is a label whose text is the icon's name, such as "folder" or "star", so tests
  // compare it as a string.
  static const Gtk::Label& icon(const Row& r) { return r.icone_; }
  // The equalizer keyed "pasta_tocando" while a channel of this folder plays.
  static const Gtk::Label* playing(const Row& r) { return r.tocando_.get_visible() ? &r.tocando_ : nullptr; }
  // "chevron_right" on an ordinary folder and "lock" on a locked one.
  static const Gtk::Label& trailing(const Row& r) { return r.final_; }
};

}  // namespace narvo::browse::test

namespace narvo::browse {
namespace {

using namespace std::chrono_literals;
using sources::EpgProgramme;
using BarAccess = test::BarraDoPlayerAoVivoTestAccess;
using ChannelRowAccess = test::LinhaDeCanalTestAccess;
using FolderRowAccess = test::LinhaDePastaTestAccess;
using GuideCardAccess = test::CartaoDoGuiaTestAccess;
using HeaderAccess = test::CabecalhoDaPastaTestAccess;
using ui_kit::test::listar;
using ui_kit::test::widgetNamed;
using ui_kit::test::WidgetsCriados;

// Builds a guide entry from a start and a length, with stop worked out as their sum. An empty
// descricao leaves the optional unset, while one made of blanks is stored as given, so the card
// itself has to deal with blank text.
EpgProgramme programa(std::string titulo, sources::GuideTime inicio, std::chrono::minutes duracao,
                      std::string descricao = "") {
  EpgProgramme p;
  p.title = sources::GuideText(std::string_view(titulo));
  p.start = inicio;
  p.stop = inicio + duracao;
  if (!descricao.empty()) p.description = sources::GuideText(std::string_view(descricao));
  return p;
}

// Each test gets its own catalogue, so a favourite toggled in one test does not reach the next.
class LinhasAoVivo : public ui_kit::test::KitGuiTest {
 protected:
  // The base class comes first because the window and its tools belong to it. The English texts
  // are set before a widget exists, since the tests compare strings such as "12 channels".
  void SetUp() override {
    KitGuiTest::SetUp();
    l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("en")));
    catalogo_ = std::make_unique<test::CatalogoDeExemplo>();
  }
  // Runs in the reverse order of use: widgets, then the catalogue, then the localizations, then
  // the base class. Dropping the catalogue earlier would leave rows registered with providers that
  // are gone.
  void TearDown() override {
    nav_.reset();  // the rows go before the providers they listen to
    janela_.reset();
    catalogo_.reset();
    l10n::setCurrentLocalizations(nullptr);
    KitGuiTest::TearDown();
  }
  // Adds a widget to the window at a fixed width and returns it for further use. The tests pass
  // managed widgets, so the container owns them and the returned reference lasts until the widget
  // is destroyed.
  template <class W>
  W& mostrar(W* w, int largura = 420) {
    int largo = 0, alto = 0;
    // set_size_request sets both dimensions at once, so the height the widget asked for is read
    // here and handed back unchanged; the row height checks depend on it.
    w->get_size_request(largo, alto);
    w->set_size_request(largura, alto);
    // The default alignment fills the parent, which would stretch the widget beyond largura.
    w->set_halign(Gtk::ALIGN_START);
    adicionar(*w);
    return *w;
  }

  std::unique_ptr<test::CatalogoDeExemplo> catalogo_;
};

// Channel 0 has a number and a programme, channel 2 has neither, so the two rows cover both forms.
// The steps build on one another: the lookup counts are relative to the first reading, and the
// click counts rely on no bind having activated the row.
TEST_F(LinhasAoVivo, AChannelRowShowsItsNumberProgrammeAndMarks) {
  int ativacoes = 0, duplos = 0;
  auto& com = mostrar(Gtk::manage(new LinhaDeCanal(catalogo_->canal(0), true, [&] { ++ativacoes; }, [&] { ++duplos; })));
  auto& sem = mostrar(Gtk::manage(new LinhaDeCanal(catalogo_->canal(2), false, [] {})));
  // The constant is in unscaled units, so it goes through scaledPx before it is compared with
  // allocated pixels.
  EXPECT_EQ(com.get_allocated_height(), core::scaledPx(kAlturaDaLinhaDeCanal));
  EXPECT_EQ(ChannelRowAccess::number(com).get_text(), "1");
  EXPECT_EQ(ChannelRowAccess::number(sem).get_text(), "") << "no number: an empty column";
  // Stops the test here if there is no programme, because the next line dereferences the optional.
  ASSERT_TRUE(ChannelRowAccess::programme(com));
  EXPECT_EQ(ChannelRowAccess::programmeLine(com).get_text(), ChannelRowAccess::programme(com)->title.str());
  EXPECT_FALSE(ChannelRowAccess::programme(sem));
  EXPECT_EQ(ChannelRowAccess::programmeLine(sem).get_text(), "No guide information");
  EXPECT_TRUE(ChannelRowAccess::showsEqualizer(com));
  EXPECT_FALSE(ChannelRowAccess::showsEqualizer(sem));
  EXPECT_GT(ChannelRowAccess::backgroundOpacity(com), 0) << "the selected row draws its background";
  EXPECT_EQ(com.opcoes().semanticLabel, std::string(catalogo_->canal(0).displayName()));

  // Looked up when bound and when the guide notifies, never while drawing.
  const int consultas = ChannelRowAccess::guideLookups(com);
  // Asks for a redraw and gives the loop time to do it; a lookup made while drawing would raise
  // the counter above consultas.
  com.queue_draw();
  narvo::test::runMainLoopFor(150ms);
  EXPECT_EQ(ChannelRowAccess::guideLookups(com), consultas);
  catalogo_->guia->notifyListeners();
  EXPECT_EQ(ChannelRowAccess::guideLookups(com), consultas + 1);
  // Re-pointed (a virtual list's bind) at the channel the guide does not know.
  com.definir(catalogo_->canal(2), false, [&] { ++ativacoes; });
  // One lookup for the notification and one for this bind make consultas + 2.
  EXPECT_EQ(ChannelRowAccess::guideLookups(com), consultas + 2);
  EXPECT_FALSE(ChannelRowAccess::programme(com));
  EXPECT_FALSE(ChannelRowAccess::showsEqualizer(com));
  // Back to the playing channel for the input checks below. The double-click callback is passed
  // again because the bind above gave none.
  com.definir(catalogo_->canal(0), true, [&] { ++ativacoes; }, [&] { ++duplos; });

  // The favourite star follows the provider.
  EXPECT_FALSE(ChannelRowAccess::showsStar(sem));
  // The row sem is not bound again after this, so the star can appear only through the provider's
  // notification.
  wait(catalogo_->catalogo->toggleFavoriteChannel(std::string(catalogo_->canal(2).id())));
  narvo::test::runMainLoopFor(50ms);
  EXPECT_TRUE(ChannelRowAccess::showsStar(sem));

  // Click, Enter and double click.
  clicarNoMeio(com);
  EXPECT_EQ(ativacoes, 1);
  com.grab_focus();
  tecla("Return");
  EXPECT_EQ(ativacoes, 2);
  clicarNoMeio(com, 1, 2);
  EXPECT_EQ(duplos, 1);
}

// A virtual list binds its rows and cards again and again, and the guide notifies them: each
// bind to another channel makes a new logo, each lookup a new programme bar. Once gone, none of
// the old ones is left.
TEST_F(LinhasAoVivo, ReboundRowsAndCardsLeaveNoOldLogoOrBar) {
  // Created before the row and the card so that the widgets they make fall within its lifetime.
  WidgetsCriados criados;
  auto& linha = mostrar(Gtk::manage(new LinhaDeCanal(catalogo_->canal(0), false, [] {})));
  auto& cartao = mostrar(Gtk::manage(new ChannelCard(catalogo_->canal(0), 260)));
  // The order 2, 1, 0 makes each bind a change of channel, also from one round to the next: both
  // widgets start on 0 and go 2, 1, 0, 2 and so on. Ending on 0, which has a programme, leaves a
  // bar to check after the loop.
  for (int i = 0; i < 3; ++i) {
    for (std::size_t c : {2u, 1u, 0u}) {
      linha.definir(catalogo_->canal(c), false, [] {});
      cartao.setItem(catalogo_->canal(c), 260);
    }
    catalogo_->guia->notifyListeners();
  }
  ASSERT_TRUE(test::ChannelCardTestAccess::bar(cartao)) << "the first channel has a programme";
  // Lets work queued by the binds run before the widgets are deleted.
  narvo::test::runMainLoopFor(100ms);
  delete &linha;
  delete &cartao;
  // Waits instead of checking at once, since the last references may be dropped by later turns of
  // the main loop. On failure the message lists the widgets still alive.
  EXPECT_TRUE(esperar([&] { return criados.vivos().empty(); }, 5s)) << "still alive:" << listar(criados.vivos());
}

// An unmapped row ignores guide notifications and catches up when it is mapped again, which spares
// lookups for cells that nobody sees.
TEST_F(LinhasAoVivo, ParkedRowsLookTheGuideUpOnlyWhenTheyShowAgain) {
  auto& linha = mostrar(Gtk::manage(new LinhaDeCanal(catalogo_->canal(0), false, [] {})));
  const int consultas = ChannelRowAccess::guideLookups(linha);
  linha.set_child_visible(false);  // how the virtual list parks a cell
  narvo::test::runMainLoopFor(50ms);
  ASSERT_FALSE(linha.get_mapped());
  catalogo_->guia->notifyListeners();
  catalogo_->guia->notifyListeners();
  EXPECT_EQ(ChannelRowAccess::guideLookups(linha), consultas);
  linha.set_child_visible(true);
  ASSERT_TRUE(esperar([&] { return linha.get_mapped(); }));
  // Two notifications were missed, yet mapping costs a single lookup.
  EXPECT_EQ(ChannelRowAccess::guideLookups(linha), consultas + 1);
}

// Covers the flags of both widgets. On the folder row they are playing, locked and favourites, in
// that order; on the header they are inside a folder and favourites.
TEST_F(LinhasAoVivo, FolderRowAndHeader) {
  int ativacoes = 0;
  auto& pasta = mostrar(Gtk::manage(new LinhaDePasta("Esportes", 12, [&] { ++ativacoes; })));
  auto& favoritas = mostrar(Gtk::manage(new LinhaDePasta("Favoritos", 1, [] {}, true, false, true)));
  auto& trancada = mostrar(Gtk::manage(new LinhaDePasta("Adultos", 3, [] {}, false, true)));
  EXPECT_EQ(pasta.get_allocated_height(), core::scaledPx(kAlturaDaLinhaDePasta));
  EXPECT_EQ(FolderRowAccess::count(pasta).get_text(), "12 channels");
  // A count of 1 takes the singular form.
  EXPECT_EQ(FolderRowAccess::count(favoritas).get_text(), "1 channel");
  EXPECT_EQ(pasta.opcoes().semanticLabel, "Esportes, 12 channels");
  EXPECT_EQ(FolderRowAccess::icon(pasta).get_text(), "folder");
  EXPECT_EQ(FolderRowAccess::icon(favoritas).get_text(), "star");
  EXPECT_EQ(FolderRowAccess::trailing(pasta).get_text(), "chevron_right");
  EXPECT_EQ(FolderRowAccess::trailing(trancada).get_text(), "lock");
  EXPECT_EQ(FolderRowAccess::playing(pasta), nullptr);
  ASSERT_NE(FolderRowAccess::playing(favoritas), nullptr);
  // Ties the widget's name to the member, so a search by name finds the same label.
  EXPECT_EQ(widgetNamed(&favoritas, "pasta_tocando"), FolderRowAccess::playing(favoritas));
  clicarNoMeio(pasta);
  EXPECT_EQ(ativacoes, 1);

  auto& raiz = mostrar(Gtk::manage(new CabecalhoDaPasta("Canais", 40, false)));
  auto& dentro = mostrar(Gtk::manage(new CabecalhoDaPasta("Favoritos", 2, true, true)));
  EXPECT_EQ(HeaderAccess::iconBox(raiz), nullptr);
  ASSERT_NE(HeaderAccess::iconBox(dentro), nullptr);
  EXPECT_EQ(widgetNamed(&dentro, "cabecalho_da_pasta_icone"), HeaderAccess::iconBox(dentro));
  EXPECT_EQ(HeaderAccess::icon(dentro).get_text(), "star");
  EXPECT_EQ(HeaderAccess::count(raiz).get_text(), "40 channels");
  // Redefining the same header without the favourites flag must replace the star, not just the
  // title and count.
  dentro.definir("Notícias", 5, true, false);
  EXPECT_EQ(HeaderAccess::icon(dentro).get_text(), "folder_open");
  EXPECT_EQ(HeaderAccess::title(dentro).get_text(), "Notícias");
}

// The bar shows the state it is given, as muted, volume and playing, and reports input through the
// callbacks.
TEST_F(LinhasAoVivo, PlayerBarShowsMuteAndVolumeAndRunsItsCallbacks) {
  std::vector<std::string> chamadas;
  std::vector<double> volumes;
  AcoesDaBarraAoVivo acoes;
  acoes.aoMudarVolume = [&](double v) { volumes.push_back(v); };
  acoes.aoAlternarMudo = [&] { chamadas.push_back("mudo"); };
  acoes.aoAnterior = [&] { chamadas.push_back("anterior"); };
  acoes.aoProximo = [&] { chamadas.push_back("proximo"); };
  acoes.aoTelaCheia = [&] { chamadas.push_back("tela"); };
  acoes.aoTocarOuPausar = [&] { chamadas.push_back("tocar"); };
  auto& barra = mostrar(Gtk::manage(new BarraDoPlayerAoVivo(false, 0.6, true, acoes)), 640);
  // The icon names the action a press would take, so a playing channel shows "pause".
  EXPECT_EQ(BarAccess::playIcon(barra), "pause");
  EXPECT_EQ(BarAccess::muteIcon(barra), "volume_up");
  EXPECT_DOUBLE_EQ(BarAccess::slider(barra).valor(), 0.6);
  EXPECT_EQ(BarAccess::previousButton(barra).opcoes().tooltip, "Previous   PgDn");
  EXPECT_EQ(BarAccess::nextButton(barra).opcoes().tooltip, "Next   PgUp");
  EXPECT_EQ(BarAccess::muteButton(barra).opcoes().tooltip, "Mute   M");
  EXPECT_EQ(BarAccess::fullscreenButton(barra).opcoes().tooltip, "Fullscreen   F");
  EXPECT_EQ(BarAccess::slider(barra).get_allocated_width(), core::scaledPx(100));

  // Muted: the slider shows 0 and the icon volume-off; the volume given stays the caller's.
  barra.definir(true, 0.6, false);
  EXPECT_DOUBLE_EQ(BarAccess::slider(barra).valor(), 0.0);
  EXPECT_EQ(BarAccess::muteIcon(barra), "volume_off");
  EXPECT_EQ(BarAccess::muteButton(barra).opcoes().tooltip, "Unmute   M");
  EXPECT_EQ(BarAccess::playIcon(barra), "play_arrow");
  // A volume of 0 shows volume-off while not muted.
  barra.definir(false, 0.0, true);
  // The icon follows the audible volume while the tooltip follows the mute flag, so 0.0 without
  // mute gives "volume_off" together with "Mute".
  EXPECT_EQ(BarAccess::muteIcon(barra), "volume_off");
  EXPECT_EQ(BarAccess::muteButton(barra).opcoes().tooltip, "Mute   M");
  barra.definir(false, 0.6, true);

  // The click order is the order expected in chamadas, so a button wired to the wrong callback
  // shows up as a swapped entry.
  for (auto* b : {&BarAccess::playButton(barra), &BarAccess::previousButton(barra), &BarAccess::nextButton(barra), &BarAccess::muteButton(barra),
                  &BarAccess::fullscreenButton(barra)})
    clicarNoMeio(*b);
  EXPECT_EQ(chamadas, (std::vector<std::string>{"tocar", "anterior", "proximo", "mudo", "tela"}));
  // A press at the slider's right end asks for full volume.
  apontar(BarAccess::slider(barra), BarAccess::slider(barra).get_allocated_width() - 1, BarAccess::slider(barra).get_allocated_height() / 2);
  ASSERT_EQ(std::system("xdotool click 1"), 0);
  narvo::test::runMainLoopFor(100ms);
  // back() on an empty vector is undefined, so the test stops here if the press reported no
  // volume.
  ASSERT_FALSE(volumes.empty());
  EXPECT_DOUBLE_EQ(volumes.back(), 1.0);
}

TEST_F(LinhasAoVivo, GuideCardOfEveryShape) {
  // One instant serves as the base of the programme times and as the card's own time, so the
  // progress does not depend on how long the test takes.
  const auto agora = std::chrono::system_clock::now();
  auto& vazio = mostrar(Gtk::manage(new CartaoDoGuia(std::nullopt, {})));
  EXPECT_TRUE(GuideCardAccess::noGuide(vazio));
  EXPECT_FALSE(GuideCardAccess::progress(vazio));

  std::vector<EpgProgramme> seguintes;
  // Eight programmes, one hour apart, of which the first three have lengths that need different
  // formats: 45 minutes, whole hours, and hours with minutes.
  for (int i = 0; i < 8; ++i)
    seguintes.push_back(programa("Seguinte " + std::to_string(i), agora + std::chrono::hours(i + 1),
                                 i == 0 ? 45min : i == 1 ? 120min : 90min));
  auto& cheio = mostrar(Gtk::manage(new CartaoDoGuia(
      programa("Agora", agora - 30min, 60min, "  Uma partida decisiva.  "), seguintes, agora)));
  EXPECT_FALSE(GuideCardAccess::noGuide(cheio));
  ASSERT_TRUE(GuideCardAccess::progress(cheio));
  // Started 30 minutes ago and lasting 60, so 30 / 60 = 0.5.
  EXPECT_NEAR(*GuideCardAccess::progress(cheio), 0.5, 0.001);
  ASSERT_NE(GuideCardAccess::description(cheio), nullptr);
  // The blanks around the text are trimmed for display.
  EXPECT_EQ(GuideCardAccess::description(cheio)->get_text(), "Uma partida decisiva.");
  ASSERT_EQ(GuideCardAccess::nextRows(cheio).size(), kProgramasSeguintesNoCartao);
  EXPECT_EQ(GuideCardAccess::nextRows(cheio)[0].duracao->get_text(), "45min");
  EXPECT_EQ(GuideCardAccess::nextRows(cheio)[1].duracao->get_text(), "2h");
  EXPECT_EQ(GuideCardAccess::nextRows(cheio)[2].duracao->get_text(), "1h 30min");
  // The expected text comes from horaDoPrograma too, so the check holds in whatever time zone the
  // test runs.
  EXPECT_EQ(GuideCardAccess::nextRows(cheio)[0].hora->get_text(), horaDoPrograma(seguintes[0].start));
  ASSERT_NE(GuideCardAccess::time(cheio), nullptr);
  EXPECT_EQ(GuideCardAccess::time(cheio)->get_text(), horaDoPrograma(agora - 30min) + " – " + horaDoPrograma(agora + 30min));

  // Blank description not shown; ended programme full; coming without current: only the list.
  auto& branco = mostrar(Gtk::manage(new CartaoDoGuia(programa("Fim", agora - 2h, 60min, "   "), {}, agora)));
  EXPECT_EQ(GuideCardAccess::description(branco), nullptr);
  // It began two hours ago and lasted one, so the raw ratio of 2 is held at 1.0.
  EXPECT_DOUBLE_EQ(*GuideCardAccess::progress(branco), 1.0);
  auto& soSeguintes = mostrar(Gtk::manage(new CartaoDoGuia(std::nullopt, {seguintes[0]}, agora)));
  EXPECT_FALSE(GuideCardAccess::noGuide(soSeguintes));
  EXPECT_EQ(GuideCardAccess::title(soSeguintes), nullptr);
  EXPECT_EQ(GuideCardAccess::nextRows(soSeguintes).size(), 1u);
}

}  // namespace
}  // namespace narvo::browse
