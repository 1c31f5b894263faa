/*
 * Builds the sample world in one blocking constructor: each asynchronous step is waited for on the
 * main loop before the next one that relies on it. Stored data (account, watched and favourite
 * marks, the download record) is written before the providers that work with it start. The
 * displayed rows are made by hand, but two channels borrow names and guide ids from the fake
 * server, which ties them to the loaded guide. The destructor takes the providers out of the root
 * scope first, then waits for their writes and requests, since these use members that are about to
 * go.
 */
#pragma once
// A small catalogue and the real providers around it, for the card tests and narvo-browse-demo:
// XtreamProvider with one server account on the fake Xtream-style server (which also serves the
// guide and the streams), posters and logos from a loopback server (one poster answers 404), a
// completed download file in the download folder, the watch progress over the same preferences
// file, and the guide loaded from the server. Everything lives in a temporary home. Main thread.
#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/catalogue/catalog_payload_decoder.hpp"
#include "app/catalogue/content_item.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/core/secure/keyring_secure_storage.hpp"
#include "app/sources/epg_service.hpp"
#include "app/sources/network_type_monitor.hpp"
#include "app/core/async/completer.hpp"
#include "app/core/async/task.hpp"
#include "app/core/net/http_transport.hpp"
#include "app/core/secure/linux_secure_storage.hpp"
#include "app/core/storage/app_preferences.hpp"
#include "app/library/content_progress_cache.hpp"
#include "app/library/content_progress_provider.hpp"
#include "app/library/content_progress_store.hpp"
#include "app/library/disk_space_service.hpp"
#include "app/library/download_storage.hpp"
#include "app/library/downloads_provider.hpp"
#include "app/library/ranged_downloader.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/images/image_cache_manager.hpp"
#include "tests/app/catalogue/account_store_support.hpp"
#include "tests/app/library/content_progress_provider_test_access.hpp"
#include "tests/support/fake_xtream_server.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::browse::test {

// Waits on the main loop for a task's end; its value, or its exception thrown here.
template <class T>
T esperar(core::Task<T> tarefa, std::chrono::milliseconds limite = std::chrono::seconds(15)) {
  // Held by shared pointers because a timeout does not cancel the task: it may still finish and
  // write its result after this function has thrown.
  auto pronto = std::make_shared<bool>(false);
  auto valor = std::make_shared<std::optional<T>>();
  auto erro = std::make_shared<std::exception_ptr>();
  // Captures nothing and takes everything as parameters, which live in the coroutine's frame;
  // captures would die with this local lambda while the coroutine could still be running.
  auto levar = [](core::Task<T> t, std::shared_ptr<bool> p, std::shared_ptr<std::optional<T>> v,
                  std::shared_ptr<std::exception_ptr> e) -> core::Task<void> {
    try {
      v->emplace(co_await t);
    } catch (...) {
      *e = std::current_exception();
    }
    *p = true;
  };
  core::detach(levar(std::move(tarefa), pronto, valor, erro), "esperar");
  // The loop has to turn here, as the task advances on it. With the default limit a task that
  // never ends becomes an exception after 15 seconds and not a hang.
  if (!narvo::test::runMainLoopUntil([&] { return *pronto; }, limite)) throw std::runtime_error("task timed out");
  // Checked before the value is read, because the optional stays empty when the task threw.
  if (*erro) std::rethrow_exception(*erro);
  return std::move(**valor);
}
inline void esperar(core::Task<void> tarefa, std::chrono::milliseconds limite = std::chrono::seconds(15)) {
  // Wraps the task into one that returns a bool, since there is no optional of void to keep its
  // result in. An exception passes through the co_await and comes out of the call below.
  auto envolver = [](core::Task<void> t) -> core::Task<bool> {
    co_await t;
    co_return true;
  };
  esperar<bool>(envolver(std::move(tarefa)), limite);
}

// Returns a PNG in memory: a vertical gradient from the given colour down to 30% of it, with a
// disc on top. At 300 by 450 the disc is centred at (150, 171) with a radius of 84. Colour parts
// are expected from 0 to 1.
inline std::string pngDeCapa(double r, double g, double b, int largura = 300, int altura = 450) {
  auto s = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, largura, altura);
  auto cr = Cairo::Context::create(s);
  auto fundo = Cairo::LinearGradient::create(0, 0, 0, altura);
  fundo->add_color_stop_rgb(0, r, g, b);
  fundo->add_color_stop_rgb(1, r * 0.3, g * 0.3, b * 0.3);
  cr->set_source(fundo);
  cr->paint();
  cr->arc(largura / 2.0, altura * 0.38, largura * 0.28, 0, 2 * M_PI);
  // For parts from 0 to 1 the red stays within 0.6 to 1 and the blue within 0.35 to 0.85. The
  // colour (0.75, 0.12, 0.20) gives a disc of (0.7, 0.85, 0.45).
  cr->set_source_rgb(1 - r * 0.4, 0.85, 0.35 + b * 0.5);
  cr->fill();
  std::string bytes;
  // Cairo may hand over the image in several pieces, so each is appended with its length; the
  // bytes can include zeros.
  s->write_to_png_stream([&bytes](const unsigned char* d, unsigned int n) {
    bytes.append(reinterpret_cast<const char*>(d), n);
    return CAIRO_STATUS_SUCCESS;
  });
  return bytes;
}

// Changes process-wide state (the root provider scope, the image cache defaults and the chosen
// download folder), so two of these must not live at the same time. A failed or timed out step
// throws out of the constructor.
class CatalogoDeExemplo {
 public:
  // The preference keys "watched_a" and "favorites_a" below spell this id out, so changing it
  // means changing them too.
  static constexpr const char* kConta = "a";

  // Builds everything and installs the providers in the root scope.
  CatalogoDeExemplo() {
    namespace fs = std::filesystem;
    // The defaults are set before the reset, so that the manager used from then on keeps its
    // images in the temporary home.
    ui_kit::ImageCacheOptions imagens;
    imagens.directory = home_.cacheHome() / "images";
    ui_kit::setImageCacheDefaults(imagens);
    ui_kit::resetImageCacheManager();
    servirImagens();

    prefs = esperar(core::AppPreferences::open(home_.configHome() / "narvo" / "preferences.json"));
    store_ = std::make_unique<core::LinuxSecureStorage>(
        std::make_unique<core::KeyringSecureStorage>(),
        core::Cofre(home_.dataHome() / "cofre.dat", {},
                    [] { return std::optional<std::string>("0123456789abcdef0123456789abcdef"); }));
    // The account must be in the store before the provider is created and made to use it as the
    // active one.
    esperar(store_->write(catalogue::kAccountsKey,
                          catalogue::test::encode({catalogue::test::account(kConta, servidor.baseUrl(), "user", "pass")}),
                          {}));
    // Each entry is a kind and an id: movie 101 and series 201 are watched, movie 102 is a
    // favourite. The ids are those given to the rows in montarLinhas.
    prefs->setString("watched_a", R"(["movie_101","series_201"])");
    prefs->setString("favorites_a", R"(["movie_102"])");

    // A completed download of movie 101, its file in the download folder.
    fs::path pasta = home_.home() / "Videos";
    library::DownloadStorage::instance().setChosenFolder(pasta.string());
    arquivoBaixado = pasta / library::kDownloadsFolderName / "Filme 101.mp4";
    // An output stream does not create missing folders, so they come first. The stream below is a
    // temporary, which closes the file at the end of its statement.
    fs::create_directories(arquivoBaixado.parent_path());
    std::ofstream(arquivoBaixado) << "baixado";
    library::DownloadItem baixado;
    // The kind and id match the row of movie 101, which is how its card can be tied to this
    // download.
    baixado.id = "movie_101";
    baixado.contentType = "movie";
    baixado.contaId = kConta;
    baixado.title = "A Chegada";
    baixado.streamUrl = servidor.baseUrl() + "/movie/user/pass/101.mp4";
    baixado.fileExtension = "mp4";
    baixado.filePath = arquivoBaixado.string();
    baixado.status = library::DownloadStatus::completed;
    baixado.progress = 1;
    // The record is a JSON list of one entry under the account's own key, written before the queue
    // starts.
    prefs->setString(std::string(library::kDownloadsKeyPrefix) + kConta, "[" + baixado.toJsonText() + "]");

    catalogue::XtreamProviderOptions o;
    o.transport = &transporte;
    o.secureStorage = [this]() -> core::SecureStorage& { return *store_; };
    o.supportFolder = home_.dataHome();
    // The callbacks hold their own share of the preferences and hand out the raw pointer, which
    // stays valid for as long as the callback exists.
    auto p = prefs;
    catalogo = esperar(catalogue::XtreamProvider::create(std::move(o), [p] {
      return core::Task<core::AppPreferences*>::fromValue(p.get());
    }));
    catalogo->setActiveAccount(kConta);

    library::RangedDownloaderOptions ro;
    ro.maxParallel = [this] { return paralelos; };
    ro.transport = &transporte;
    motor_ = std::make_unique<library::RangedDownloader>(ro);
    library::DownloadsProviderOptions dopts;
    dopts.engine = motor_.get();
    dopts.preferences = prefs.get();
    dopts.lastAccountId = [] { return std::optional<std::string>(kConta); };
    // Gives the real free space, at once while espacoRetido is null. A check held there goes on
    // only when the test completes the completer.
    dopts.freeBytes = [this]() -> core::Task<std::optional<std::int64_t>> {
      if (espacoRetido) co_await espacoRetido->task();
      co_return co_await library::DiskSpaceService::instance().freeBytes();
    };
    // The queue's callback becomes another owner of the catalogue provider. That is why the
    // destructor drops the queue before it waits for the use count to reach 1.
    auto fonte = catalogo;
    dopts.streamUrlFor = [fonte](const library::DownloadItem& item) -> std::optional<std::string> {
      return fonte->buildStreamUrl(item.streamId(), item.streamKind(), item.fileExtension);
    };
    fila = std::make_shared<library::DownloadsProvider>(dopts);
    esperar(fila->start());

    // The store works on this cache without owning it, so the cache stays a member and has to
    // outlast the provider's last writes.
    cacheDoProgresso_ = std::make_unique<library::ContentProgressCache>(
        [p] { return core::Task<core::AppPreferences*>::fromValue(p.get()); });
    progresso = library::ContentProgressProvider::create(std::make_shared<library::ContentProgressStore>(*cacheDoProgresso_));
    esperar(progresso->initialize(kConta));

    sources::EpgServiceOptions eo;
    eo.transport = &transporte;
    eo.network = &rede_;
    eo.cacheFolder = home_.cacheHome() / "guia";
    guia = std::make_shared<sources::EpgService>(eo);
    // Waited for, so the guide has finished loading before the constructor returns. The address is
    // the fake server's, with the same user and password as the stored account.
    esperar(guia->loadEpg(servidor.baseUrl() + "/xmltv.php?username=user&password=pass"));

    // Needs the fake server for the channel names and the loopback server for the image addresses.
    // The providers are installed only after this, when all of them are ready.
    montarLinhas();
    auto& raiz = ui_kit::ProviderScope::root();
    raiz.install(catalogo);
    raiz.install(fila);
    raiz.install(progresso);
    raiz.install(guia);
  }

  ~CatalogoDeExemplo() {
    auto& raiz = ui_kit::ProviderScope::root();
    raiz.remove<sources::EpgService>();
    raiz.remove<library::ContentProgressProvider>();
    raiz.remove<library::DownloadsProvider>();
    raiz.remove<catalogue::XtreamProvider>();
    // Gives work already queued on the loop a chance to run after the providers have left the
    // scope and before they are taken apart.
    narvo::test::runMainLoopFor(std::chrono::milliseconds(150));
    progresso->dispose();
    // The writes dispose starts (a debounced movie position, say) go to the cache and the
    // preferences below, which go with this object: they end first.
    narvo::test::runMainLoopUntil(
        [this] { return library::test::ContentProgressProviderTestAccess::pendingWrites(*progresso) == 0; },
        std::chrono::seconds(10));
    // The queue holds a plain pointer to the engine, so it goes first.
    fila.reset();
    motor_.reset();
    // Requests still running with the provider in hand (a removed carousel's details call
    // retrying, say) use the transport, the secure store and the server below: they end first.
    // Nothing else holds the provider by now.
    narvo::test::runMainLoopUntil([this] { return catalogo.use_count() == 1; }, std::chrono::seconds(15));
    // The folder was chosen on a process-wide object and lies in the temporary home, so the choice
    // is undone for whatever runs next.
    library::DownloadStorage::instance().setChosenFolder(std::nullopt);
  }

  // Items are addressed by position in the rows and not by id: filme(0) is movie 101, serie(1) is
  // series 202 and canal(2) is the channel without a guide. The index is not checked here, so it
  // must stay below the number of rows.
  catalogue::ContentItem filme(std::size_t i) const { return {catalogue::TipoDeItem::filme, filmes, i}; }
  catalogue::ContentItem serie(std::size_t i) const { return {catalogue::TipoDeItem::serie, series, i}; }
  catalogue::ContentItem canal(std::size_t i) const { return {catalogue::TipoDeItem::canal, canais, i}; }
  std::size_t quantosFilmes() const { return filmes->size(); }
  std::size_t quantosCanais() const { return canais->size(); }

  narvo::test::FakeXtreamServer servidor{[] {
    narvo::test::FakeXtreamServer::Options o;
    o.liveRows = 3;
    o.vodRows = 4;
    o.seriesRows = 2;
    o.guideProgrammes = 24;
    // Rounds the current time down to a half hour and goes back one hour, so the guide begins
    // before now: at 10:47 it starts at 9:30. The division must stay in whole seconds for the
    // rounding to work.
    o.guideStart = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch()).count() / 1800 * 1800 - 3600;
    return o;
  }()};
  narvo::test::LoopbackServer imagens;
  int paralelos = 1;  // simultaneous transfers, read at every scheduling
  // When set, every free-space check waits for it: a test holds a dispatch to the engine there.
  std::shared_ptr<core::Completer<void>> espacoRetido;
  // Declared ahead of the providers that get its address, so it is destroyed after them.
  core::HttpTransport transporte{core::HttpTransport::Options{.reuseConnections = false}};
  std::shared_ptr<core::AppPreferences> prefs;
  std::shared_ptr<catalogue::XtreamProvider> catalogo;
  std::shared_ptr<library::DownloadsProvider> fila;
  std::shared_ptr<library::ContentProgressProvider> progresso;
  std::shared_ptr<sources::EpgService> guia;
  std::filesystem::path arquivoBaixado;
  // Null until montarLinhas fills them near the end of the constructor.
  catalogue::RowsPtr filmes, series, canais;

 private:
  void servirImagens() {
    const double cores[][3] = {{0.75, 0.12, 0.20}, {0.10, 0.35, 0.70}, {0.15, 0.55, 0.35}, {0.60, 0.40, 0.10},
                               {0.45, 0.15, 0.60}, {0.05, 0.50, 0.55}};
    for (int i = 0; i < 6; ++i) {
      narvo::test::ScriptedReply r;
      r.body = pngDeCapa(cores[i][0], cores[i][1], cores[i][2]);
      r.contentType = "image/png";
      imagens.on("GET", "/capa" + std::to_string(i) + ".png", r);
    }
    // The logos reuse the colours of covers 3 and 4, in a square of 128 pixels.
    for (int i = 0; i < 2; ++i) {
      narvo::test::ScriptedReply r;
      r.body = pngDeCapa(cores[i + 3][0], cores[i + 3][1], cores[i + 3][2], 128, 128);
      r.contentType = "image/png";
      imagens.on("GET", "/logo" + std::to_string(i) + ".png", r);
    }
    // The poster of movie 103 points here, so its card meets a failed image load.
    narvo::test::ScriptedReply falha;
    falha.status = 404;
    falha.body = "no";
    falha.contentType = "text/plain";
    imagens.on("GET", "/quebrada.png", falha);
  }

  // Writes the rows as JSON and passes them through the real payload decoder, so the cards read
  // them as they would a server's answer. The movies differ in what they lack: a year field, a
  // rating, a working poster or a category; the second series has no cover.
  void montarLinhas() {
    using nlohmann::json;
    auto capa = [&](int i) { return imagens.url("/capa" + std::to_string(i) + ".png"); };
    json f = json::array({
        {{"stream_id", 101}, {"name", "A Chegada (2016)"}, {"stream_icon", capa(0)}, {"rating", "7"},
         {"category_name", "Ficção"}, {"container_extension", "mp4"}},
        {{"stream_id", 102}, {"name", "Duna: Parte Dois"}, {"stream_icon", capa(1)}, {"year", "2024"},
         {"rating", "8.6"}, {"category_name", "Aventura"}, {"container_extension", "mkv"}},
        {{"stream_id", 103}, {"name", "O Poderoso Chefão"}, {"stream_icon", imagens.url("/quebrada.png")},
         {"year", "1972"}, {"category_name", "Drama"}},
        {{"stream_id", 104}, {"name", "Um Filme Sem Ano Nem Nota Com Um Título Muito Comprido"},
         {"stream_icon", capa(2)}, {"category_name", "Filmes | Comédia"}},
        {{"stream_id", 105}, {"name", "Sem Categoria Alguma"}, {"stream_icon", capa(3)}},
    });
    json s = json::array({
        {{"series_id", 201}, {"name", "Ruptura"}, {"cover", capa(4)}, {"rating_5based", "4.3"},
         {"releaseDate", "2022-02-18"}, {"category_name", "Suspense"}},
        {{"series_id", 202}, {"name", "Sem Capa"}, {"category_name", "Drama"}},
    });
    // Two channels the guide knows (their names and guide ids from the server's list), one it
    // does not.
    auto vivos = catalogue::decodeCatalogPayload(servidor.actionBody("get_live_streams"), "canais").rows;
    json c = json::array();
    // Reads two of the server's three live rows, so liveRows must not drop below two. A missing
    // name or guide id becomes an empty text, while the stream id is dereferenced and must be a
    // number.
    for (std::size_t i = 0; i < 2; ++i) {
      auto linha = (*vivos)[i];
      c.push_back({{"num", int(i + 1)},
                   {"name", std::string(linha.get("name").asText().value_or(""))},
                   {"stream_id", *linha.get("stream_id").asInt()},
                   {"stream_icon", imagens.url("/logo" + std::to_string(i) + ".png")},
                   {"epg_channel_id", std::string(linha.get("epg_channel_id").asText().value_or(""))}});
    }
    // Has a guide id that matches none of the guide's channels, and neither a logo nor a number.
    c.push_back({{"name", "Canal Sem Guia Nenhum"}, {"stream_id", 999}, {"epg_channel_id", "nada.invalid"}});
    filmes = catalogue::decodeCatalogPayload(f.dump(), "filmes").rows;
    series = catalogue::decodeCatalogPayload(s.dump(), "series").rows;
    canais = catalogue::decodeCatalogPayload(c.dump(), "canais").rows;
  }

  // Ready before the constructor's body runs, which puts the files in it, and destroyed after the
  // secure store declared below it.
  narvo::test::TempHome home_;
  std::unique_ptr<core::LinuxSecureStorage> store_;
  std::unique_ptr<library::RangedDownloader> motor_;
  std::unique_ptr<library::ContentProgressCache> cacheDoProgresso_;
  sources::NetworkTypeMonitor rede_;
};

}  // namespace narvo::browse::test
