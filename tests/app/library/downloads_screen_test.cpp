// The download controls and the downloads screen in a real window: the real queue and engine
// against the fake server (slow bodies, a 404), the fixture's temporary download folder and
// preferences, a stub xdg-open on PATH, pointer and keys through xdotool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/browse/ui/content_actions.hpp"
#include "app/catalogue/catalog_index.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/library/ui/download_actions.hpp"
#include "app/library/ui/download_task_row.hpp"
#include "app/library/ui/downloads_screen.hpp"
#include "app/library/ui/episode_download_button.hpp"
#include "app/library/ui/movie_download_button.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/ui_kit/formatar_tamanho.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"
#include "app/ui_kit/ui/lista_de_opcoes_desktop.hpp"
#include "tests/app/browse/catalogo_de_exemplo.hpp"
#include "tests/app/library/downloads_screen_test_access.hpp"
#include "tests/app/ui_kit/ui/desktop_messenger_test_access.hpp"
#include "tests/app/ui_kit/ui/desktop_navigator_test_access.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"
#include "tests/app/ui_kit/ui/widgets_criados.hpp"

// A queue row's texts, buttons and bar as the window tests reach them: test support, outside the
// product class.
namespace narvo::library::test {

struct DownloadTaskRowTestAccess {
  static const DownloadItem& item(const DownloadTaskRow& r) { return r.item_; }
  static const std::string& infoText(const DownloadTaskRow& r) { return r.infoTexto_; }
  static const std::string& statusText(const DownloadTaskRow& r) { return r.estadoTexto_; }
  // The buttons shown, in order.
  static std::vector<DownloadCommand> commands(const DownloadTaskRow& r) {
    std::vector<DownloadCommand> out;
    for (const auto& [c, b] : r.listaDeBotoes_) out.push_back(c);
    return out;
  }
  static ui_kit::BotaoDeIconeDesktop* buttonFor(const DownloadTaskRow& r, DownloadCommand command) {
    for (const auto& [c, b] : r.listaDeBotoes_)
      if (c == command) return b;
    return nullptr;
  }
  static const BarraDoDownload& progressBar(const DownloadTaskRow& r) { return r.barra_; }
};

// The movie download button's shown state and inner button as the window tests reach them: test
// support, outside the product class.
struct MovieDownloadButtonTestAccess {
  static const MovieDownloadButtonState& state(const MovieDownloadButton& b) { return b.estado_; }
  static ui_kit::BotaoDesktop* button(const MovieDownloadButton& b) { return b.botao_; }
};

// The episode download button's shown state and inner button as the window tests reach them:
// test support, outside the product class.
struct EpisodeDownloadButtonTestAccess {
  static const EpisodeDownloadButtonState& state(const EpisodeDownloadButton& b) { return b.estado_; }
  static ui_kit::BotaoDeIconeDesktop* button(const EpisodeDownloadButton& b) { return b.botao_; }
};

}  // namespace narvo::library::test

using NavigatorAccess = narvo::ui_kit::test::DesktopNavigatorTestAccess;
using MessengerAccess = narvo::ui_kit::test::DesktopMessengerTestAccess;

namespace narvo::library {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ui_kit::test::achar;
using ui_kit::test::allOf;
using ui_kit::test::listar;
using ui_kit::test::WidgetsCriados;
using ScreenAccess = test::DownloadsScreenTestAccess;
using RowAccess = test::DownloadTaskRowTestAccess;
using MovieButtonAccess = test::MovieDownloadButtonTestAccess;
using EpisodeButtonAccess = test::EpisodeDownloadButtonTestAccess;

class DownloadsScreenTest : public ui_kit::test::KitGuiTest {
 protected:
  void SetUp() override {
    KitGuiTest::SetUp();
    l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("en")));
    catalogo_ = std::make_unique<browse::test::CatalogoDeExemplo>();
    catalogo_->paralelos = 3;
    catalogo_->servidor.setMedia(narvo::test::generatedTransportStream(6000));  // about 1.1 MB
    navegacao_ = std::make_shared<shell::NavegacaoDesktop>();
    ui_kit::ProviderScope::root().install(navegacao_);
    browse::aberturaDoPlayer() = [this](shell::NavegacaoDesktop&, playback::PlaybackRequest pedido) {
      pedidos_.push_back(std::move(pedido));
      return core::Task<void>::fromValue();
    };
    browse::installDownloadPlayback();
    // A stub file manager opener that records its argument.
    bin_ = fs::path(catalogo_->arquivoBaixado).parent_path().parent_path() / "bin";
    fs::create_directories(bin_);
    registro_ = bin_ / "xdg-open.txt";
    std::ofstream(bin_ / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << registro_.string() << "'\n";
    fs::permissions(bin_ / "xdg-open", fs::perms::owner_all);
    if (const char* p = std::getenv("PATH")) path_ = p;
    ::setenv("PATH", (bin_.string() + ":" + path_).c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", path_.c_str(), 1);
    browse::aberturaDoPlayer() = {};
    library::downloadPlayback() = {};
    nav_.reset();  // the screen goes before the providers it follows
    janela_.reset();
    ui_kit::ProviderScope::root().remove<catalogue::CatalogIndex>();
    ui_kit::ProviderScope::root().remove<shell::NavegacaoDesktop>();
    catalogo_.reset();
    l10n::setCurrentLocalizations(nullptr);
    KitGuiTest::TearDown();
  }

  DownloadsScreen& montarTela() {
    tela_ = Gtk::manage(new DownloadsScreen());
    tela_->set_size_request(900, 600);
    adicionar(*tela_);
    return *tela_;
  }
  void baixar(std::size_t filme) {
    auto recusa = browse::test::esperar(browse::ContentActions::downloadMovie(tela_, catalogo_->filme(filme)));
    ASSERT_FALSE(recusa) << *recusa;
  }
  std::optional<DownloadItem> item(const std::string& id) { return catalogo_->fila->findById(id); }
  bool status(const std::string& id, DownloadStatus s) {
    auto i = item(id);
    return i && i->status == s;
  }
  ui_kit::BotaoDesktop* botaoComRotulo(const std::string& rotulo) {
    std::vector<ui_kit::BotaoDesktop*> todos;
    allOf(nav_.get(), todos);
    for (auto* b : todos)
      if (b->opcoesDoBotao().label == rotulo && b->get_mapped()) return b;
    return nullptr;
  }
  std::string registro() {
    std::ifstream in(registro_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  ui_kit::DesktopMessenger& mensageiro() { return NavigatorAccess::messenger(*nav_); }

  std::unique_ptr<browse::test::CatalogoDeExemplo> catalogo_;
  std::shared_ptr<shell::NavegacaoDesktop> navegacao_;
  std::vector<playback::PlaybackRequest> pedidos_;
  DownloadsScreen* tela_ = nullptr;
  fs::path bin_, registro_;
  std::string path_;
};

TEST_F(DownloadsScreenTest, StartPauseResumeCompleteAndPlayWithTheRealEngine) {
  catalogo_->servidor.setFault("/movie/user/pass/102", narvo::test::parseFakeFault("slow-body:16384:40"));
  auto& tela = montarTela();
  EXPECT_EQ(ScreenAccess::currentTab(tela), DownloadsTab::completed);  // only the fixture's completed movie
  baixar(1);
  ASSERT_TRUE(esperar([&] { return ScreenAccess::row(tela, "movie_102") != nullptr; }));
  EXPECT_EQ(ScreenAccess::currentTab(tela), DownloadsTab::queue);
  ASSERT_TRUE(esperar([&] { return item("movie_102")->downloadedBytes.value_or(0) > 0; }, 10s));
  DownloadTaskRow* linha = ScreenAccess::row(tela, "movie_102");
  const auto reconstrucoes = ScreenAccess::queueRebuilds(tela);
  ASSERT_TRUE(esperar([&] { return RowAccess::infoText(*linha).find(" of ") != std::string::npos; }, 5s)) << RowAccess::infoText(*linha);

  // Pause from the row's own button, with the pointer.
  ASSERT_NE(RowAccess::buttonFor(*linha, DownloadCommand::pause), nullptr);
  clicarNoMeio(*RowAccess::buttonFor(*linha, DownloadCommand::pause));
  ASSERT_TRUE(esperar([&] { return status("movie_102", DownloadStatus::paused); }, 5s));
  ASSERT_TRUE(esperar([&] { return RowAccess::infoText(*linha).ends_with("Paused"); }));
  EXPECT_EQ(RowAccess::commands(*linha), (std::vector<DownloadCommand>{DownloadCommand::resume, DownloadCommand::showInFolder,
                                                               DownloadCommand::cancel}));
  EXPECT_EQ(RowAccess::progressBar(*linha).barra().colour, kCorSecundaria);
  EXPECT_TRUE(ScreenAccess::buttonVisible(tela, "retomar"));
  EXPECT_FALSE(ScreenAccess::buttonVisible(tela, "pausar"));

  // Resume, let it finish: the progress events moved the row in place. Until the first tick of
  // the resumed transfer the row reads the bytes already on disk.
  const auto noDisco = static_cast<double>(fs::file_size(*item("movie_102")->filePath + ".parcial"));
  ASSERT_GT(noDisco, 0);
  clicarNoMeio(*RowAccess::buttonFor(*linha, DownloadCommand::resume));
  ASSERT_TRUE(esperar([&] { return status("movie_102", DownloadStatus::downloading); }, 5s));
  EXPECT_NE(RowAccess::infoText(*linha).find(ui_kit::formatarTamanho(noDisco, l10n::currentLocalizations()->localeName()) + " of "), std::string::npos)
      << RowAccess::infoText(*linha);
  EXPECT_EQ(ScreenAccess::queueRebuilds(tela), reconstrucoes) << "progress rebuilt the list";
  EXPECT_GT(ScreenAccess::rowUpdates(tela), 2u);
  catalogo_->servidor.clearFaults();
  ASSERT_TRUE(esperar([&] { return status("movie_102", DownloadStatus::completed); }, 30s));
  ASSERT_TRUE(esperar([&] { return ScreenAccess::row(tela, "movie_102") == nullptr; }));
  EXPECT_TRUE(fs::exists(*item("movie_102")->filePath));

  // Play from the completed tab: not in a catalogue index, so from the file.
  tela.selectTab(DownloadsTab::completed);
  ASSERT_TRUE(esperar([&] { return ScreenAccess::completedEntry(tela, "filme:movie_102") != nullptr; }));
  auto* tile = ScreenAccess::completedEntry(tela, "filme:movie_102");
  narvo::test::runMainLoopFor(250ms);  // the cross-fade
  clicarNoMeio(*tile, 1, 2);           // a double click opens one player
  ASSERT_TRUE(esperar([&] { return !pedidos_.empty(); }));
  narvo::test::runMainLoopFor(300ms);
  ASSERT_EQ(pedidos_.size(), 1u);
  ASSERT_EQ(pedidos_[0].queue.size(), 1u);
  EXPECT_TRUE(pedidos_[0].queue[0].fromDownload);
  EXPECT_EQ(pedidos_[0].queue[0].source, playback::fileUriFor(*item("movie_102")->filePath));

  // With the movie in the catalogue index it goes through playMovie (which records it as
  // recently watched).
  auto indice = std::make_shared<catalogue::CatalogIndex>(nullptr);
  browse::test::esperar(indice->rebuildFrom(std::string("a"), catalogo_->filmes, catalogo_->series, catalogo_->canais,
                                            catalogue::OrdemDasCategorias::recomendada,
                                            catalogue::OrdemDasCategorias::recomendada,
                                            catalogue::OrdemDasCategorias::recomendada));
  ui_kit::ProviderScope::root().install(indice);
  browse::test::esperar(DownloadActions::play(tile, *item("movie_102")));
  ASSERT_EQ(pedidos_.size(), 2u);
  EXPECT_TRUE(pedidos_[1].queue[0].fromDownload);
  EXPECT_TRUE(esperar([&] { return catalogo_->prefs->getString("recently_watched_a").has_value(); }));

  // A file that went away: the not-found toast, no player.
  fs::remove(*item("movie_102")->filePath);
  browse::test::esperar(DownloadActions::play(tile, *item("movie_102")));
  EXPECT_EQ(pedidos_.size(), 2u);
  EXPECT_EQ(MessengerAccess::shownMessage(mensageiro()), "Download not found");
}

TEST_F(DownloadsScreenTest, FailedRowCancelConfirmationAndTheContextMenu) {
  catalogo_->servidor.setFault("/movie/user/pass/102", narvo::test::parseFakeFault("slow-body:4096:100"));
  catalogo_->servidor.setFault("/movie/user/pass/105", narvo::test::parseFakeFault("status:404"));
  auto& tela = montarTela();
  baixar(1);
  baixar(4);
  ASSERT_TRUE(esperar([&] { return status("movie_105", DownloadStatus::failed); }, 10s));
  ASSERT_TRUE(esperar([&] { return RowAccess::statusText(*ScreenAccess::row(tela, "movie_105")) == item("movie_105")->errorMessage; }));
  EXPECT_NE(RowAccess::statusText(*ScreenAccess::row(tela, "movie_105")).find("404"), std::string::npos);
  EXPECT_EQ(RowAccess::commands(*ScreenAccess::row(tela, "movie_105")).back(), DownloadCommand::remove);

  // The row's cancel asks; Escape keeps the download.
  DownloadTaskRow* linha = ScreenAccess::row(tela, "movie_102");
  ASSERT_TRUE(esperar([&] { return RowAccess::buttonFor(*linha, DownloadCommand::showInFolder) != nullptr; }, 5s));
  narvo::test::runMainLoopFor(100ms);
  clicarNoMeio(*RowAccess::buttonFor(*linha, DownloadCommand::cancel));
  ASSERT_TRUE(esperar([&] { return botaoComRotulo("Cancel download") != nullptr; }));
  tecla("Escape");
  narvo::test::runMainLoopFor(300ms);
  EXPECT_TRUE(status("movie_102", DownloadStatus::downloading));

  // Right click opens the menu: pause, show in folder, cancel.
  clicarNoMeio(*linha, 3);  // over the bar and the texts
  ASSERT_TRUE(esperar([&] { return achar<ui_kit::ListaDeOpcoesDesktop>(nav_.get()) != nullptr; }));
  narvo::test::runMainLoopFor(250ms);  // the menu's fade-in, so Escape reaches it
  tecla("Escape");
  ASSERT_TRUE(esperar([&] { return achar<ui_kit::ListaDeOpcoesDesktop>(nav_.get()) == nullptr; }, 8s));
  // Shift+F10 on the focused row does the same; its cancel entry asks, then cancels.
  narvo::test::runMainLoopFor(300ms);  // the menu hands the focus back first
  linha->grab_focus();
  ASSERT_TRUE(esperar([&] { return linha->has_focus(); }));
  tecla("shift+F10");
  ASSERT_TRUE(esperar([&] { return achar<ui_kit::ListaDeOpcoesDesktop>(nav_.get()) != nullptr; }));
  // Pause, show in folder, the divider, cancel.
  achar<ui_kit::ListaDeOpcoesDesktop>(nav_.get())->escolher(3);
  ASSERT_TRUE(esperar([&] { return botaoComRotulo("Cancel download") != nullptr; }));
  narvo::test::runMainLoopFor(300ms);  // the dialog's fade-in
  clicarNoMeio(*botaoComRotulo("Cancel download"));
  ASSERT_TRUE(esperar([&] { return status("movie_102", DownloadStatus::cancelled); }, 5s));
  ASSERT_TRUE(esperar([&] { return RowAccess::statusText(*linha) == "Cancelled"; }));

  // The failed row's remove does not ask.
  clicarNoMeio(*RowAccess::buttonFor(*ScreenAccess::row(tela, "movie_105"), DownloadCommand::remove));
  ASSERT_TRUE(esperar([&] { return !item("movie_105"); }, 5s));
}

TEST_F(DownloadsScreenTest, ShowInFolderPicksTheFileThePartialOrTheFolder) {
  // No file manager on the test's bus, so the shell opens the file's folder with xdg-open; a
  // missing file opens its own folder, created first.
  DownloadItem d = *item("movie_101");
  browse::test::esperar(DownloadActions::showInFolder(d));
  const std::string pasta = fs::path(*d.filePath).parent_path().string();
  EXPECT_EQ(registro(), pasta + "\n");
  d.filePath = (fs::path(pasta) / "sub" / "gone.mp4").string();
  browse::test::esperar(DownloadActions::showInFolder(d));
  EXPECT_EQ(registro(), pasta + "\n" + pasta + "/sub\n");
  EXPECT_TRUE(fs::is_directory(pasta + "/sub"));
  d.filePath.reset();
  browse::test::esperar(DownloadActions::showInFolder(d));
  EXPECT_EQ(registro(), pasta + "\n" + pasta + "/sub\n");
}

TEST_F(DownloadsScreenTest, GroupsSearchAndDeleteAllSaysWhatCouldNotBeRemoved) {
  // Episodes of two series on disk, and one item whose file lies outside the download folder.
  const fs::path pasta = catalogo_->arquivoBaixado.parent_path();
  std::string lista = "[" + item("movie_101")->toJsonText();
  auto episodio = [&](std::string id, std::string serie, int t, int e, std::string titulo) {
    DownloadItem d;
    d.id = id;
    d.contentType = "episode";
    d.contaId = "a";
    d.title = titulo;
    d.seriesTitle = serie;
    d.seasonNumber = t;
    d.episodeNumber = e;
    d.streamUrl = "http://127.0.0.1:1/series/user/pass/1.mp4";
    d.fileExtension = "mp4";
    d.filePath = (pasta / (id + ".mp4")).string();
    std::ofstream(*d.filePath) << "x";
    d.status = DownloadStatus::completed;
    d.totalBytes = 1000;
    lista += "," + d.toJsonText();
  };
  episodio("e1", "Dark", 1, 2, "Lies");
  episodio("e2", "Dark", 1, 1, "Secrets");
  episodio("e3", "Severance", 1, 1, "Good News");
  DownloadItem fora = *item("movie_101");
  fora.id = "movie_103";
  fora.title = "Outside";
  const fs::path alheio = pasta.parent_path().parent_path() / "alheio.mp4";
  std::ofstream(alheio) << "y";
  fora.filePath = alheio.string();
  lista += "," + fora.toJsonText() + "]";
  catalogo_->prefs->setString("narvo_downloads_v1_a", lista);
  browse::test::esperar(catalogo_->fila->switchUser(std::string()));
  browse::test::esperar(catalogo_->fila->switchUser(std::string("a")));

  auto& tela = montarTela();
  EXPECT_EQ(ScreenAccess::currentTab(tela), DownloadsTab::completed);
  EXPECT_TRUE(ScreenAccess::buttonVisible(tela, "busca"));
  ASSERT_TRUE(esperar([&] { return ScreenAccess::completedEntries(tela).size() == 4; }));
  EXPECT_EQ(ScreenAccess::completedEntries(tela)[2].rfind("serie:", 0), 0u);

  // A click on a group opens it, with its episodes in order.
  clicarNoMeio(*ScreenAccess::completedEntry(tela, "serie:Dark"));
  ASSERT_TRUE(esperar([&] { return ScreenAccess::completedEntries(tela).size() == 6; }));
  auto e = ScreenAccess::completedEntries(tela);
  auto dark = std::find(e.begin(), e.end(), "serie:Dark");
  ASSERT_NE(dark, e.end());
  EXPECT_EQ(*(dark + 1), "episodio:e2");
  EXPECT_EQ(*(dark + 2), "episodio:e1");

  // Typing a search: two words, every matching group open.
  tela.searchField().grab_focus();
  ASSERT_EQ(std::system("xdotool type --delay 20 'severance good'"), 0);
  ASSERT_TRUE(esperar([&] { return tela.searchField().get_text() == "severance good"; }));
  ASSERT_TRUE(esperar([&] {
    return ScreenAccess::completedEntries(tela) == std::vector<std::string>{"serie:Severance", "episodio:e3"};
  }));
  tela.searchField().set_text("zzz");
  ASSERT_TRUE(esperar([&] { return ScreenAccess::completedEntries(tela).empty(); }));
  tela.searchField().set_text("");

  // Delete all: the count processed, and an error toast for the one that stayed.
  core::detach(tela.confirmDeleteCompleted(), "test");
  ui_kit::BotaoDesktop* confirmar = nullptr;
  ASSERT_TRUE(esperar([&] {
    std::vector<ui_kit::BotaoDesktop*> todos;
    allOf(nav_.get(), todos);
    for (auto* b : todos)
      if (b->opcoesDoBotao().label == "Clear completed" && b->opcoesDoBotao().variant == ui_kit::VarianteDoBotao::perigo &&
          b->get_mapped())
        confirmar = b;
    return confirmar != nullptr;
  }));
  narvo::test::runMainLoopFor(300ms);  // the dialog's fade-in
  clicarNoMeio(*confirmar);
  ASSERT_TRUE(esperar([&] { return !item("e1"); }, 5s));
  ASSERT_TRUE(esperar([&] { return MessengerAccess::shownMessage(mensageiro()) == "5 completed downloads removed."; }, 5s))
      << "[" << MessengerAccess::shownMessage(mensageiro()) << "]";
  EXPECT_EQ(MessengerAccess::queued(mensageiro()), 1u);  // "1 download could not be removed." follows
  ASSERT_TRUE(status("movie_103", DownloadStatus::failed));
  EXPECT_TRUE(fs::exists(alheio));
  // No tab was chosen, so the failed item now in the queue brings the queue tab.
  EXPECT_EQ(ScreenAccess::currentTab(tela), DownloadsTab::queue);
  ASSERT_NE(ScreenAccess::row(tela, "movie_103"), nullptr);
  EXPECT_FALSE(RowAccess::statusText(*ScreenAccess::row(tela, "movie_103")).empty());
}

}  // namespace

namespace {

TEST_F(DownloadsScreenTest, ResumeAllShowsARefusalAndStillResumesTheOthers) {
  for (const char* id : {"102", "103", "105"})
    catalogo_->servidor.setFault(std::string("/movie/user/pass/") + id, narvo::test::parseFakeFault("slow-body:4096:100"));
  auto& tela = montarTela();
  baixar(1);
  baixar(2);
  baixar(4);
  ASSERT_TRUE(esperar(
      [&] {
        for (const char* id : {"movie_102", "movie_103", "movie_105"})
          if (item(id)->downloadedBytes.value_or(0) == 0) return false;
        return true;
      },
      10s));
  browse::test::esperar(catalogo_->fila->pauseAll());
  ASSERT_TRUE(esperar([&] { return status("movie_105", DownloadStatus::paused); }));
  ASSERT_TRUE(ScreenAccess::buttonVisible(tela, "retomar"));
  // The middle one goes away while the first resumes: the first is held at its free-space
  // check until the middle one is gone, and the middle one's resume is then refused.
  catalogo_->espacoRetido = std::make_shared<core::Completer<void>>();
  core::detach(tela.resumeAll(), "test");
  core::detach(catalogo_->fila->excluirArquivoDoItem("movie_103"), "test");
  ASSERT_TRUE(esperar([&] { return !item("movie_103"); }, 5s));
  catalogo_->espacoRetido->complete();
  ASSERT_TRUE(esperar([&] { return MessengerAccess::shownMessage(mensageiro()) == "Download not found"; }, 5s))
      << "[" << MessengerAccess::shownMessage(mensageiro()) << "]";
  ASSERT_TRUE(esperar([&] { return !status("movie_105", DownloadStatus::paused); }, 5s));
}

}  // namespace

namespace {

TEST_F(DownloadsScreenTest, MovieAndEpisodeButtonsActAtOneClick) {
  catalogo_->servidor.setFault("/movie/user/pass/102", narvo::test::parseFakeFault("slow-body:4096:100"));
  catalogo_->servidor.setFault("/series/", narvo::test::parseFakeFault("slow-body:4096:100"));
  auto filme = catalogo_->filme(1);
  auto* caixa = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 20));
  auto* botao = Gtk::manage(new MovieDownloadButton("movie_102", [filme, caixa] {
    return browse::ContentActions::downloadMovie(caixa, filme);
  }));
  auto* baixado = Gtk::manage(new MovieDownloadButton("movie_101", {}));
  auto* episodio = Gtk::manage(new EpisodeDownloadButton("5001", [this] {
    DownloadItem d;
    d.id = "5001";
    d.contentType = "episode";
    d.title = "Pilot";
    d.seriesId = "201";
    d.seriesTitle = "Ruptura";
    d.seasonNumber = 1;
    d.episodeNumber = 1;
    d.fileExtension = "mp4";
    d.streamUrl = catalogo_->catalogo->buildStreamUrl("5001", "series", "mp4");
    return d;
  }));
  caixa->pack_start(*botao, Gtk::PACK_SHRINK);
  caixa->pack_start(*baixado, Gtk::PACK_SHRINK);
  caixa->pack_start(*episodio, Gtk::PACK_SHRINK);
  adicionar(*caixa);
  EXPECT_EQ(MovieButtonAccess::state(*botao).label, "Download");
  EXPECT_EQ(MovieButtonAccess::state(*baixado).label, "Downloaded");
  EXPECT_EQ(EpisodeButtonAccess::state(*episodio).icon, "download_rounded");

  clicarNoMeio(*MovieButtonAccess::button(*botao));
  ASSERT_TRUE(esperar([&] { return MovieButtonAccess::state(*botao).icon == "close_rounded"; }, 5s)) << MovieButtonAccess::state(*botao).label;
  ASSERT_TRUE(esperar([&] { return MovieButtonAccess::state(*botao).progressLine; }, 5s));
  EXPECT_TRUE(MovieButtonAccess::state(*botao).label.ends_with("%"));
  clicarNoMeio(*MovieButtonAccess::button(*botao));  // cancels at once, no dialog
  ASSERT_TRUE(esperar([&] { return status("movie_102", DownloadStatus::cancelled); }, 5s));
  EXPECT_EQ(nav_->modalCount(), 0u);
  ASSERT_TRUE(esperar([&] { return MovieButtonAccess::state(*botao).label == "Download"; }));

  clicarNoMeio(*MovieButtonAccess::button(*baixado));  // deletes the file at once
  ASSERT_TRUE(esperar([&] { return !item("movie_101"); }, 5s));
  EXPECT_FALSE(fs::exists(catalogo_->arquivoBaixado));

  clicarNoMeio(*EpisodeButtonAccess::button(*episodio));
  ASSERT_TRUE(esperar([&] { return item("5001").has_value(); }, 5s));
  ASSERT_TRUE(esperar([&] { return EpisodeButtonAccess::state(*episodio).tooltip.starts_with("Downloading…  "); }, 5s));
  browse::test::esperar(catalogo_->fila->pause("5001"));
  ASSERT_TRUE(esperar([&] { return EpisodeButtonAccess::state(*episodio).colour == kCorDePausa; }));
  ASSERT_TRUE(esperar([&] { return EpisodeButtonAccess::button(*episodio)->get_mapped() && EpisodeButtonAccess::button(*episodio)->get_allocated_width() > 1; }));
  narvo::test::runMainLoopFor(100ms);
  clicarNoMeio(*EpisodeButtonAccess::button(*episodio));  // resumes
  ASSERT_TRUE(esperar([&] { return !status("5001", DownloadStatus::paused); }, 5s));
}

// A row's buttons change with its state, a finished row leaves the queue, the tabs and the
// completed list are built again; once the screen is gone, nothing it built is left.
TEST_F(DownloadsScreenTest, ClosedScreenFreesEveryWidgetItBuilt) {
  catalogo_->servidor.setFault("/movie/user/pass/102", narvo::test::parseFakeFault("slow-body:16384:40"));
  WidgetsCriados criados;
  auto& tela = montarTela();
  baixar(1);
  ASSERT_TRUE(esperar([&] { return ScreenAccess::row(tela, "movie_102") != nullptr; }));
  ASSERT_TRUE(esperar([&] { return item("movie_102")->downloadedBytes.value_or(0) > 0; }, 10s));
  DownloadTaskRow* linha = ScreenAccess::row(tela, "movie_102");
  ASSERT_TRUE(esperar([&] { return RowAccess::infoText(*linha).find(" of ") != std::string::npos; }, 5s)) << RowAccess::infoText(*linha);
  clicarNoMeio(*RowAccess::buttonFor(*linha, DownloadCommand::pause));
  ASSERT_TRUE(esperar([&] { return status("movie_102", DownloadStatus::paused); }, 5s));
  ASSERT_TRUE(esperar([&] { return RowAccess::buttonFor(*linha, DownloadCommand::resume) != nullptr; }, 5s));
  narvo::test::runMainLoopFor(100ms);
  catalogo_->servidor.clearFaults();
  clicarNoMeio(*RowAccess::buttonFor(*linha, DownloadCommand::resume));
  ASSERT_TRUE(esperar([&] { return status("movie_102", DownloadStatus::completed); }, 30s));
  ASSERT_TRUE(esperar([&] { return ScreenAccess::row(tela, "movie_102") == nullptr; }));
  tela.selectTab(DownloadsTab::completed);
  ASSERT_TRUE(esperar([&] { return ScreenAccess::completedEntry(tela, "filme:movie_102") != nullptr; }));
  tela.selectTab(DownloadsTab::queue);
  tela.selectTab(DownloadsTab::completed);
  narvo::test::runMainLoopFor(250ms);

  delete tela_;
  tela_ = nullptr;
  EXPECT_TRUE(esperar([&] { return criados.vivos().empty(); }, 5s)) << "still alive:" << listar(criados.vivos());
}

}  // namespace
}  // namespace narvo::library
