// The content actions that open and play: through the parental gate, then the navigation state
// or the player entry.
#include <chrono>

#include "app/browse/ui/content_actions.hpp"
#include "app/browse/ui/fatos_do_cartao.hpp"
#include "app/catalogue/catalog_index.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/core/errors/exception.hpp"
#include "app/library/content_progress_provider.hpp"
#include "app/library/downloads_provider.hpp"
#include "app/library/ui/download_actions.hpp"
#include "app/playback/ui/abrir_player.hpp"
#include "app/settings/ui/portao_parental.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/shell/pagina_desktop.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::browse {

using catalogue::ContentItem;
using catalogue::TipoDeItem;

namespace {

// Reduces the item to what the gate is asked about. Movies and series both give canal = false, so
// the gate is not told which of the two it has.
settings::ItemDoPortaoParental itemDoPortao(const ContentItem& item) {
  settings::ItemDoPortaoParental p;
  p.canal = item.kind() == TipoDeItem::canal;
  p.id = std::string(item.id());
  p.key = std::string(item.key());
  p.categoryName = std::string(item.categoryName());
  return p;
}

}  // namespace

// openContent and playMovie wait here before doing anything else. The answer says nothing about
// the widget, which may have gone during the wait, so each of them tests its own lifetime token
// afterwards.
core::Task<bool> passarPeloPortao(Gtk::Widget* contexto, ContentItem item) {
  core::Task<bool> portao = settings::passParentalGate(contexto, itemDoPortao(item));
  co_return co_await portao;
}

// The default is set on the first call and lives as long as the program. Assigning through the
// reference replaces it for later openings, because playDownload and playMovie fetch it at the
// moment they open.
AberturaDoPlayer& aberturaDoPlayer() {
  static AberturaDoPlayer abertura = [](shell::NavegacaoDesktop& navegacao, playback::PlaybackRequest pedido) {
    return playback::openPlayer(navegacao, std::move(pedido));
  };
  return abertura;
}

namespace {

// Plays a download by one of three outcomes, tested in order: missing file, movie still in the
// catalogue, request on the downloaded files. Everything needed from the widget is fetched before
// the first wait, so no lifetime token is kept here.
core::Task<void> playDownload(Gtk::Widget* contexto, library::DownloadItem item) {
  library::DownloadsProvider* fila = library::downloadsOf(contexto);
  auto& escopo = ui_kit::scopeOf(contexto);
  auto indice = escopo.findOrNull<catalogue::CatalogIndex>();
  auto progressos = escopo.findOrNull<library::ContentProgressProvider>();
  auto navegacao = escopo.findOrNull<shell::NavegacaoDesktop>();

  playback::PlaybackSources fontes;
  // Answers from getProgress alone, in seconds, and does not read the store as playMovie can. No
  // provider and no saved position both give an empty result.
  fontes.progressSeconds = [progressos](const std::string& id) -> std::optional<std::int64_t> {
    if (!progressos) return std::nullopt;
    if (auto salvo = progressos->getProgress(id)) return salvo->positionSeconds;
    return std::nullopt;
  };
  auto acharFilme = [indice](const std::string& id) -> std::optional<ContentItem> {
    if (!indice) return std::nullopt;
    return indice->itemById(TipoDeItem::filme, id);
  };
  // Without a queue the list still holds the item itself, so the request can be built from it
  // alone.
  const std::vector<library::DownloadItem> todos = fila ? fila->items() : std::vector<library::DownloadItem>{item};
  playback::DownloadPlay jogada = playback::downloadRequest(item, todos, acharFilme, fontes);
  if (jogada.fileMissing) {
    library::showDownloadError(library::control_texts::notFound());
    co_return;
  }
  if (jogada.catalogueMovie) {
    co_await ContentActions::playMovie(contexto, std::move(*jogada.catalogueMovie));
    co_return;
  }
  // With no request to play or no navigation to show it on, this ends without a message.
  if (!jogada.request || !navegacao) co_return;
  co_await aberturaDoPlayer()(*navegacao, std::move(*jogada.request));
}

}  // namespace

void installDownloadPlayback() { library::downloadPlayback() = playDownload; }

core::Task<void> ContentActions::openContent(Gtk::Widget* contexto, ContentItem item, bool openToPlay) {
  // Taken before the wait, while the widget is surely alive. After the gate the pointer may
  // dangle, so the scope is looked up only once the token has been tested.
  core::LifetimeToken vivo = ui_kit::widgetLifetime(*contexto);
  core::Task<bool> portao = passarPeloPortao(contexto, item);
  const bool pode = co_await portao;
  if (!pode || !vivo) co_return;
  auto navegacao = ui_kit::scopeOf(contexto).findOrNull<shell::NavegacaoDesktop>();
  if (!navegacao) co_return;
  switch (item.kind()) {
    case TipoDeItem::canal:
      // Handed over also when the live section is already shown (its switch is then a no-op).
      navegacao->canalParaTocar.setValue(item);
      // Selected after the channel is set, so that canalParaTocar already holds it when the
      // section changes.
      navegacao->selecionarSecao(shell::SecaoDesktop::aoVivo);
      break;
    case TipoDeItem::serie:
    case TipoDeItem::filme: {
      const bool serie = item.kind() == TipoDeItem::serie;
      // The prefix keeps the two kinds apart where their ids coincide: id 42 gives "serie:42" for
      // a series and "filme:42" for a movie.
      auto pagina = std::make_shared<const shell::PaginaDesktop>(
          std::string(serie ? "serie:" : "filme:") + std::string(item.id()),
          serie ? seriesDetailsRoute(item, openToPlay) : movieDetailsRoute(item, openToPlay));
      // Handed over; the page's own life is not awaited.
      core::detach(navegacao->abrirPagina(std::move(pagina)), "ContentActions.openContent");
      break;
    }
  }
}

// Only chooses the route by kind. The gate is left to openContent and playMovie; asking here as
// well would put the question twice.
core::Task<void> ContentActions::playContent(Gtk::Widget* contexto, ContentItem item) {
  switch (item.kind()) {
    case TipoDeItem::canal: {
      core::Task<void> abrir = openContent(contexto, std::move(item));
      co_await abrir;
      break;
    }
    case TipoDeItem::serie: {
      core::Task<void> abrir = openContent(contexto, std::move(item), true);
      co_await abrir;
      break;
    }
    case TipoDeItem::filme: {
      core::Task<void> tocar = playMovie(contexto, std::move(item));
      co_await tocar;
      break;
    }
  }
}

// Runs in a fixed order: gate, start position, request, recently watched, player. The widget is
// not used after the providers are fetched, though the token is tested again after the store is
// read.
core::Task<void> ContentActions::playMovie(Gtk::Widget* contexto, ContentItem filme,
                                           std::optional<std::chrono::milliseconds> startAt) {
  core::LifetimeToken vivo = ui_kit::widgetLifetime(*contexto);
  core::Task<bool> portao = passarPeloPortao(contexto, filme);
  const bool pode = co_await portao;
  if (!pode || !vivo) co_return;
  auto& escopo = ui_kit::scopeOf(contexto);
  auto catalogo = escopo.findOrNull<catalogue::XtreamProvider>();
  auto progressos = escopo.findOrNull<library::ContentProgressProvider>();
  auto navegacao = escopo.findOrNull<shell::NavegacaoDesktop>();
  library::DownloadsProvider* fila = filaDeDownloads(contexto);
  const std::string contentId(filme.progressId());

  // The start is decided here and always passed: a request without one plays from the
  // beginning. A given startAt (zero included) wins over the saved position, which comes from
  // memory or, failing that, from the store.
  std::optional<std::chrono::seconds> inicio;
  if (startAt) {
    // Cut to whole seconds: 90500 ms starts at 90 s, and 999 ms at 0 s.
    inicio = std::chrono::duration_cast<std::chrono::seconds>(*startAt);
  } else if (progressos) {
    std::optional<library::ContentProgressModel> salvo = progressos->getProgress(contentId);
    // The store is read only when memory has nothing. That is a second wait, so the widget may
    // have gone and the token is tested again. If the store has nothing either, inicio stays
    // empty.
    if (!salvo) {
      core::Task<std::optional<library::ContentProgressModel>> leitura = progressos->loadProgressFor(contentId);
      salvo = co_await leitura;
      if (!vivo) co_return;
    }
    if (salvo) inicio = std::chrono::seconds(salvo->positionSeconds);
  }

  playback::PlaybackSources fontes;
  fontes.offlineFileFor = [fila](const std::string& tipo, const std::string& id) -> std::optional<std::string> {
    return fila ? fila->offlineFileFor(tipo, id) : std::nullopt;
  };
  // The missing account is reported only when an address is asked for, not when the sources are
  // prepared, so a movie with a downloaded file can play without a catalogue.
  fontes.buildStreamUrl = [catalogo](const std::string& id, const std::string& tipo, const std::string& extensao) {
    if (!catalogo) throw core::Exception("No active account");
    return catalogo->buildStreamUrl(id, tipo, extensao);
  };
  // Without an active account and no download this throws: no player opens.
  playback::PlaybackRequest pedido = playback::movieRequest(filme, inicio, fontes);

  // Placed after the request is built: if movieRequest throws, the movie is not recorded as
  // watched. The task is detached so that the player does not wait for it.
  if (catalogo) {
    engine::EncodableValue linha = filme.raw().toEncodable();
    engine::EncodableMap entrada;
    // A raw row that is not a map leaves entrada empty, and the entry then holds only its type. In
    // a map, an existing "type" is overwritten with "movie" and the other fields are kept.
    if (auto* mapa = std::get_if<engine::EncodableMap>(&linha)) entrada = *mapa;
    entrada["type"] = engine::EncodableValue("movie");
    core::detach(catalogo->addToRecentlyWatched(std::move(entrada)), "ContentActions.playMovie");
  }
  if (!navegacao) co_return;
  core::Task<void> player = aberturaDoPlayer()(*navegacao, std::move(pedido));
  co_await player;
}

}  // namespace narvo::browse
