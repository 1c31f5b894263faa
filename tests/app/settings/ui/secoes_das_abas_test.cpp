// The eight settings tabs in a real window over the real preferences, settings, download queue,
// guide service (against the fake server) and update service, worked with the mouse and the
// keyboard (xdotool). NARVO_CAPTURAS to a folder keeps screenshots of every tab.
#include "app/settings/ui/secoes_das_configuracoes.hpp"

#include <gtest/gtest.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <sys/stat.h>

#include "app/core/update/cliente_de_atualizacao.hpp"
#include "app/core/update/update_configuration.hpp"
#include "app/settings/ui/segmented_control.hpp"
#include "app/settings/ui/settings_row.hpp"
#include "app/settings/ui/settings_switch.hpp"
#include "app/settings/ui/settings_tab_item.hpp"
#include "app/core/async/fake_clock.hpp"
#include "app/sources/epg_service.hpp"
#include "app/sources/network_type_monitor.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/net/http_client.hpp"
#include "app/core/update/atualizacao_do_app.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/library/download_storage.hpp"
#include "app/library/downloads_provider.hpp"
#include "app/library/ranged_downloader.hpp"
#include "app/settings/ui/about_section.hpp"
#include "app/settings/ui/account_section.hpp"
#include "app/settings/ui/appearance_section.hpp"
#include "app/settings/ui/computer_section.hpp"
#include "app/settings/ui/downloads_section.hpp"
#include "app/settings/ui/guide_section.hpp"
#include "app/settings/ui/language_section.hpp"
#include "app/settings/ui/playback_section.hpp"
#include "app/settings/ui/settings_screen.hpp"
#include "app/settings/ui/tile_de_idioma.hpp"
#include "app/shell/acoes_desktop.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/shell/preferencias_de_reproducao.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/campo_de_texto_desktop.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/app/library/downloads_provider_test_access.hpp"
#include "tests/support/fake_xtream_server.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/pointer_click.hpp"
#include "tests/app/settings/ui/settings_row_test_access.hpp"
#include "tests/app/settings/ui/settings_screen_test_access.hpp"
#include "tests/app/ui_kit/ui/desktop_navigator_test_access.hpp"
#include "tests/app/ui_kit/ui/campo_de_texto_desktop_test_access.hpp"
#include "tests/app/ui_kit/ui/desktop_messenger_test_access.hpp"

// What the tests read of ComputerSection, DownloadsSection, GuideSection and LanguageSection:
// test support, outside the product classes.
namespace narvo::settings::test {

// Both flags are filled in some time after the section is built, so a test waits for
// autostartSupported before it relies on autostartEnabled.
struct ComputerSectionTestAccess {
  static bool autostartSupported(const ComputerSection& t) { return t.autostartSupported_; }
  static bool autostartEnabled(const ComputerSection& t) { return t.autostartEnabled_; }
};

// Empty until the section has worked out its folder, so wait for a value before comparing it. The
// path includes the downloads subfolder, not just the folder that was chosen.
struct DownloadsSectionTestAccess {
  static const std::optional<std::string>& folderPath(const DownloadsSection& t) { return t.folderPath_; }
};

// Gives the text buffer itself and not a copy of its text, so a test can both read what the field
// shows and replace it without typing.
struct GuideSectionTestAccess {
  static Glib::RefPtr<Gtk::EntryBuffer> field(const GuideSection& t) { return t.campo_; }
};

// The grid decides how many columns the languages take, which the tests read through colunas().
struct LanguageSectionTestAccess {
  static GradeDeIdiomas* grid(const LanguageSection& t) { return t.grid_; }
};

}  // namespace narvo::settings::test

using MessengerAccess = narvo::ui_kit::test::DesktopMessengerTestAccess;
using TextFieldAccess = narvo::ui_kit::test::CampoDeTextoDesktopTestAccess;
using NavigatorAccess = narvo::ui_kit::test::DesktopNavigatorTestAccess;
using SettingsRowAccess = narvo::settings::test::SettingsRowTestAccess;
using SettingsScreenAccess = narvo::settings::test::SettingsScreenTestAccess;
using GuideSectionAccess = narvo::settings::test::GuideSectionTestAccess;
using LanguageSectionAccess = narvo::settings::test::LanguageSectionTestAccess;
using DownloadsSectionAccess = narvo::settings::test::DownloadsSectionTestAccess;
using ComputerSectionAccess = narvo::settings::test::ComputerSectionTestAccess;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace narvo;
using namespace narvo::settings;
using ui_kit::ProviderScope;

// Depth-first search by widget name, parent before children. Name and type must both match: a
// widget with the right name but another type does not end the search, which goes on among its
// children. Returns null when nothing fits or w is null, so absence can be tested with the same
// call.
template <class T>
T* achar(Gtk::Widget* w, const std::string& nome) {
  if (!w) return nullptr;
  if (w->get_name() == nome)
    if (auto* t = dynamic_cast<T*>(w)) return t;
  if (auto* c = dynamic_cast<Gtk::Container*>(w))
    for (auto* f : c->get_children())
      if (auto* a = achar<T>(f, nome)) return a;
  return nullptr;
}

// Puts the real services in the root scope and opens a window with an empty navigator; a test then
// pushes the section it needs with mostrar() and works it with real keys and clicks. The download
// queue is not part of SetUp: tests that need it call filaComItens(). Sections rebuild themselves
// when settings change, so child widgets are looked up again after a change instead of being kept.
class SecoesDasAbas : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    core::markMainThread();
    // Registers gtkmm's wrappers for the GTK types, which a Gtk::Main object would otherwise do;
    // none is created in this fixture.
    Gtk::Main::init_gtkmm_internals();
    core::ensureScaledBinding(core::globalUiZoomProvider());
    ui_kit::instalarTemaDoKit();
    l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("en")));
    // The preferences file lives in the test's own temporary folder and is opened first, because
    // the settings objects created after it read from it.
    store_ = wait(core::AppPreferences::open(dir_.path() / "preferences.json"));
    desktop_ = wait(shell::carregarPreferenciasDesktop(store_.get()));
    reproducao_ = std::make_shared<shell::PreferenciasDeReproducao>(*store_);
    ajustes_ = core::SettingsProvider::loadFromPreferences(*store_);
    acoes_ = std::make_shared<shell::AcoesDesktop>();
    core::UpdateCollaborators deps;
    deps.inAppImage = [] { return false; };  // no check can run: nothing is asked
    // The update service gets the fake clock, so no time passes for it unless a test advances
    // relogio_.
    atualizacao_ = std::make_shared<core::AtualizacaoDoApp>(
        std::make_shared<core::ClienteDeAtualizacao>(core::UpdateConfiguration{}, deps), relogio_,
        [] { return core::Task<void>::fromValue(); });
    sources::EpgServiceOptions eo;
    // The service is given plain addresses of fixture members, so transporte_ and rede_ must
    // outlive guia_. The order of the members below sees to that.
    eo.transport = &transporte_;
    eo.network = &rede_;
    eo.cacheFolder = dir_.path() / "guia";
    guia_ = std::make_shared<sources::EpgService>(std::move(eo));

    // Sets the storage folder directly and not through desktop_, so the files stay in the
    // temporary folder while the preference still reads as "no folder chosen". The downloads test
    // depends on that difference.
    library::DownloadStorage::instance().setChosenFolder(dir_.path().string());
    library::RangedDownloaderOptions ro;
    ro.maxParallel = [] { return 2; };
    // Reports the free space as unknown, so the result does not depend on the disk the tests run
    // on.
    ro.freeBytes = [](std::string) { return core::Task<std::optional<std::int64_t>>::fromValue(std::nullopt); };
    motor_ = std::make_unique<library::RangedDownloader>(ro);

    // What the start-up's listener does: the chosen folder reaches the download storage.
    desktop_->addListener([this] { library::DownloadStorage::instance().setChosenFolder(desktop_->pastaDeDownloads()); });
    // The sections are built from the window alone and find their services in this scope, so these
    // must be installed before a section is built.
    auto& raiz = ProviderScope::root();
    raiz.install(desktop_);
    raiz.install(reproducao_);
    raiz.install(ajustes_);
    raiz.install(acoes_);
    raiz.install(atualizacao_);
    raiz.install(guia_);

    janela_ = std::make_unique<Gtk::Window>();
    janela_->set_default_size(1280, 800);
    janela_->move(0, 0);
    nav_ = std::make_unique<ui_kit::DesktopNavigator>(true);
    janela_->add(*nav_);
    janela_->show_all();
    janela_->present();
    // xdotool sends keys to the window that has the focus, so no test may start before this one
    // has it.
    ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return janela_->has_toplevel_focus(); }, 5s));
  }
  void TearDown() override {
    narvo::test::runMainLoopFor(50ms);
    // A test that stopped early can leave a dialog open. Each is sent back and given up to 6 s to
    // go before the navigator is destroyed.
    while (nav_ && nav_->modalCount() > 0) {
      nav_->back();
      narvo::test::runMainLoopUntil([&] { return nav_->modalCount() == 0; }, 6s);
    }
    // The widgets go before the services leave the scope, so a section is never alive without the
    // providers it was built on.
    nav_.reset();
    janela_.reset();
    auto& raiz = ProviderScope::root();
    raiz.remove<shell::PreferenciasDesktop>();
    raiz.remove<shell::PreferenciasDeReproducao>();
    raiz.remove<core::SettingsProvider>();
    raiz.remove<shell::AcoesDesktop>();
    raiz.remove<core::AtualizacaoDoApp>();
    raiz.remove<sources::EpgService>();
    // The update service is told to stop while its clock still exists and before the last
    // reference to it is dropped.
    atualizacao_->descartar();
    // The queue works through plain pointers to motor_ and store_. It is left to become idle, then
    // destroyed, and only after that is the engine released; the other order would leave it with a
    // dangling engine.
    if (auto* fila = library::DownloadsProvider::instance())
      narvo::test::runMainLoopUntil([&] { return library::test::DownloadsProviderTestAccess::pumpIdle(*fila); }, 5s);
    library::DownloadsProvider::setInstance(nullptr);
    motor_.reset();
    // The download storage, the zoom and the localizations are shared by the whole process, so
    // they are put back here or the next test would start with this one's values.
    library::DownloadStorage::instance().setChosenFolder(std::nullopt);
    core::setGlobalUiZoom(1.0);
    if (auto* b = core::ScaledAppBinding::instanceOrNull()) b->setScaleProvider(core::globalUiZoomProvider());
    l10n::setCurrentLocalizations(nullptr);
    narvo::test::runMainLoopFor(20ms);
    AsyncTest::TearDown();
  }

  // Saves the items under the account "acc" before the queue starts, so start() finds them as if
  // left by an earlier run. lastAccountId must name that same account for the list to be picked
  // up.
  void filaComItens(std::vector<library::DownloadItem> itens) {
    ASSERT_TRUE(library::DownloadStorage::instance().saveItems(*store_, "acc", itens).isSuccess());
    library::DownloadsProviderOptions o;
    o.engine = motor_.get();
    o.preferences = store_.get();
    o.lastAccountId = [] { return std::optional<std::string>("acc"); };
    library::DownloadsProvider::setInstance(std::make_unique<library::DownloadsProvider>(o));
    wait(library::DownloadsProvider::instance()->start());
  }
  // A finished download with a real file behind it: 1,200,000 bytes on disk and the same number in
  // totalBytes, so the space shown as used has something to count. The id gets the "movie_"
  // prefix, so concluido("1") is stored as "movie_1".
  library::DownloadItem concluido(const std::string& id) {
    const fs::path arquivo = dir_.path() / library::kDownloadsFolderName / ("Filme " + id + ".ts");
    narvo::test::writeFile(arquivo, std::string(1'200'000, 'v'));
    library::DownloadItem i;
    i.id = "movie_" + id;
    i.contentType = "movie";
    i.contaId = "acc";
    i.title = "Filme " + id;
    i.streamUrl = "http://127.0.0.1:9/movie/u/p/" + id + ".ts";
    i.fileExtension = "ts";
    i.status = library::DownloadStatus::completed;
    i.filePath = arquivo.string();
    i.totalBytes = 1'200'000;
    return i;
  }

  // Hands the page to the navigator, which owns it from then on, and returns a plain pointer that
  // is good while the page is shown. The cast is done before the move, since tela is empty
  // afterwards. W must be the page's real type.
  template <class W>
  W* mostrar(std::unique_ptr<Gtk::Widget> tela) {
    auto* w = dynamic_cast<W*>(tela.get());
    nav_->push("/", std::move(tela), ui_kit::PageTransition::none);
    w->show();
    narvo::test::runMainLoopFor(300ms);
    return w;
  }
  // The zoom is set in two steps: the global value first, then the binding is given the provider
  // again so that it takes the new value. The zoom goes back to 1.0 unless it is passed.
  void tamanho(int w, int h, double zoom = 1.0) {
    core::setGlobalUiZoom(zoom);
    core::ScaledAppBinding::instanceOrNull()->setScaleProvider(core::globalUiZoomProvider());
    janela_->resize(w, h);
    // The wait is not asserted. A page whose minimum width is above w keeps the window wider, and
    // the helper then carries on after 3 s with the width it got.
    narvo::test::runMainLoopUntil([&] { return janela_->get_allocated_width() == w; }, 3s);
    narvo::test::runMainLoopFor(400ms);
  }
  void capturar(const std::string& nome) {
    const char* pasta = std::getenv("NARVO_CAPTURAS");
    if (!pasta) return;
    narvo::test::runMainLoopFor(250ms);
    narvo::test::saveWidgetScreenshot(GTK_WIDGET(janela_->gobj()), fs::path(pasta) / (nome + ".png"));
  }
  // The three sizes the screens are looked at in.
  void capturarNosTamanhos(const std::string& nome) {
    // The resizing happens even when no screenshots are kept, so the section is still laid out at
    // these sizes on an ordinary run. The last call returns to 1280 by 800 at 100%, the size SetUp
    // started with.
    tamanho(1920, 1080);
    capturar(nome + "-1920");
    tamanho(980, 620);
    capturar(nome + "-980");
    tamanho(1920, 1080, 1.5);
    capturar(nome + "-1920-zoom15");
    tamanho(1280, 800);
  }
  void tecla(const std::string& nome) {
    // The name goes to xdotool as it is, so combinations such as "shift+Tab" work. Modifiers that
    // happen to be held down are released for the press.
    ASSERT_EQ(std::system(("xdotool key --clearmodifiers " + nome).c_str()), 0);
    narvo::test::runMainLoopFor(200ms);
  }
  void clicar(Gtk::Widget& w) { narvo::test::clickWidget(*janela_, w, 1, 250ms); }
  template <class P>
  bool esperar(P p, std::chrono::milliseconds t = 8s) {
    // Returns false on a timeout and does not fail by itself, which is why callers wrap it in
    // ASSERT_TRUE.
    return narvo::test::runMainLoopUntil(p, t);
  }
  Gtk::Widget* raiz() { return nav_.get(); }

  narvo::test::TempHome home_;
  narvo::test::TempDir dir_;
  std::shared_ptr<core::AppPreferences> store_;
  std::shared_ptr<shell::PreferenciasDesktop> desktop_;
  std::shared_ptr<shell::PreferenciasDeReproducao> reproducao_;
  std::shared_ptr<core::SettingsProvider> ajustes_;
  std::shared_ptr<shell::AcoesDesktop> acoes_;
  // Members are destroyed in reverse order, so the clock, the transport and the network monitor
  // stand before the services that use them and go after them.
  core::FakeClock relogio_;
  std::shared_ptr<core::AtualizacaoDoApp> atualizacao_;
  core::HttpTransport transporte_{core::HttpTransport::Options{.reuseConnections = false}};
  sources::NetworkTypeMonitor rede_;
  std::shared_ptr<sources::EpgService> guia_;
  std::unique_ptr<library::RangedDownloader> motor_;
  std::unique_ptr<Gtk::Window> janela_;
  std::unique_ptr<ui_kit::DesktopNavigator> nav_;
};

// With no user data set up, the page must still show a name and a way out, and must leave out the
// parts that need an e-mail address.
TEST_F(SecoesDasAbas, AccountShowsTheFallbackNameAndSignOutRow) {
  auto* s = mostrar<AccountSection>(buildAccountSection(*janela_));
  auto* nome = achar<Gtk::Label>(s, "nome_da_conta");
  ASSERT_TRUE(nome);
  EXPECT_EQ(nome->get_text(), "Narvo");
  EXPECT_FALSE(achar<Gtk::Label>(s, "email_da_conta"));
  EXPECT_TRUE(achar<SettingsRow>(s, "linha_sair"));
  EXPECT_FALSE(achar<SettingsRow>(s, "linha_confirmar_email"));
  capturarNosTamanhos("conta");
}

TEST_F(SecoesDasAbas, AppearanceZoomToBothEndsByMouseAndTheSidebarByKeyboard) {
  auto* s = mostrar<AppearanceSection>(buildAppearanceSection(*janela_));
  // Both helpers search again on each call, because a zoom change rebuilds the section and an
  // older pointer would refer to a widget that is gone.
  auto botao = [&](const char* n) { return achar<ui_kit::AreaInterativaDesktop>(s, n); };
  auto valor = [&] { return std::string(achar<Gtk::Label>(s, "zoom_valor")->get_text()); };
  EXPECT_EQ(valor(), "100%");
  EXPECT_FALSE(botao("zoom_padrao")->opcoes().enabled) << "reset is off at 100%";
  // Each click waits for the section rebuilt at the new zoom: the next one goes to the new
  // button, which the larger zoom has moved.
  for (int i = 0; i < 6; ++i) {
    auto* mais = botao("zoom_mais");
    // The button turning itself off marks the top step, so the loop ends there however many steps
    // lead to it, up to six clicks.
    if (!mais->opcoes().enabled) break;
    const std::string antes = valor();
    clicar(*mais);
    ASSERT_TRUE(esperar([&] { return valor() != antes; })) << "after " << antes;
  }
  // The shown label is updated by the rebuild, while this checks that the stored preference
  // reached the same end.
  ASSERT_TRUE(esperar([&] { return desktop_->zoom() == 2.0; }));
  EXPECT_EQ(valor(), "200%");
  EXPECT_FALSE(botao("zoom_mais")->opcoes().enabled);
  EXPECT_TRUE(botao("zoom_padrao")->opcoes().enabled);
  capturar("aparencia-zoom200");
  clicar(*botao("zoom_padrao"));
  ASSERT_TRUE(esperar([&] { return desktop_->zoom() == 1.0; }));
  for (int i = 0; i < 3; ++i) {  // the last click, at the lowest step, changes nothing
    auto* menos = botao("zoom_menos");
    // Read before the click, since it decides what the click should do: an active button must
    // change the label, and an inactive one gives nothing to wait for. From 100% two clicks reach
    // 80% and the third finds the button off.
    const bool ativo = menos->opcoes().enabled;
    const std::string antes = valor();
    clicar(*menos);
    if (ativo) {
      ASSERT_TRUE(esperar([&] { return valor() != antes; })) << "after " << antes;
    }
  }
  ASSERT_TRUE(esperar([&] { return desktop_->zoom() == 0.8; }));
  EXPECT_EQ(valor(), "80%");
  EXPECT_FALSE(botao("zoom_menos")->opcoes().enabled);
  capturar("aparencia-zoom80");
  clicar(*botao("zoom_padrao"));
  ASSERT_TRUE(esperar([&] { return desktop_->zoom() == 1.0; }));

  // Keyboard: the sidebar switch keeps the focus through the rebuild.
  auto* interruptor = achar<SettingsSwitch>(s, "interruptor_lateral");
  ASSERT_TRUE(interruptor);
  interruptor->grab_focus();
  tecla("space");
  ASSERT_TRUE(esperar([&] { return !desktop_->lateralAberta(); }));
  narvo::test::runMainLoopFor(200ms);
  // This has to be a new lookup: the switch that received the key was replaced, and the test is
  // about the one that took its place.
  auto* depois = achar<SettingsSwitch>(s, "interruptor_lateral");
  EXPECT_FALSE(depois->value());
  EXPECT_TRUE(depois->has_focus()) << "the rebuilt switch has the focus";
  tecla("space");
  ASSERT_TRUE(esperar([&] { return desktop_->lateralAberta(); }));

  // The order drop-down: the active order writes nothing.
  int avisos = 0;
  // Counts the notifications, to tell a choice that changes something from one that does not.
  ajustes_->addListener([&] { ++avisos; });
  s->setCategoryOrder(core::CatalogoDasCategorias::filmes, core::OrdemDasCategorias::recomendada);
  EXPECT_EQ(avisos, 0);
  // The key must be absent, not merely hold the default: choosing the order already in use leaves
  // the preferences untouched.
  EXPECT_EQ(store_->getString("layout.ordemCategorias.filmes"), std::nullopt);
  s->setCategoryOrder(core::CatalogoDasCategorias::filmes, core::OrdemDasCategorias::alfabetica);
  EXPECT_EQ(avisos, 1);
  capturarNosTamanhos("aparencia");
}

TEST_F(SecoesDasAbas, LanguageColumnsRightToLeftAndAChoiceTakesEffect) {
  // The window is made narrow before the page is shown, so the grid starts at one column and the
  // later widening has to change it to two.
  tamanho(560, 620);
  auto* s = mostrar<LanguageSection>(buildLanguageSection(*janela_));
  ASSERT_TRUE(esperar([&] { return LanguageSectionAccess::grid(*s)->colunas() == 1; })) << "under 640 px of grid width";
  capturar("idioma-560");
  tamanho(1920, 1080);
  ASSERT_TRUE(esperar([&] { return LanguageSectionAccess::grid(*s)->colunas() == 2; }));
  auto* arabe = achar<TileDeIdioma>(s, "idioma_ar");
  ASSERT_TRUE(arabe);
  // The interface is in English here, so the direction must come from the language the tile names
  // and not from the one in use.
  EXPECT_EQ(arabe->rotulo().get_direction(), Gtk::TEXT_DIR_RTL);
  EXPECT_EQ(achar<TileDeIdioma>(s, "idioma_en")->rotulo().get_direction(), Gtk::TEXT_DIR_LTR);
  EXPECT_TRUE(achar<TileDeIdioma>(s, "idioma_auto")->selecionado());
  clicar(*arabe);
  ASSERT_TRUE(esperar([&] { return ajustes_->languageCode() == "ar"; }));
  narvo::test::runMainLoopFor(200ms);
  // Both tiles are checked, since the selection has to leave "auto" as well as arrive at Arabic.
  EXPECT_TRUE(achar<TileDeIdioma>(s, "idioma_ar")->selecionado());
  EXPECT_FALSE(achar<TileDeIdioma>(s, "idioma_auto")->selecionado());
  capturarNosTamanhos("idioma");
}

// The page's column takes its width from the page, up to 820 px at the zoom: a wide spell at
// 125% must not keep the window wide once the zoom is back at 100%. The window goes back to the
// narrowest it took before the spell (the page's own minimum at 125%, its children's due).
TEST_F(SecoesDasAbas, TheWindowGetsNarrowerAgainAfterAWideSpell) {
  // The size is asked for twice: here to set the zoom before the page is built, and again once the
  // page is in, when its minimum width counts. What the window then takes is the width to come
  // back to.
  tamanho(700, 700, 1.25);
  auto* s = mostrar<LanguageSection>(buildLanguageSection(*janela_));
  tamanho(700, 700, 1.25);
  const int antes = janela_->get_allocated_width();
  tamanho(1900, 900, 1.25);
  // At 125% the column may reach 820 × 1.25 = 1025 px, so 1000 shows that it did grow. At 100% its
  // limit is 820, which is why the last check expects less than 1000.
  ASSERT_TRUE(esperar([&] { return s->content().get_allocated_width() >= 1000; }));
  tamanho(700, 700);
  // Compared with the width measured before and not with 700, because the page's own minimum may
  // have kept the window wider than that.
  ASSERT_TRUE(esperar([&] { return janela_->get_allocated_width() <= antes; }, 10s))
      << "the window stays " << janela_->get_allocated_width() << " px wide, " << antes << " before the spell";
  EXPECT_LT(s->content().get_allocated_width(), 1000);
}

// Starts from a stored value that no segment offers, to show that it is left without a highlight
// and not rounded to a neighbour.
TEST_F(SecoesDasAbas, PlaybackSegmentsStoreAtOnce) {
  store_->setInt("desktop.pulo_curto", 20);
  // The preferences object has already read the store in SetUp, so it is loaded again after the
  // write and installed again for the section to find.
  desktop_ = wait(shell::carregarPreferenciasDesktop(store_.get()));
  ProviderScope::root().install(desktop_);
  auto* s = mostrar<PlaybackSection>(buildPlaybackSection(*janela_));
  auto* curto = achar<SegmentosDeAjuste>(s, "pulo_curto");
  ASSERT_TRUE(curto);
  EXPECT_EQ(curto->destacado(), std::nullopt) << "a stored 20 s is none of the choices";
  // Segments are counted from zero: the third one stands for 15 s, which the preference and the
  // rebuilt control's highlight must both show.
  clicar(*curto->segmentos()[2]);
  ASSERT_TRUE(esperar([&] { return desktop_->puloCurto() == 15; }));
  EXPECT_EQ(achar<SegmentosDeAjuste>(s, "pulo_curto")->destacado(), 2u);
  auto* formato = achar<SegmentosDeAjuste>(s, "formato_ao_vivo");
  ASSERT_TRUE(formato);
  EXPECT_EQ(formato->destacado(), 1u) << "MPEG-TS by default";
  // The first segment is m3u8 and the second, highlighted until now, is MPEG-TS.
  clicar(*formato->segmentos()[0]);
  ASSERT_TRUE(esperar([&] { return ajustes_->liveStreamFormat() == core::LiveStreamFormat::m3u8; }));
  capturarNosTamanhos("reproducao");
}

// Takes the folder through a cancelled choice, a good one, one that cannot be written and the
// reset, then empties the list. The file chooser is replaced by a function, so no system dialog
// opens.
TEST_F(SecoesDasAbas, DownloadsFolderChangeResetAndClearAll) {
  filaComItens({concluido("1")});
  const fs::path gravavel = dir_.path() / "Escolhida";
  fs::create_directories(gravavel);
  std::optional<std::string> resposta;
  int escolhas = 0;
  // Captures resposta by reference, so each step sets what the next click will "choose". Nullopt,
  // its first value, stands for a cancelled dialog.
  auto picker = [&](std::string) {
    ++escolhas;
    return core::Task<std::optional<std::string>>::fromValue(resposta);
  };
  auto* s = mostrar<DownloadsSection>(std::make_unique<DownloadsSection>(desktop_, picker));
  // The folder is worked out after the page is shown, so the checks on the path and the space row
  // wait for it.
  ASSERT_TRUE(esperar([&] { return DownloadsSectionAccess::folderPath(*s).has_value(); }));
  EXPECT_EQ(DownloadsSectionAccess::folderPath(*s), (dir_.path() / "NarvoDownloads").string());
  EXPECT_FALSE(achar<SettingsRow>(s, "linha_pasta_padrao")) << "no reset row before a folder was chosen";
  EXPECT_NE(std::string(SettingsRowAccess::titleLabel(*achar<SettingsRow>(s, "linha_espaco")).get_text()).find("used"),
            std::string::npos);
  capturarNosTamanhos("downloads");

  // Cancelled: nothing changes.
  clicar(*achar<ui_kit::BotaoDesktop>(s, "mudar_pasta"));
  // The count proves that the button did open the chooser, as a cancelled choice leaves no other
  // trace.
  EXPECT_EQ(escolhas, 1);
  EXPECT_EQ(desktop_->pastaDeDownloads(), std::nullopt);

  // A writable folder: stored, shown with its subfolder, the reset row appears.
  resposta = gravavel.string();
  clicar(*achar<ui_kit::BotaoDesktop>(s, "mudar_pasta"));
  // The preference keeps the folder as chosen, while the path shown adds NarvoDownloads to it. The
  // listener added in SetUp carries the choice to the download storage.
  ASSERT_TRUE(esperar([&] { return DownloadsSectionAccess::folderPath(*s) == (gravavel / "NarvoDownloads").string(); }));
  EXPECT_EQ(desktop_->pastaDeDownloads(), gravavel.string());
  EXPECT_EQ(MessengerAccess::shownMessage(NavigatorAccess::messenger(*nav_)), l10n::currentLocalizations()->downloadFolderChangeNote());
  ASSERT_TRUE(achar<SettingsRow>(s, "linha_pasta_padrao"));
  capturar("downloads-pasta-escolhida");

  // A folder that does not exist cannot be written: an error, nothing stored.
  resposta = (dir_.path() / "nao-existe").string();
  clicar(*achar<ui_kit::BotaoDesktop>(s, "mudar_pasta"));
  ASSERT_TRUE(esperar([&] {
    return MessengerAccess::shownMessage(NavigatorAccess::messenger(*nav_)) == l10n::currentLocalizations()->downloadFolderNotWritable();
  }));
  // The earlier good folder stays: a failed choice neither replaces it nor clears it.
  EXPECT_EQ(desktop_->pastaDeDownloads(), gravavel.string());
  capturar("downloads-sem-escrita");

  clicar(*achar<SettingsRow>(s, "linha_pasta_padrao"));
  // A reset removes the preference and does not store the default path in its place. That is also
  // what makes the reset row disappear.
  ASSERT_TRUE(esperar([&] { return !desktop_->pastaDeDownloads(); }));
  // Back to the default folder (the user's Downloads of the temp home).
  ASSERT_TRUE(esperar([&] { return DownloadsSectionAccess::folderPath(*s) && DownloadsSectionAccess::folderPath(*s)->find(gravavel.string()) == std::string::npos; }));
  EXPECT_EQ(fs::path(*DownloadsSectionAccess::folderPath(*s)).filename(), "NarvoDownloads");
  EXPECT_FALSE(achar<SettingsRow>(s, "linha_pasta_padrao"));

  // Clear all: confirmed through the dialog, then the row is disabled.
  clicar(*achar<SettingsRow>(s, "linha_limpar"));
  ASSERT_TRUE(esperar([&] { return nav_->modalCount() == 1; }));
  capturar("downloads-limpar");
  tecla("Tab");  // from "Back", which holds the focus first, to the confirm button
  tecla("Return");
  ASSERT_TRUE(esperar([&] { return library::DownloadsProvider::instance()->items().empty(); }));
  // A disabled row is one without a tap handler, so an empty onTap is what to look for. The space
  // row must fall to "0 B" along with it.
  ASSERT_TRUE(esperar([&] { return !achar<SettingsRow>(s, "linha_limpar")->opcoes().onTap; }));
  EXPECT_NE(std::string(SettingsRowAccess::titleLabel(*achar<SettingsRow>(s, "linha_espaco")).get_text()).find("0 B"),
            std::string::npos);
}

// Loads a guide from a local server, checks that the field hides the credentials in its link, and
// then submits the field twice: once untouched and once with another scheme.
TEST_F(SecoesDasAbas, GuideMasksTheLinkReloadsItAndRefusesOtherSchemes) {
  narvo::test::FakeXtreamServer::Options fo;
  fo.liveRows = 4;
  fo.guideProgrammes = 8;
  narvo::test::FakeXtreamServer servidor(fo);
  const std::string link = servidor.baseUrl() + "/xmltv.php?username=user&password=pass";
  // The guide is loaded before the section is built, so the page opens with a link to mask and a
  // state to show.
  wait(guia_->reload(link));
  ASSERT_TRUE(guia_->isLoaded());
  auto* s = mostrar<GuideSection>(buildGuideSection(*janela_));
  const std::string mostrado = GuideSectionAccess::field(*s)->get_text();
  // The name and the value are searched for together: "password=pass" must not appear, whatever
  // stands in its place.
  EXPECT_EQ(mostrado.find("password=pass"), std::string::npos) << mostrado;
  EXPECT_EQ(mostrado.find("username=user"), std::string::npos) << mostrado;
  EXPECT_EQ(std::string(achar<Gtk::Label>(s, "estado_do_guia")->get_text()), "Synced");
  capturarNosTamanhos("guia");

  // Enter on the unedited masked text reloads the real link.
  auto* entrada = achar<Gtk::Entry>(s, "campo_do_guia");
  ASSERT_TRUE(entrada);
  entrada->grab_focus();
  tecla("Return");
  ASSERT_TRUE(esperar([&] { return guia_->isLoaded() && !guia_->isLoading(); }));
  // The source must still be the full link. Had the masked text been taken as typed, the address
  // would have lost its credentials.
  EXPECT_EQ(guia_->source(), link);

  // Another scheme: an inline error, nothing reloaded.
  GuideSectionAccess::field(*s)->set_text("ftp://guia.example/epg.xml");
  achar<Gtk::Entry>(s, "campo_do_guia")->grab_focus();
  tecla("Return");
  EXPECT_EQ(guia_->source(), link);
  // The refusal shows under the field itself, not as a passing message, so it is read from the
  // text field's own error line.
  EXPECT_TRUE(TextFieldAccess::errorLineVisible(*achar<ui_kit::CampoDeTextoDesktop>(s, "caixa_do_guia")));
  capturar("guia-link-invalido");
}

// The autostart entry on disk is what counts: the preference is corrected from it when the page
// opens, and the switch creates or deletes the file.
TEST_F(SecoesDasAbas, ComputerAutostartFollowsTheFileAndToggles) {
  const fs::path entrada = home_.configHome() / "autostart" / "com.narvo.player.desktop";
  // Written before the section exists, so the page has to discover an entry that the preferences
  // know nothing about.
  narvo::test::writeFile(entrada, "[Desktop Entry]\n");
  // This test does not use mostrar(), because it must look at the page before the loop has had a
  // chance to run and fill in the autostart state.
  auto tela = buildComputerSection(*janela_);
  auto* s = dynamic_cast<ComputerSection*>(tela.get());
  EXPECT_FALSE(achar<SettingsRow>(s, "linha_iniciar")) << "not in the very first frame";
  nav_->push("/", std::move(tela), ui_kit::PageTransition::none);
  s->show();
  ASSERT_TRUE(esperar([&] { return ComputerSectionAccess::autostartSupported(*s); }));
  EXPECT_TRUE(ComputerSectionAccess::autostartEnabled(*s));
  EXPECT_TRUE(desktop_->iniciarComSistema()) << "the preference follows the file";
  capturarNosTamanhos("computador");
  clicar(*achar<SettingsSwitch>(s, "interruptor_iniciar"));
  // Both the file and the section's flag must change, and a longer limit is allowed because the
  // file is handled outside the click itself.
  ASSERT_TRUE(esperar([&] { return !fs::exists(entrada) && !ComputerSectionAccess::autostartEnabled(*s); }, 15s));
  EXPECT_FALSE(desktop_->iniciarComSistema());
  // The row itself, by keyboard, runs the negated value.
  achar<SettingsRow>(s, "linha_iniciar")->grab_focus();
  tecla("Return");
  ASSERT_TRUE(esperar([&] { return fs::exists(entrada) && ComputerSectionAccess::autostartEnabled(*s); }, 15s));
}

// The same row is checked twice, before and after a click, and then the three legal documents are
// opened and closed in turn.
TEST_F(SecoesDasAbas, AboutShowsTheVersionUpdateRowAndLegalDocuments) {
  auto* s = mostrar<AboutSection>(buildAboutSection(*janela_));
  EXPECT_NE(std::string(achar<Gtk::Label>(s, "linha_da_versao")->get_text()).find("Linux"), std::string::npos);
  // No check can run here (no AppImage, no signing key): the row says so and never claims the
  // latest version, before and after a click.
  auto t = l10n::currentLocalizations();
  auto* botao = achar<ui_kit::BotaoDesktop>(s, "botao_de_atualizacao");
  ASSERT_TRUE(botao);
  for (int vez = 0; vez < 2; ++vez) {
    auto* linha = achar<SettingsRow>(s, "linha_de_atualizacao");
    ASSERT_TRUE(linha);
    EXPECT_EQ(std::string(SettingsRowAccess::titleLabel(*linha).get_text()), t->checkForUpdates()) << vez;
    ASSERT_TRUE(SettingsRowAccess::subtitleLabel(*linha)) << vez;
    EXPECT_EQ(std::string(SettingsRowAccess::subtitleLabel(*linha)->get_text()), t->updateCheckUnavailable()) << vez;
    // The click falls between the two passes: pass 0 checks the page as it opens, then clicks, and
    // pass 1 checks that the texts have not changed.
    if (vez == 0) {
      clicar(*achar<ui_kit::BotaoDesktop>(s, "botao_de_atualizacao"));
      narvo::test::runMainLoopFor(300ms);
    }
  }
  // The phase must not be "up to date" either, since no check has taken place that could support
  // it.
  EXPECT_NE(atualizacao_->fase(), core::FaseDaAtualizacao::emDia);
  capturarNosTamanhos("sobre");
  for (const char* nome : {"linha_termos", "linha_privacidade", "linha_direitos"}) {
    clicar(*achar<SettingsRow>(s, nome));
    ASSERT_TRUE(esperar([&] { return nav_->modalCount() == 1; })) << nome;
    narvo::test::runMainLoopFor(400ms);
    capturar(std::string("sobre-") + nome);
    tecla("Escape");
    // The next document is recognised by a modal count of 1, so the one just closed has to be gone
    // first.
    ASSERT_TRUE(esperar([&] { return nav_->modalCount() == 0; })) << nome;
  }
}

TEST_F(SecoesDasAbas, TheSettingsScreenShowsEveryTabOfTheseSections) {
  // The downloads tab needs a queue, which SetUp does not create.
  filaComItens({concluido("1")});
  auto navegacao = std::make_shared<shell::NavegacaoDesktop>();
  // SetUp does not install the navigation either. This test adds it before building the screen and
  // removes it again at the end, since TearDown does not know of it.
  ProviderScope::root().install(navegacao);
  auto tela = std::make_unique<SettingsScreen>(navegacao, *janela_);
  auto* s = tela.get();
  nav_->push("/", std::move(tela), ui_kit::PageTransition::none);
  s->show();
  narvo::test::runMainLoopFor(300ms);
  // Pairs each tab with the name for its screenshots. The enum's value is also the tab's position
  // in the sidebar, which is how the loop finds the entry to click.
  struct Aba {
    AbaDeConfiguracoes aba;
    const char* nome;
  } abas[] = {{AbaDeConfiguracoes::conta, "conta"},         {AbaDeConfiguracoes::reproducao, "reproducao"},
              {AbaDeConfiguracoes::aparencia, "aparencia"}, {AbaDeConfiguracoes::idioma, "idioma"},
              {AbaDeConfiguracoes::downloads, "downloads"}, {AbaDeConfiguracoes::guia, "guia"},
              {AbaDeConfiguracoes::computador, "computador"}, {AbaDeConfiguracoes::sobre, "sobre"}};
  for (const auto& a : abas) {
    // By mouse: the sidebar entry of the tab.
    clicar(*SettingsScreenAccess::tabItems(*s)[static_cast<std::size_t>(a.aba)]);
    // The tab changes before its transition has ended, so both are awaited. Otherwise the section
    // read next could still be on its way in.
    ASSERT_TRUE(esperar([&] { return SettingsScreenAccess::currentTab(*s) == a.aba && !SettingsScreenAccess::inTransition(*s); })) << a.nome;
    EXPECT_EQ(SettingsScreenAccess::currentSection(*s)->get_name(), nomeDaSecao(a.aba));
    capturarNosTamanhos(std::string("tela-") + a.nome);
  }
  // By keyboard: from the focused "about" entry, Shift+Tab reaches the computer entry.
  SettingsScreenAccess::tabItems(*s)[static_cast<std::size_t>(AbaDeConfiguracoes::sobre)]->grab_focus();
  // Moving the focus alone does not change the tab; Return on the focused entry does. The wait
  // below would fail if either key missed its target.
  tecla("shift+Tab");
  tecla("Return");
  ASSERT_TRUE(esperar([&] { return SettingsScreenAccess::currentTab(*s) == AbaDeConfiguracoes::computador; }));
  ProviderScope::root().remove<shell::NavegacaoDesktop>();
}

// A page's title wraps: zoomed in, the widest group sets the page's minimum width, not the
// title (it asked for 28 characters at its 28 px, 504 px at 100%, and widened the window).
TEST_F(SecoesDasAbas, ZoomedInTheWidestGroupSetsThePagesMinimumWidth) {
  // A window of 400 px at 125% is meant to be too narrow, so the minimum widths decide the layout.
  tamanho(400, 700, 1.25);
  auto* s = mostrar<AppearanceSection>(buildAppearanceSection(*janela_));
  narvo::test::runMainLoopFor(300ms);
  int pagina = 0, natural = 0, grupo = 0;
  s->get_preferred_width(pagina, natural);
  // Finds the largest minimum width among the page's children, leaving out the title, whose share
  // in the page's minimum is what is being tested.
  for (auto* g : s->content().get_children()) {
    int m = 0, n = 0;
    if (g->get_name() == "titulo_da_pagina") continue;
    g->get_preferred_width(m, n);
    grupo = std::max(grupo, m);
  }
  const int margens = s->content().get_margin_start() + s->content().get_margin_end();
  // The page may ask for the widest group and the margins at its sides, with 4 px of slack. With a
  // group of 400 and margins of 80 in all, up to 484 would pass; a title that did not wrap and
  // needed more would fail.
  EXPECT_LE(pagina, grupo + margens + 4);
}

}  // namespace
