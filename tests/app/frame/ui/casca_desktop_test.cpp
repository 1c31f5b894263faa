// The main shell in a real window under the window manager, over the real catalogue provider and
// the fake Xtream-style server: sections through the sidebar, width breakpoints, "/" and Escape,
// the mouse's side buttons, the account menu, the shell's action slots and a language change,
// driven by xdotool.
// Set NARVO_CAPTURAS to a folder to keep screenshots.
#include <gtkmm/entry.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <filesystem>

#include "app/browse/content_menu.hpp"
#include "app/browse/ui/catalog_screen.hpp"
#include "app/browse/ui/poster_card.hpp"
#include "app/browse/ui/poster_grid.hpp"
#include "app/core/async/completer.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/settings/settings_provider.hpp"
#include "app/frame/ui/aplicativo_desktop.hpp"
#include "app/frame/ui/barra_lateral_desktop.hpp"
#include "app/frame/ui/barra_superior_desktop.hpp"
#include "app/frame/ui/casca_desktop.hpp"
#include "app/frame/ui/fluxo_de_inicio.hpp"
#include "app/frame/ui/layout_desktop.hpp"
#include "app/frame/ui/paginas_das_secoes.hpp"
#include "app/frame/ui/tela_de_carregamento.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localization_controller.hpp"
#include "app/library/download_storage.hpp"
#include "app/library/downloads_provider.hpp"
#include "app/library/ranged_downloader.hpp"
#include "app/settings/ui/profile_avatar.hpp"
#include "app/settings/ui/sources_screen.hpp"
#include "app/shell/acoes_desktop.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/shell/pagina_desktop.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/shell/tabela_de_atalhos.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/foco_de_reserva.hpp"
#include "app/ui_kit/ui/lista_de_opcoes_desktop.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "tests/app/browse/catalog_screen_test_access.hpp"
#include "tests/app/catalogue/xtream_provider_support.hpp"
#include "tests/app/catalogue/xtream_provider_test_access.hpp"
#include "tests/app/catalogue_data/local_catalogue_support.hpp"
#include "tests/app/frame/ui/barra_lateral_desktop_test_access.hpp"
#include "tests/app/frame/ui/casca_desktop_test_access.hpp"
#include "tests/app/settings/ui/sources_screen_test_access.hpp"
#include "tests/app/shell/navegacao_desktop_test_access.hpp"
#include "tests/app/ui_kit/ui/card_area.hpp"
#include "tests/app/ui_kit/ui/desktop_messenger_test_access.hpp"
#include "tests/app/ui_kit/ui/desktop_navigator_test_access.hpp"
#include "tests/app/ui_kit/ui/janela_do_programa.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/pointer_click.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/support/xtest_pointer.hpp"

// What the tests read of SidebarEntry: test support, outside the product class.

namespace narvo::frame::test {

struct SidebarEntryTestAccess {
  // The section's localized name the entry shows.
  static const std::string& label(const SidebarEntry& t) { return t.label_; }
  static bool selected(const SidebarEntry& t) { return t.selected_; }
  static bool showsLabel(const SidebarEntry& t) { return t.showsLabel(); }
};

// What the tests read of TelaDeCarregamento: test support, outside the product class.
struct TelaDeCarregamentoTestAccess {
  static std::string shownPercentage(const TelaDeCarregamento& t) { return t.porcentagem_.get_text(); }
  // The gave-up box (its message and retry button), shown while the state is esgotado().
  static Gtk::Widget& timedOutBox(TelaDeCarregamento& t) { return t.esgotada_; }
};

}  // namespace narvo::frame::test

// What the tests read of BotaoDaConta: test support, outside the product class.

namespace narvo::frame::test {

struct BotaoDaContaTestAccess {
  static bool wide(const BotaoDaConta& t) { return t.largo_; }
};

// What the tests read of PaginasDasSecoes: test support, outside the product class.
struct PaginasDasSecoesTestAccess {
  static int builtCount(const PaginasDasSecoes& t) { return static_cast<int>(t.paginas_.size()); }
};

// What the tests read of BarraSuperiorDesktop: test support, outside the product class.
struct BarraSuperiorDesktopTestAccess {
  static ui_kit::BotaoDeIconeDesktop& sidebarButton(BarraSuperiorDesktop& t) { return t.lateral_; }
};

}  // namespace narvo::frame::test

using MessengerAccess = narvo::ui_kit::test::DesktopMessengerTestAccess;
using NavigatorAccess = narvo::ui_kit::test::DesktopNavigatorTestAccess;
using NavigationAccess = narvo::shell::test::NavegacaoDesktopTestAccess;
using TopBarAccess = narvo::frame::test::BarraSuperiorDesktopTestAccess;
using SidebarEntryAccess = narvo::frame::test::SidebarEntryTestAccess;
using SidebarAccess = narvo::frame::test::BarraLateralDesktopTestAccess;
using SectionPagesAccess = narvo::frame::test::PaginasDasSecoesTestAccess;
using AccountButtonAccess = narvo::frame::test::BotaoDaContaTestAccess;
using ShellAccess = narvo::frame::test::CascaDesktopTestAccess;
using LoadingScreenAccess = narvo::frame::test::TelaDeCarregamentoTestAccess;
using SourcesScreenAccess = narvo::settings::test::SourcesScreenTestAccess;
using narvo::settings::ProfileTile;

namespace narvo::frame {
namespace {

using narvo::test::FakeXtreamServer;
using ui_kit::ProviderScope;
using namespace std::chrono_literals;
using ProviderAccess = narvo::catalogue::test::XtreamProviderTestAccess;

class CascaNaJanela : public catalogue_data::test::LocalCatalogueTest {
 protected:
  void SetUp() override {
    LocalCatalogueTest::SetUp();
    Gtk::Main::init_gtkmm_internals();
    core::ensureScaledBinding(core::globalUiZoomProvider());
    ui_kit::instalarTemaDoKit();
    l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("en")));
    settings::ProfileAvatar::setAssetFolder(std::filesystem::path(NARVO_TEST_ASSETS) / "..");
    navegacao = std::make_shared<shell::NavegacaoDesktop>();
    acoes = std::make_shared<shell::AcoesDesktop>();
    preferencias = shell::PreferenciasDesktop::carregar(*prefs_);
    auto& raiz = ProviderScope::root();
    raiz.install(navegacao);
    raiz.install(acoes);
    raiz.install(preferencias);
    // The program's top level: the engine's view in the window, focused as the runner does.
    programa_ = std::make_unique<ui_kit::test::JanelaDoPrograma>(1920, 1080);
    janela_ = &programa_->janela();
    nav_ = std::make_unique<ui_kit::DesktopNavigator>(true);
    programa_->mostrar(*nav_);
  }
  void TearDown() override {
    narvo::test::runMainLoopFor(50ms);
    while (nav_ && nav_->modalCount() > 0) {
      nav_->back();
      narvo::test::runMainLoopUntil([&] { return nav_->modalCount() == 0; }, 6s);
    }
    nav_.reset();
    programa_.reset();
    janela_ = nullptr;
    auto& raiz = ProviderScope::root();
    raiz.remove<catalogue::XtreamProvider>();
    raiz.remove<shell::NavegacaoDesktop>();
    raiz.remove<shell::AcoesDesktop>();
    raiz.remove<shell::PreferenciasDesktop>();
    core::setGlobalUiZoom(1.0);
    if (auto* b = core::ScaledAppBinding::instanceOrNull()) b->setScaleProvider(core::globalUiZoomProvider());
    l10n::setCurrentLocalizations(nullptr);
    narvo::test::runMainLoopFor(20ms);
    LocalCatalogueTest::TearDown();
  }

  // The shell in its layout on the root navigator; pages count how often they were built.
  CascaDesktop* montar() {
    ProviderScope::root().install(provider);
    LayoutDependencies d;
    d.provider = provider;
    d.clock = &clock;
    ShellEnvironment ambiente;
    ambiente.showSearch = [this](Gtk::Widget*, std::optional<std::string> texto) -> core::Task<void> {
      ++buscas;
      textoDaBusca = texto;
      return core::Task<void>::fromValue();
    };
    auto construtor = [this](Gtk::Widget& contexto, shell::SecaoDesktop secao) {
      ++construcoes[secao];
      if (secao == shell::SecaoDesktop::configuracoes) {
        auto caixa = std::make_unique<Gtk::Box>();
        auto* campo = Gtk::manage(new Gtk::Entry());
        campo->set_name("campo_da_pagina");
        caixa->pack_start(*campo, Gtk::PACK_SHRINK);
        caixa->show_all();
        return std::unique_ptr<Gtk::Widget>(std::move(caixa));
      }
      return construirPaginaDaSecao(contexto, secao);
    };
    auto* layout = new LayoutDesktop(
        "pronta", [construtor, ambiente] { return std::make_unique<CascaDesktop>(construtor, ambiente); }, d);
    nav_->push("/", std::unique_ptr<Gtk::Widget>(layout), ui_kit::PageTransition::none);
    layout->show();
    narvo::test::runMainLoopFor(400ms);
    layout_ = layout;
    return dynamic_cast<CascaDesktop*>(layout->child());
  }
  void tamanho(int w, int h, double zoom = 1.0) {
    core::setGlobalUiZoom(zoom);
    core::ScaledAppBinding::instanceOrNull()->setScaleProvider(core::globalUiZoomProvider());
    janela_->resize(w, h);
    narvo::test::runMainLoopUntil([&] { return janela_->get_allocated_width() == w; }, 3s);
    narvo::test::runMainLoopFor(500ms);
  }
  void capturar(const std::string& nome) {
    const char* pasta = std::getenv("NARVO_CAPTURAS");
    if (!pasta) return;
    narvo::test::runMainLoopFor(300ms);
    narvo::test::saveScreenScreenshot(std::filesystem::path(pasta) / (nome + ".png"));
  }
  void tecla(const std::string& nome) {
    ASSERT_EQ(std::system(("xdotool key --clearmodifiers " + nome).c_str()), 0);
    narvo::test::runMainLoopFor(200ms);
  }
  void clicar(Gtk::Widget& w, int botao = 1) { narvo::test::clickWidget(*janela_, w, botao, 250ms); }

  std::shared_ptr<shell::NavegacaoDesktop> navegacao;
  std::shared_ptr<shell::AcoesDesktop> acoes;
  std::shared_ptr<shell::PreferenciasDesktop> preferencias;
  std::map<shell::SecaoDesktop, int> construcoes;
  int buscas = 0;
  std::optional<std::string> textoDaBusca;
  std::unique_ptr<ui_kit::test::JanelaDoPrograma> programa_;
  Gtk::Window* janela_ = nullptr;
  std::unique_ptr<ui_kit::DesktopNavigator> nav_;
  LayoutDesktop* layout_ = nullptr;
};

TEST_F(CascaNaJanela, EverySidebarEntryShowsItsSectionBuiltOnceAndKept) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  CascaDesktop* casca = montar();
  ASSERT_NE(casca, nullptr);
  capturar("casca-1920");
  EXPECT_TRUE(casca->has_focus() || casca->is_focus());
  EXPECT_EQ(construcoes[shell::SecaoDesktop::inicio], 1);
  for (auto* entrada : ShellAccess::sidebar(*casca).entradas()) {
    clicar(*entrada);
    EXPECT_EQ(navegacao->secao(), entrada->section()) << shell::name(entrada->section());
    EXPECT_TRUE(SidebarEntryAccess::selected(*entrada));
    Gtk::Widget* pagina = ShellAccess::pages(*casca).pagina(entrada->section());
    ASSERT_NE(pagina, nullptr);
    EXPECT_TRUE(pagina->get_visible());
    for (auto* outra : ShellAccess::sidebar(*casca).entradas())
      if (outra != entrada) {
        EXPECT_FALSE(SidebarEntryAccess::selected(*outra));
        if (auto* p = ShellAccess::pages(*casca).pagina(outra->section())) EXPECT_FALSE(p->get_visible());
      }
  }
  capturar("casca-configuracoes-1920");
  // A second round builds nothing: the same pages come back.
  Gtk::Widget* filmes = ShellAccess::pages(*casca).pagina(shell::SecaoDesktop::filmes);
  for (auto* entrada : ShellAccess::sidebar(*casca).entradas()) clicar(*entrada);
  EXPECT_EQ(ShellAccess::pages(*casca).pagina(shell::SecaoDesktop::filmes), filmes);
  for (auto& [secao, n] : construcoes) EXPECT_EQ(n, 1) << shell::name(secao);
  EXPECT_EQ(SectionPagesAccess::builtCount(ShellAccess::pages(*casca)), 8);
}

// The bars and the pages are built in the language in force; a change builds them again, on the
// section that showed.
TEST_F(CascaNaJanela, ALanguageChangeBuildsTheBarsAndTheShownPageAgainInTheNewTexts) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  auto ajustes = core::SettingsProvider::loadFromPreferences(*prefs_);
  ajustes->setLanguageCode("en");
  l10n::LocalizationController idioma(*ajustes);
  ProviderScope::root().install(ajustes);
  CascaDesktop* casca = montar();
  ASSERT_NE(casca, nullptr);
  navegacao->selecionarSecao(shell::SecaoDesktop::configuracoes);
  narvo::test::runMainLoopFor(200ms);
  ASSERT_EQ(SidebarEntryAccess::label(*ShellAccess::sidebar(*casca).entrada(shell::SecaoDesktop::inicio)), "Home");
  // The user's list is named as the navigation names it, and the shortcut help captions the
  // sections with the sidebar's very labels.
  EXPECT_EQ(SidebarEntryAccess::label(*ShellAccess::sidebar(*casca).entrada(shell::SecaoDesktop::minhaLista)), "My Stuff");
  const auto ajuda = shell::gruposDeAtalhos(l10n::currentLocalizations().get())[1].linhas;
  const auto entradas = ShellAccess::sidebar(*casca).entradas();
  ASSERT_EQ(ajuda.size(), entradas.size());
  for (std::size_t i = 0; i < entradas.size(); ++i)
    EXPECT_EQ(SidebarEntryAccess::label(*entradas[i]), ajuda[i].descricao) << shell::name(entradas[i]->section());
  ASSERT_EQ(construcoes[shell::SecaoDesktop::configuracoes], 1);
  Gtk::Widget* antiga = ShellAccess::pages(*casca).pagina(shell::SecaoDesktop::configuracoes);

  ajustes->setLanguageCode("pt_BR");
  EXPECT_TRUE(narvo::test::runMainLoopUntil(
      [&] { return SidebarEntryAccess::label(*ShellAccess::sidebar(*casca).entrada(shell::SecaoDesktop::inicio)) == "Início"; }, 3s));
  EXPECT_EQ(construcoes[shell::SecaoDesktop::configuracoes], 2);
  EXPECT_NE(ShellAccess::pages(*casca).pagina(shell::SecaoDesktop::configuracoes), antiga);
  EXPECT_EQ(navegacao->secao(), shell::SecaoDesktop::configuracoes);
  EXPECT_EQ(SectionPagesAccess::builtCount(ShellAccess::pages(*casca)), 1) << "the other pages wait for their next visit";

  // Another setting builds nothing.
  ajustes->setHideFeaturedCarousel(true);
  narvo::test::runMainLoopFor(200ms);
  EXPECT_EQ(construcoes[shell::SecaoDesktop::configuracoes], 2);
  ProviderScope::root().remove<core::SettingsProvider>();
}

// Every section at 100 %, 150 % and back at 100 %: the texts of each page grow by the zoom and
// come back to their sizes, and the window keeps its size throughout.
TEST_F(CascaNaJanela, EverySectionFollowsTheZoomBothWaysAndTheWindowKeepsItsSize) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  CascaDesktop* casca = montar();
  ASSERT_NE(casca, nullptr);
  tamanho(1360, 820);
  auto visitar = [&](const std::string& rodada) {
    std::map<shell::SecaoDesktop, std::map<std::string, int>> textos;
    std::vector<shell::SecaoDesktop> secoes;
    for (auto* entrada : ShellAccess::sidebar(*casca).entradas()) secoes.push_back(entrada->section());
    for (shell::SecaoDesktop secao : secoes) {
      // The bars may have been built again meanwhile: the entry of now.
      auto* entrada = ShellAccess::sidebar(*casca).entrada(secao);
      if (!entrada) {
        ADD_FAILURE() << shell::name(secao);
        continue;
      }
      clicar(*entrada);
      narvo::test::runMainLoopFor(400ms);
      Gtk::Widget* pagina = ShellAccess::pages(*casca).pagina(secao);
      if (!pagina) {
        ADD_FAILURE() << shell::name(secao);
        continue;
      }
      textos[secao] = ui_kit::test::alturasDosTextos(*pagina);
      capturar("casca-zoom-" + rodada + "-" + std::string(shell::name(secao)));
      int w = 0, h = 0;
      janela_->get_size(w, h);
      EXPECT_EQ(w, 1360) << rodada << " " << shell::name(secao) << ": the window widened";
      EXPECT_EQ(h, 820) << rodada << " " << shell::name(secao);
    }
    return textos;
  };
  auto zoom = [&](double z) {
    core::setGlobalUiZoom(z);
    // As the program's view does: the binding knows the window, so a new zoom is announced.
    auto* binding = core::ScaledAppBinding::instanceOrNull();
    binding->handleMetricsChanged(janela_->get_allocated_width(), janela_->get_allocated_height(), 1.0);
    binding->setScaleProvider(core::globalUiZoomProvider());
    ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return std::abs(core::currentUiScale() - z) < 1e-9; }, 3s));
    narvo::test::runMainLoopFor(600ms);
  };
  const auto antes = visitar("100");
  zoom(1.5);
  const auto ampliado = visitar("150");
  zoom(1.0);
  const auto depois = visitar("100-de-volta");
  for (const auto& [secao, alturas] : antes) {
    int comparados = 0;
    for (const auto& [texto, altura] : alturas) {
      auto a = ampliado.at(secao).find(texto);
      if (a != ampliado.at(secao).end()) {
        ++comparados;
        const double razao = double(a->second) / altura;
        EXPECT_GE(razao, 1.3) << shell::name(secao) << ": \"" << texto << "\" " << altura << " -> " << a->second << " px at 150 %";
        EXPECT_LE(razao, 1.9) << shell::name(secao) << ": \"" << texto << "\"";  // small texts round up
      }
      auto d = depois.at(secao).find(texto);
      if (d != depois.at(secao).end())
        EXPECT_NEAR(d->second, altura, 1) << shell::name(secao) << ": \"" << texto << "\" back at 100 %";
    }
    // This fixture's settings page is a bare field.
    if (secao != shell::SecaoDesktop::configuracoes) EXPECT_GT(comparados, 0) << shell::name(secao) << ": no text to compare";
  }
}

TEST_F(CascaNaJanela, TheSidebarAndTheAccountButtonFollowTheWidth) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  CascaDesktop* casca = montar();
  auto& barra = ShellAccess::topBar(*casca);
  struct Caso {
    int largura;
    bool expandida, botaoDaLateral, contaLarga;
  } casos[] = {{1119, false, false, false}, {1120, true, true, false}, {1179, true, true, false}, {1180, true, true, true}};
  for (const auto& c : casos) {
    tamanho(c.largura, 800);
    narvo::test::runMainLoopFor(300ms);
    EXPECT_EQ(SidebarAccess::expanded(ShellAccess::sidebar(*casca)), c.expandida) << c.largura;
    EXPECT_EQ(TopBarAccess::sidebarButton(barra).estado().enabled, c.botaoDaLateral) << c.largura;
    EXPECT_EQ(AccountButtonAccess::wide(barra.conta()), c.contaLarga) << c.largura;
    EXPECT_EQ(SidebarEntryAccess::showsLabel(*ShellAccess::sidebar(*casca).entradas().front()), c.expandida) << c.largura;
  }
  // The preference off collapses it at any width; the button turns it back on.
  tamanho(1920, 1080);
  clicar(TopBarAccess::sidebarButton(barra));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return !preferencias->lateralAberta(); }, 3s));
  narvo::test::runMainLoopFor(400ms);
  EXPECT_FALSE(SidebarAccess::expanded(ShellAccess::sidebar(*casca)));
  EXPECT_EQ(ShellAccess::sidebar(*casca).get_allocated_width(), core::scaledPx(kLateralRecolhida));
  capturar("casca-recolhida-1920");
  clicar(TopBarAccess::sidebarButton(barra));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return preferencias->lateralAberta(); }, 3s));
  tamanho(980, 620);
  capturar("casca-980");
  EXPECT_FALSE(SidebarAccess::expanded(ShellAccess::sidebar(*casca)));
  EXPECT_FALSE(AccountButtonAccess::wide(barra.conta()));
  EXPECT_EQ(barra.conta().nome(), "user");
  tamanho(1920, 1080, 1.5);
  capturar("casca-1920-zoom15");
  EXPECT_TRUE(SidebarAccess::expanded(ShellAccess::sidebar(*casca)));  // 1280 logical pixels
  tamanho(980, 620, 1.5);
  capturar("casca-980-zoom15");
  EXPECT_FALSE(SidebarAccess::expanded(ShellAccess::sidebar(*casca)));
}

// From the shell's own focus, as it is after the sign-in, Tab walks into the sidebar (its first
// entry wears the ring), on through the top bar into the shown section: the Movies page's first
// field takes what is typed, and Tab and Shift+Tab leave it and come back with the text kept.
TEST_F(CascaNaJanela, TabWalksFromTheShellIntoTheSectionAndItsFieldKeepsWhatIsTyped) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  CascaDesktop* casca = montar();
  ASSERT_NE(casca, nullptr);
  navegacao->selecionarSecao(shell::SecaoDesktop::filmes);
  narvo::test::runMainLoopFor(600ms);
  ui_kit::tomarFocoDeReserva(*casca);
  narvo::test::runMainLoopFor(100ms);
  auto* inicio = ShellAccess::sidebar(*casca).entrada(shell::SecaoDesktop::inicio);
  const int fora = int(std::ceil(core::scaled(2)));  // the entry's ring sits 1 px out
  EXPECT_FALSE(programa_->anelEm(*inicio, fora));
  tecla("Tab");
  EXPECT_EQ(programa_->foco(), "lateral_inicio");
  narvo::test::runMainLoopFor(150ms);
  EXPECT_TRUE(programa_->anelEm(*inicio, fora)) << "the focused entry wears the ring";
  capturar("casca-tab-lateral");
  Gtk::Widget* tela = ShellAccess::pages(*casca).pagina(shell::SecaoDesktop::filmes);
  ASSERT_NE(tela, nullptr);
  auto naTela = [&] {
    Gtk::Widget* f = janela_->get_focus();
    return f && dynamic_cast<Gtk::Entry*>(f) && f->is_ancestor(*tela);
  };
  std::vector<std::string> vistos;
  for (int i = 0; i < 40 && !naTela(); ++i) {
    tecla("Tab");
    vistos.push_back(programa_->foco());
  }
  ASSERT_TRUE(naTela()) << ::testing::PrintToString(vistos);
  EXPECT_EQ(std::count(vistos.begin(), vistos.end(), "casca_desktop"), 0) << "the shell itself is no stop";
  auto* filtro = dynamic_cast<Gtk::Entry*>(janela_->get_focus());
  ASSERT_EQ(std::system("xdotool type --delay 25 'news'"), 0);
  narvo::test::runMainLoopFor(300ms);
  EXPECT_EQ(filtro->get_text(), "news");
  tecla("Tab");
  EXPECT_FALSE(filtro->has_focus());
  tecla("shift+Tab");
  EXPECT_TRUE(filtro->has_focus());
  EXPECT_EQ(filtro->get_text(), "news");
  capturar("casca-tab-filtro");
}

TEST_F(CascaNaJanela, SlashEscapeAndTheMouseSideButtons) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  CascaDesktop* casca = montar();
  // "/" outside a text field opens the search once, with the pending text.
  navegacao->buscaPendente.setValue(std::string("matrix"));
  tecla("slash");
  EXPECT_EQ(buscas, 1);
  EXPECT_EQ(textoDaBusca, std::optional<std::string>("matrix"));
  EXPECT_FALSE(navegacao->buscaPendente.value());
  tecla("ctrl+slash");
  EXPECT_EQ(buscas, 1);
  // Inside a text field it is typed.
  clicar(*ShellAccess::sidebar(*casca).entrada(shell::SecaoDesktop::configuracoes));
  auto* campo = ui_kit::test::widgetNamed<Gtk::Entry>(casca, "campo_da_pagina");
  ASSERT_NE(campo, nullptr);
  clicar(*campo);
  tecla("slash");
  EXPECT_EQ(buscas, 1);
  EXPECT_EQ(campo->get_text(), "/");

  // Side buttons: back to the previous section, forward again.
  clicar(*ShellAccess::sidebar(*casca).entrada(shell::SecaoDesktop::filmes));
  int ox = 0, oy = 0;
  janela_->get_window()->get_origin(ox, oy);
  const std::string sobre = "xdotool mousemove " + std::to_string(ox + 900) + " " + std::to_string(oy + 500);
  ASSERT_EQ(std::system((sobre + " click 8").c_str()), 0);
  narvo::test::runMainLoopFor(300ms);
  EXPECT_EQ(navegacao->secao(), shell::SecaoDesktop::configuracoes);
  ASSERT_EQ(std::system((sobre + " click 9").c_str()), 0);
  narvo::test::runMainLoopFor(300ms);
  EXPECT_EQ(navegacao->secao(), shell::SecaoDesktop::filmes);
  // Escape without a page does nothing here; with one it closes the top page.
  clicar(*ShellAccess::sidebar(*casca).entrada(shell::SecaoDesktop::filmes));
  ui_kit::tomarFocoDeReserva(*casca);
  tecla("Escape");
  EXPECT_EQ(navegacao->secao(), shell::SecaoDesktop::filmes);
  auto pagina = std::make_shared<const shell::PaginaDesktop>("filme:1", [](Gtk::Widget&) {
    auto l = std::make_unique<Gtk::Label>("detalhe");
    l->show();
    return std::unique_ptr<Gtk::Widget>(std::move(l));
  });
  core::detach(navegacao->abrirPagina(pagina), "teste");
  narvo::test::runMainLoopFor(400ms);
  ASSERT_EQ(NavigationAccess::paginasAbertas(*navegacao).size(), 1u);
  ui_kit::tomarFocoDeReserva(*casca);
  tecla("Escape");
  narvo::test::runMainLoopFor(400ms);
  EXPECT_TRUE(navegacao->semPaginas());
  EXPECT_EQ(navegacao->secao(), shell::SecaoDesktop::filmes);

}

TEST_F(CascaNaJanela, TheAccountMenuOpensByClickAndByShiftF10) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  startOnServer(server);
  CascaDesktop* casca = montar();
  clicar(ShellAccess::topBar(*casca).conta());
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return nav_->modalCount() == 1; }, 3s));
  capturar("casca-menu-da-conta");
  tecla("Escape");
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return nav_->modalCount() == 0; }, 3s));
  ShellAccess::topBar(*casca).conta().grab_focus();
  tecla("shift+F10");
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return nav_->modalCount() == 1; }, 3s));
  tecla("Escape");
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return nav_->modalCount() == 0; }, 3s));
}

TEST_F(CascaNaJanela, TheShellFillsItsActionSlotsWhileMounted) {
  start({});
  bool sairChamado = false;
  CascaDesktop* casca = montar();
  ASSERT_NE(casca, nullptr);
  acoes->abrirConfiguracoesDaConta();
  EXPECT_EQ(navegacao->secao(), shell::SecaoDesktop::configuracoes);
  EXPECT_EQ(navegacao->abaDeConfiguracoes.value(), shell::AbaDeConfiguracoes::conta);
  EXPECT_TRUE(navegacao->hospedeDaBusca);
  // The shell is gone: its slots are empty again.
  nav_.reset();
  narvo::test::runMainLoopFor(100ms);
  navegacao->selecionarSecao(shell::SecaoDesktop::inicio);
  acoes->abrirConfiguracoesDaConta();
  EXPECT_EQ(navegacao->secao(), shell::SecaoDesktop::inicio);
  EXPECT_FALSE(sairChamado);
}

// The start-up flow in the window: the only account's login check fails, and the toast says so
// in the user's words. A type name, an internal code or a reply's first bytes never show.
TEST_F(CascaNaJanela, ALoadingFailureToastShowsNoDeveloperText) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  start({catalogue::test::account("a", server.baseUrl(), "user", "pass")});
  makeLocalParts();
  ProviderScope::root().install(provider);
  struct Caso {
    const char* nome;
    narvo::test::FakeFault falha;
    std::string texto;
  } casos[] = {
      {"an HTML page", narvo::test::FakeFault{.html = true}, l10n::currentLocalizations()->unexpectedErrorTryAgain()},
      {"a server error", narvo::test::FakeFault{.status = 503}, "HTTP Error: 503"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    server.setFault("login", c.falha);
    StartupFlowEnvironment ambiente;
    ambiente.lastAccount = [] { return core::Task<std::optional<std::string>>::fromValue(std::nullopt); };
    ambiente.rememberAccount = [](std::string) { return core::Task<void>::fromValue(); };
    ambiente.preloader = preloader.get();
    auto* fluxo = new FluxoDeInicio(acoes, ambiente);
    nav_->push("/", std::unique_ptr<Gtk::Widget>(fluxo), ui_kit::PageTransition::none);
    fluxo->show();
    ASSERT_TRUE(narvo::test::runMainLoopUntil(
        [&] { return !MessengerAccess::shownMessage(NavigatorAccess::messenger(*nav_)).empty(); }, 15s));
    const std::string aviso = MessengerAccess::shownMessage(NavigatorAccess::messenger(*nav_));
    capturar(std::string("fluxo-falha-") + (c.falha.html ? "html" : "503"));
    EXPECT_NE(aviso.find(c.texto), std::string::npos) << aviso;
    for (const char* proibido : {"FormatError", "Exception", "narvo::", "<html", "<!DOCTYPE", "resposta de login"})
      EXPECT_EQ(aviso.find(proibido), std::string::npos) << aviso;
    EXPECT_EQ(fluxo->estado().fase(), FaseDoFluxo::perfis);
    nav_->back();
    narvo::test::runMainLoopUntil([&] { return MessengerAccess::shownMessage(NavigatorAccess::messenger(*nav_)).empty(); }, 8s);
  }
}

// A saved profile whose password the panel now refuses ("auth" 0 with the account otherwise
// fine), picked with a real click: the toast says the password is wrong, as the add form does,
// and the tile keeps its date with no expired badge (the profile's menu offers to edit it).
TEST_F(CascaNaJanela, ADownloadThatFailsSaysWhyInAToastWhereverTheUserIs) {
  FakeXtreamServer server(catalogue::test::serverOptions(40, 10));
  server.setFault("/movie/", narvo::test::parseFakeFault("status:404"));
  startOnServer(server);
  ASSERT_TRUE(wait(provider->loadMovies()).isSuccess());
  // The queue over the real engine, saving into the fixture's home.
  library::DownloadStorage::instance().setChosenFolder((home_.home() / "Videos").string());
  library::RangedDownloaderOptions ro;
  ro.transport = &transport;
  auto motor = std::make_unique<library::RangedDownloader>(ro);
  library::DownloadsProviderOptions dopts;
  dopts.engine = motor.get();
  dopts.preferences = prefs_.get();
  dopts.lastAccountId = [] { return std::optional<std::string>("a"); };
  auto fonte = provider;
  dopts.streamUrlFor = [fonte](const library::DownloadItem& item) {
    return fonte->buildStreamUrl(item.streamId(), item.streamKind(), item.fileExtension);
  };
  auto fila = std::make_shared<library::DownloadsProvider>(dopts);
  wait(fila->start());
  ProviderScope::root().install(fila);

  CascaDesktop* casca = montar();
  ASSERT_NE(casca, nullptr);
  tamanho(1360, 820);
  clicar(*ShellAccess::sidebar(*casca).entrada(shell::SecaoDesktop::filmes));
  Gtk::Widget* pagina = ShellAccess::pages(*casca).pagina(shell::SecaoDesktop::filmes);
  ASSERT_NE(pagina, nullptr);
  browse::PosterCard* cartao = nullptr;
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] {
    cartao = ui_kit::test::achar<browse::PosterCard>(pagina);
    return cartao && cartao->get_mapped();
  }, 10s));
  narvo::test::runMainLoopFor(300ms);

  // Right click on the card, then the menu's download entry by the keyboard.
  clicar(*cartao, 3);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return ui_kit::test::achar<ui_kit::ListaDeOpcoesDesktop>(nav_.get()) != nullptr; }, 5s));
  narvo::test::runMainLoopFor(250ms);  // the menu's fade-in
  for (const browse::ContentMenuLine& linha : browse::contentMenuLines(catalogue::TipoDeItem::filme, {})) {
    if (linha.entry == browse::ContentMenuEntry::divider || linha.disabled) continue;
    tecla("Down");
    if (linha.entry == browse::ContentMenuEntry::download) break;
  }
  tecla("Return");
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return fila->items().size() == 1; }, 5s));
  const library::DownloadItem item = fila->items().front();
  ASSERT_TRUE(narvo::test::runMainLoopUntil(
      [&] { return fila->items().front().status == library::DownloadStatus::failed; }, 15s));

  // The section page stays; the toast names the title and the server's refusal.
  const std::string esperado = "\"" + std::string(item.displayName()) + "\": Content unavailable on the server (HTTP 404).";
  EXPECT_TRUE(narvo::test::runMainLoopUntil(
      [&] { return MessengerAccess::shownMessage(NavigatorAccess::messenger(*nav_)) == esperado; }, 5s))
      << MessengerAccess::shownMessage(NavigatorAccess::messenger(*nav_));
  capturar("download_falhou");

  // The shell goes before the queue and its engine.
  nav_.reset();
  narvo::test::runMainLoopFor(50ms);
  ProviderScope::root().remove<library::DownloadsProvider>();
  fila.reset();
  motor.reset();
  library::DownloadStorage::instance().setChosenFolder(std::nullopt);
}

TEST_F(CascaNaJanela, PickingAProfileThePanelRefusesSaysThePasswordIsWrong) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  auto recusada = catalogue::test::account("a", server.baseUrl(), "user", "old").fields();
  recusada.expirationDate = "2099-06-01T12:00:00.000";
  start({catalogue::XtreamAccount(recusada), catalogue::test::account("b", server.baseUrl(), "user", "pass", 1)});
  makeLocalParts();
  ProviderScope::root().install(provider);
  StartupFlowEnvironment ambiente;
  ambiente.lastAccount = [] { return core::Task<std::optional<std::string>>::fromValue(std::nullopt); };
  ambiente.rememberAccount = [](std::string) { return core::Task<void>::fromValue(); };
  ambiente.preloader = preloader.get();
  auto* fluxo = new FluxoDeInicio(acoes, ambiente);
  nav_->push("/", std::unique_ptr<Gtk::Widget>(fluxo), ui_kit::PageTransition::none);
  fluxo->show();
  settings::SourcesScreen* seletor = nullptr;
  auto seletorPronto = [&] {
    seletor = fluxo->estado().fase() == FaseDoFluxo::perfis ? ui_kit::test::achar<settings::SourcesScreen>(fluxo) : nullptr;
    return seletor && SourcesScreenAccess::tiles(*seletor).size() == 2;
  };
  ASSERT_TRUE(narvo::test::runMainLoopUntil(seletorPronto, 8s));
  narvo::test::runMainLoopFor(500ms);  // the views' cross-fade
  clicar(*SourcesScreenAccess::tiles(*seletor)[0]);

  ASSERT_TRUE(narvo::test::runMainLoopUntil(
      [&] { return !MessengerAccess::shownMessage(NavigatorAccess::messenger(*nav_)).empty(); }, 15s));
  EXPECT_EQ(MessengerAccess::shownMessage(NavigatorAccess::messenger(*nav_)), "Error: Incorrect username or password.");
  EXPECT_EQ(provider->accounts()[0].status(), "Auth Failed");
  EXPECT_TRUE(provider->accounts()[0].isExpired());
  ASSERT_TRUE(narvo::test::runMainLoopUntil(seletorPronto, 8s));
  narvo::test::runMainLoopFor(500ms);
  capturar("perfil-recusado");
  ProfileTile* bloco = SourcesScreenAccess::tiles(*seletor)[0];
  EXPECT_EQ(ui_kit::test::widgetNamed(bloco, "selo-vencida"), nullptr);
  auto* validade = ui_kit::test::widgetNamed<Gtk::Label>(bloco, "validade");
  ASSERT_NE(validade, nullptr) << "the expiry date is still shown";
  EXPECT_TRUE(validade->get_visible());
  EXPECT_NE(std::string(validade->get_text()).find("99"), std::string::npos) << validade->get_text();
}

// A loading screen whose run shows no sign of life (here the account's last-use record never
// ends) still shows the previous load's "100%"; after its limit it says why and offers a retry,
// which loads the account to the end.
TEST_F(CascaNaJanela, AStuckLoadingScreenGivesUpWithAMessageAndARetry) {
  FakeXtreamServer server(catalogue::test::serverOptions());
  start({catalogue::test::account("a", server.baseUrl(), "user", "pass")});
  makeLocalParts();
  ProviderScope::root().install(provider);
  preloader->progress().publish({catalogue_data::kPreloadLastStep, "Finalizing…", true});
  auto preso = std::make_shared<core::Completer<void>>();
  bool travar = true;
  int concluidos = 0;
  LoadingDependencies d;
  d.provedor = provider;
  d.preloader = preloader.get();
  d.clock = &clock;
  d.rememberAccount = [&travar, preso](std::string) { return travar ? preso->task() : core::Task<void>::fromValue(); };
  LoadingActions a;
  a.aoConcluir = [&] { ++concluidos; };
  auto* tela = new TelaDeCarregamento(std::move(d), provider->accounts().front(), false, std::move(a));
  nav_->push("/", std::unique_ptr<Gtk::Widget>(tela), ui_kit::PageTransition::none);
  tela->show();
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return requestsFor(server, "") > 0 && !ProviderAccess::switchInProgress(*provider); }, 8s));
  narvo::test::runMainLoopFor(200ms);
  EXPECT_EQ(LoadingScreenAccess::shownPercentage(*tela), "100%");
  EXPECT_FALSE(LoadingScreenAccess::timedOutBox(*tela).get_visible());
  clock.advance(kLimiteAteOPrimeiroPasso);
  narvo::test::runMainLoopFor(300ms);
  ASSERT_TRUE(LoadingScreenAccess::timedOutBox(*tela).get_visible());
  auto* aviso = ui_kit::test::widgetNamed<Gtk::Label>(tela, "carregamento_aviso_esgotado");
  ASSERT_TRUE(aviso && aviso->get_visible());
  EXPECT_EQ(std::string(aviso->get_text()), l10n::currentLocalizations()->loadingTookTooLong());
  capturar("carregamento-esgotado");

  travar = false;
  clicar(*ui_kit::test::widgetNamed<Gtk::Widget>(tela, "carregamento_tentar_de_novo"));
  EXPECT_FALSE(LoadingScreenAccess::timedOutBox(*tela).get_visible());
  const auto fim = std::chrono::steady_clock::now() + 20s;
  while (concluidos == 0 && std::chrono::steady_clock::now() < fim) {
    narvo::test::runMainLoopFor(20ms);
    clock.advance(100ms);
  }
  EXPECT_EQ(concluidos, 1);
  EXPECT_EQ(LoadingScreenAccess::shownPercentage(*tela), "100%");
  preso->complete();
  narvo::test::runMainLoopFor(100ms);
}

// 200,000 movies put the grid's end box and, near the end, its header millions of pixels from the
// window. Turned by the wheel over the cards (120 steps, 30 ms apart) and then dragged to the end,
// the grid shows its cards in every sampled frame, and no child of the grid sits far outside it.
TEST_F(CascaNaJanela, TheMovieGridDrawsItsCardsWhileTheWheelTurnsAt200kMovies) {
  FakeXtreamServer server(catalogue::test::serverOptions(200000, 30));
  startOnServer(server);
  ASSERT_TRUE(wait(provider->loadMovies()).isSuccess());
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return provider->movieItems()->size() == 200000; }, 60s));
  CascaDesktop* casca = montar();
  ASSERT_NE(casca, nullptr);
  tamanho(1360, 820);
  clicar(*ShellAccess::sidebar(*casca).entrada(shell::SecaoDesktop::filmes));
  Gtk::Widget* pagina = ShellAccess::pages(*casca).pagina(shell::SecaoDesktop::filmes);
  ASSERT_NE(pagina, nullptr);
  auto* grade = ui_kit::test::achar<browse::PosterGrid>(pagina);
  ASSERT_NE(grade, nullptr);
  // The shell's index is rebuilt once the list stops growing.
  clock.advance(5s);
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return grade->view().count() == 200000; }, 20s)) << grade->view().count();
  narvo::test::runMainLoopFor(500ms);
  auto& vista = grade->view();
  narvo::test::XTestPointer ponteiro;
  ASSERT_TRUE(ponteiro.connected());
  int sx = 0, sy = 0;
  ASSERT_TRUE(ui_kit::test::onScreen(vista, vista.get_allocated_width() / 2, vista.get_allocated_height() * 3 / 4, sx, sy));
  ponteiro.move(sx, sy);
  narvo::test::runMainLoopFor(200ms);
  // No child placed far from the view: the header, the cards and the end box alike.
  auto longeDaVista = [&] {
    std::vector<std::string> longe;
    const int limite = 3 * std::max(vista.get_allocated_height(), vista.get_allocated_width());
    for (Gtk::Widget* filho : vista.get_children()) {
      const auto a = filho->get_allocation();
      if (filho->get_child_visible() && (std::abs(a.get_y()) > limite || std::abs(a.get_x()) > limite))
        longe.push_back(std::string(G_OBJECT_TYPE_NAME(filho->gobj())) + " at " + std::to_string(a.get_y()));
    }
    return longe;
  };
  // Every sample: what the screen shows over the cards, read back from the X server.
  std::vector<std::string> semCartoes;
  auto amostra = [&](const std::string& onde) {
    if (ui_kit::test::cardAreaColours(vista) <= 4) semCartoes.push_back(onde + " at " + std::to_string(vista.offset()));
    EXPECT_EQ(longeDaVista(), std::vector<std::string>{}) << onde;
  };
  for (int passo = 1; passo <= 120; ++passo) {
    ponteiro.wheel(true);
    narvo::test::runMainLoopFor(30ms);
    amostra("passo-" + std::to_string(passo));
  }
  narvo::test::runMainLoopFor(800ms);
  EXPECT_GT(vista.offset(), 2000) << "the wheel moved the grid";
  amostra("parada");
  capturar("grade-longa-parada");
  // The scroll bar dragged to the middle and to the end, where the end box is near and the
  // header lies furthest away; then the wheel back up.
  const auto rodar = [](int ms) { narvo::test::runMainLoopFor(std::chrono::milliseconds(ms)); };
  ASSERT_TRUE(ui_kit::test::dragScrollBar(*grade, 0.5, ponteiro, rodar));
  EXPECT_NEAR(vista.offset() / vista.maxOffset(), 0.5, 0.05);
  amostra("meio");
  capturar("grade-longa-meio");
  ASSERT_TRUE(ui_kit::test::dragScrollBar(*grade, 1.0, ponteiro, rodar));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return vista.offset() >= vista.maxOffset() - 1; }, 3s)) << vista.offset();
  amostra("fim");
  capturar("grade-longa-fim");
  ASSERT_TRUE(ui_kit::test::onScreen(vista, vista.get_allocated_width() / 2, vista.get_allocated_height() / 2, sx, sy));
  ponteiro.move(sx, sy);
  for (int passo = 1; passo <= 30; ++passo) {
    ponteiro.wheel(false);
    narvo::test::runMainLoopFor(30ms);
    amostra("subindo-" + std::to_string(passo));
  }
  EXPECT_EQ(semCartoes, std::vector<std::string>{}) << "frames drawn without cards";

  // The filter field keeps the focus while the wheel takes its header far away: what is typed
  // next lands in it.
  ASSERT_TRUE(ui_kit::test::dragScrollBar(*grade, 0.0, ponteiro, rodar));
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return vista.offset() < 1; }, 3s)) << vista.offset();
  auto* tela = ui_kit::test::achar<browse::CatalogScreen>(pagina);
  ASSERT_NE(tela, nullptr);
  clicar(browse::test::CatalogScreenTestAccess::filterField(*tela));
  ASSERT_TRUE(browse::test::CatalogScreenTestAccess::filterField(*tela).has_focus());
  ASSERT_TRUE(ui_kit::test::onScreen(vista, vista.get_allocated_width() / 2, vista.get_allocated_height() * 3 / 4, sx, sy));
  ponteiro.move(sx, sy);
  for (int passo = 1; passo <= 40; ++passo) {
    ponteiro.wheel(true);
    narvo::test::runMainLoopFor(30ms);
  }
  narvo::test::runMainLoopFor(500ms);
  ASSERT_GT(vista.offset(), 3 * vista.visibleExtent());
  ASSERT_EQ(std::system("xdotool type --delay 20 Matrix"), 0);
  narvo::test::runMainLoopFor(400ms);
  EXPECT_EQ(browse::test::CatalogScreenTestAccess::filterField(*tela).get_text(), "Matrix");
}

}  // namespace
}  // namespace narvo::frame
