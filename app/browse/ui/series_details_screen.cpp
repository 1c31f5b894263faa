/*
 * Builds the details page of one series: header, action buttons, season chips, episode rows and
 * similar titles. The constructor draws the page once and starts loadSeries, whose answer fills
 * seriesInfo_ and has montar rebuild everything from it; montarEpisodios rebuilds just the episode
 * area. Catalogue and download notifications don't rebuild the page but go to atualizarEstado and
 * atualizarBotaoDaTemporada, which adjust widgets in place. Playing, marking and downloading are
 * coroutines, which test a lifetime token after a suspension before they touch the screen again.
 * The widget pointers kept as members are valid only until the next rebuild.
 */
#include "app/browse/ui/series_details_screen.hpp"

#include <glibmm/main.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <cmath>

#include "app/browse/ui/content_actions.hpp"
#include "app/browse/ui/fatos_do_cartao.hpp"
#include "app/catalogue/catalog_index.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/log/user_facing_text.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/library/content_progress_provider.hpp"
#include "app/library/disk_space_service.hpp"
#include "app/library/downloads_provider.hpp"
#include "app/library/ui/episode_download_button.hpp"
#include "app/playback/player_texts.hpp"
#include "app/settings/parental_control_provider.hpp"
#include "app/shell/formatadores_de_exibicao.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/ui_kit/formatar_tamanho.hpp"
#include "app/ui_kit/link_externo.hpp"
#include "app/ui_kit/ui/bloco_de_carregamento.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/descarte_de_filhos.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/dialogo_desktop.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/imagem_do_conteudo.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::browse {

using catalogue::ContentItem;
using engine::EncodableMap;

namespace {

// Passed as a function to the title, download and playback builders below. With the fallback text,
// number 3 gives "Episódio 3".
std::string legendaDoEpisodio(int numero) {
  auto t = l10n::currentLocalizations();
  return l10n::localizedOr(t, [&](const l10n::AppLocalizations& set) { return set.episodeNumber(numero); }, "Episódio " + std::to_string(numero));
}

// Falls back to "pt" when no localizations are loaded; downloadSeason uses the result to format
// sizes.
std::string localidadeAtual() {
  auto t = l10n::currentLocalizations();
  return t ? t->localeName() : std::string("pt");
}

// True while the episode is downloading, pending or completed. Any other status, an unknown id or
// a null queue gives false, which leaves the episode open to being queued by downloadSeason.
bool ocupadoNaFila(const library::DownloadsProvider* fila, const std::string& id) {
  if (!fila) return false;
  auto item = fila->findById(id);
  return item && (item->status == library::DownloadStatus::downloading || item->status == library::DownloadStatus::pending ||
                  item->status == library::DownloadStatus::completed);
}

}  // namespace

// ---- SeriesDetailsScreen ------------------------------------------------------------------------

SeriesDetailsScreen::SeriesDetailsScreen(Gtk::Widget& contexto, ContentItem item, bool openToPlay)
    : MolduraDosDetalhes("detalheSerie", [this] {
        // The base is constructed before navegacao_ is filled in the body below, so the callback
        // reads the member when it runs and does nothing if there is no navigation.
        if (navegacao_) navegacao_->voltar();
      }),
      item_(std::move(item)), openToPlay_(openToPlay) {
  std::tie(catalogo_, progressos_, indice_, parental_, navegacao_) = detailsProviders(contexto);
  downloads_ = filaDeDownloads(&contexto);
  larguraDaJanela_ = larguraDaJanelaDe(contexto);

  // The widgets come first: the listeners and loadSeries below update them, and loadSeries needs
  // episodios_ to show its placeholders.
  montar();
  if (catalogo_) ui_kit::listenWhileAlive(*this, *catalogo_, [this] { atualizarEstado(); });
  if (downloads_) ui_kit::listenWhileAlive(*this, *downloads_, [this] { atualizarBotaoDaTemporada(); });
  core::detach(loadSeries(false), "SeriesDetailsScreen.loadSeries");
}

SeriesDetailsScreen::~SeriesDetailsScreen() = default;

// Sizes are fixed through scaledPx while the widgets are built, so a new scale needs a full
// rebuild, with the window width read again for the similar titles.
void SeriesDetailsScreen::aoMudarDeEscala() {
  larguraDaJanela_ = larguraDaJanelaDe(*this);
  montar();
}

// Includes the season selected at the time of the call, so a result taken before
// selecionarTemporada does not follow the change.
SerieDoEpisodio SeriesDetailsScreen::dadosDaSerie() const {
  return SerieDoEpisodio{std::string(item_.id()), std::string(item_.displayName()), item_.posterUrl(), selectedSeason_};
}

// Loads the series details and rebuilds the page. The first load passes force as false; the retry
// button passes true. While the request is pending, the episode area shows placeholders and the
// main button is busy.
core::Task<void> SeriesDetailsScreen::loadSeries(bool force) {
  core::LifetimeToken vivo = vida_.token();
  // Numbers this load so that only the newest one may write its result. If a load numbered 1 is
  // still waiting when a retry makes carga_ 2, the answer to 1 finds esta != carga_ and is
  // dropped.
  const std::uint64_t esta = ++carga_;
  loading_ = true;
  error_ = false;
  montarEpisodios();
  if (principal_) principal_->definirOcupado(true);
  try {
    if (progressos_) core::detach(progressos_->loadSeriesProgress(std::string(item_.id())), "SeriesDetailsScreen.progress");
    std::optional<EncodableMap> info;
    bool falhou = false;
    if (catalogo_) {
      core::Task<catalogue::DetailsResult> pedido = catalogo_->getSeriesInfo(std::string(item_.id()), force);
      catalogue::DetailsResult resultado = co_await pedido;
      // The token is tested first because carga_ is a member and can't be read once the screen is
      // gone.
      if (!vivo || esta != carga_) co_return;
      if (resultado.isSuccess()) info = resultado.valueOrThrow();
      falhou = resultado.isFailure();
    }
    seriesInfo_ = std::move(info);
    loading_ = false;
    // Only a failure that left no details counts as an error. Without a catalogue, error_ stays
    // false, yet an empty season list still leads montarEpisodios to the retry box.
    error_ = !seriesInfo_ && falhou;
    // Chosen once: a season that is already selected survives a reload.
    if (!selectedSeason_) selectedSeason_ = initialSeason(seasonNumbers(this->info()), continueTarget());
    montar();
    if (openToPlay_) {
      // After the next frame, as often as a load completes.
      ui_kit::afterFrame(*this, [this, vivo] {
        // The screen may be gone by the time the frame comes. The target is worked out afresh
        // here, and with none nothing plays.
        if (!vivo) return;
        if (auto alvo = continueTarget())
          core::detach(playEpisode(alvo->episode, alvo->positionSeconds), "SeriesDetailsScreen.openToPlay");
      });
    }
  } catch (...) {
    // A load that throws after a newer one has started must not put its error over the newer
    // state. When the request itself throws, seriesInfo_ keeps its earlier value, and error_ alone
    // makes montarEpisodios show the retry box.
    if (vivo && esta == carga_) {
      loading_ = false;
      error_ = true;
      montar();
    }
  }
}

// Picks the episode the main button plays, from the loaded details and the stored progress.
// Without a progress provider each lookup finds nothing, as if no episode had been started.
std::optional<ContinueTarget> SeriesDetailsScreen::continueTarget() {
  auto progressos = progressos_;
  return browse::continueTarget(info(), [progressos](const std::string& id) -> std::optional<library::ContentProgressModel> {
    return progressos ? progressos->getProgress(id) : std::nullopt;
  });
}

// Rebuilds the whole page from item_, the loaded details and the progress. It runs on
// construction, after a load, on a scale change, after playback and after an episode's watched
// mark changes, so it must work both with and without details.
void SeriesDetailsScreen::montar() {
  valores_ = valoresDaSerie(item_, seriesInfoMap(info()));
  // Read before the children are discarded, since principal_ is one of them; the end of the method
  // gives the focus to its replacement. montado_ is tested first so that the pointer is used only
  // after a finished build.
  const bool tinhaFoco = montado_ && principal_ && principal_->has_focus();
  ui_kit::discardChildren(conteudo());
  cabecalho_ = Gtk::manage(new CabecalhoDosDetalhes(valores_, 600));
  cabecalho_->definirCapa(valores_.poster, std::string(item_.displayName()), std::nullopt);
  conteudo().pack_start(*cabecalho_, Gtk::PACK_SHRINK);
  Gtk::Box& coluna = cabecalho_->coluna();
  coluna.pack_start(*tituloDosDetalhes(std::string(item_.displayName())), Gtk::PACK_SHRINK);
  meta_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  coluna.pack_start(*meta_, Gtk::PACK_SHRINK);
  if (!valores_.genres.empty()) coluna.pack_start(*buildGenreChips(valores_.genres), Gtk::PACK_SHRINK);

  alvo_ = continueTarget();
  std::string rotulo = l10n::localizedOr(&l10n::AppLocalizations::playAction, "Reproduzir");
  if (alvo_) {
    auto t = l10n::currentLocalizations();
    if (alvo_->resume) rotulo = l10n::localizedOr(&l10n::AppLocalizations::resumeAction, "Retomar");
    // A missing season or episode number is shown as 1. Resuming season 2, episode 5 with the
    // fallback texts gives "Retomar  ·  T2 · E5".
    const std::string s = std::to_string(episodeSeason(alvo_->episode).value_or(1));
    const std::string e = std::to_string(episodeNumberOf(alvo_->episode).value_or(1));
    rotulo += "  ·  " + l10n::localizedOr(t, [&](const l10n::AppLocalizations& set) { return set.seasonEpisodeShort(s, e); }, "T" + s + " · E" + e);
  }
  // Stays empty when there is no episode to play, which leaves the main button without an action.
  std::function<void()> tocar;
  if (alvo_) {
    tocar = [this] {
      if (alvo_) core::detach(playEpisode(alvo_->episode, alvo_->positionSeconds), "SeriesDetailsScreen.play");
    };
  }
  principal_ = botaoDosDetalhes(rotulo, "play_arrow", ui_kit::VarianteDoBotao::claro, tocar, true);
  principal_->definirOcupado(loading_);
  favorito_ = botaoDosDetalhes(rotuloDoFavorito(false), "favorite_border", ui_kit::VarianteDoBotao::secundario, [this] {
    core::detach(ContentActions::toggleFavorite(this, item_), "SeriesDetailsScreen.favorite");
  });
  assistido_ = botaoDosDetalhes(rotuloDoAssistido(false), "visibility", ui_kit::VarianteDoBotao::secundario, [this] {
    core::detach(ContentActions::toggleWatched(this, item_), "SeriesDetailsScreen.watched");
  });
  ui_kit::BotaoDesktop* trailer = nullptr;
  if (valores_.trailer) {
    // Copied into the callback because valores_ is replaced on each rebuild.
    const std::string link = *valores_.trailer;
    trailer = botaoDosDetalhes(l10n::localizedOr(&l10n::AppLocalizations::trailerAction, "Trailer"), "smart_display",
                               ui_kit::VarianteDoBotao::secundario,
                               [link] { core::detach(ui_kit::abrirLinkExterno(link), "SeriesDetailsScreen.trailer"); });
  }
  coluna.pack_start(*linhaDeBotoes({principal_, favorito_, assistido_, trailer}), Gtk::PACK_SHRINK);
  if (valores_.plot) coluna.pack_start(*sinopseDosDetalhes(*valores_.plot), Gtk::PACK_SHRINK);
  if (auto* creditos = creditosDosDetalhes(valores_.director, valores_.cast)) coluna.pack_start(*creditos, Gtk::PACK_SHRINK);

  episodios_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  episodios_->set_margin_top(core::scaledPx(34));
  episodios_->set_margin_start(core::scaledPx(48));
  episodios_->set_margin_end(core::scaledPx(48));
  conteudo().pack_start(*episodios_, Gtk::PACK_SHRINK);
  montarEpisodios();

  semelhantes_ = addSimilarTitles(conteudo(), indice_.get(), item_, parental_.get(), larguraDaJanela_, 40).count;
  conteudo().show_all();
  // The new buttons carry the captions for "not favourite" and "not watched", and meta_ is still
  // empty. With montado_ false, atualizarEstado takes both of its branches even if nothing
  // changed; without this the metadata line would stay blank for an unwatched series.
  favoritoMostrado_ = false;
  assistidoMostrado_ = false;
  montado_ = false;
  atualizarEstado();
  montado_ = true;
  if (tinhaFoco || !loading_) principal_->grab_focus();
}

// Rebuilds only the episode area, in one of three forms: placeholders while loading, a message
// with a retry button, or the season chips with their rows. It does nothing until montar has
// created episodios_.
void SeriesDetailsScreen::montarEpisodios() {
  if (!episodios_) return;
  ui_kit::discardChildren(*episodios_);
  // These members point at widgets just discarded. The null baixarTemporada_ also makes
  // atualizarBotaoDaTemporada return early if the queue notifies while no episode list is shown.
  linhas_.clear();
  chips_.clear();
  baixarTemporada_ = nullptr;
  tentar_ = nullptr;
  auto t = l10n::currentLocalizations();
  episodios_->set_spacing(core::scaledPx(12));
  if (loading_) {
    for (int i = 0; i < 4; ++i) episodios_->pack_start(*Gtk::manage(new ui_kit::BlocoDeCarregamento()), Gtk::PACK_SHRINK);
    episodios_->show_all();
    return;
  }
  const std::vector<int> temporadas = seasonNumbers(info());
  // A failed load and details without seasons share this box; its button loads again with force
  // set.
  if (error_ || temporadas.empty()) {
    auto* caixa = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    ui_kit::fundoArredondado(*caixa, ui_kit::branco(0.04), 14);
    caixa->set_spacing(core::scaledPx(14));
    auto* dentro = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    dentro->set_spacing(core::scaledPx(12));
    dentro->set_margin_start(core::scaledPx(28));
    dentro->set_margin_end(core::scaledPx(28));
    dentro->set_margin_top(core::scaledPx(28));
    dentro->set_margin_bottom(core::scaledPx(28));
    dentro->pack_start(*ui_kit::criarIcone("info_outline", 20), Gtk::PACK_SHRINK);
    auto* msg = ui_kit::rotuloComEstilo(l10n::localizedOr(t, &l10n::GeneratedMessages::episodesLoadFailed, "Não foi possível carregar os episódios."),
                                        ui_kit::paleta::textoClaro, 14.5, 500);
    dentro->pack_start(*msg, Gtk::PACK_EXPAND_WIDGET);
    tentar_ = botaoDosDetalhes(l10n::localizedOr(&l10n::AppLocalizations::retryAction, "Tentar Novamente"), "refresh",
                               ui_kit::VarianteDoBotao::secundario,
                               [this] { core::detach(loadSeries(true), "SeriesDetailsScreen.retry"); });
    tentar_->set_valign(Gtk::ALIGN_CENTER);
    dentro->pack_start(*tentar_, Gtk::PACK_SHRINK);
    caixa->pack_start(*dentro, Gtk::PACK_SHRINK);
    episodios_->pack_start(*caixa, Gtk::PACK_SHRINK);
    episodios_->show_all();
    return;
  }
  // With no selection the first season is listed, though selectedSeason_ itself stays empty.
  const int temporada = selectedSeason_.value_or(temporadas.front());
  const std::vector<EncodableMap> lista = episodesOfSeason(info(), temporada);

  auto* cabeca = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
  cabeca->set_spacing(core::scaledPx(10));
  auto* titulo = rotuloDeUmaLinha(l10n::localizedOr(&l10n::AppLocalizations::episodesTitle, "Episódios"),
                                  ui_kit::paleta::textoClaro, 22, 700);
  cabeca->pack_start(*titulo, Gtk::PACK_SHRINK);
  auto* contagem = rotuloDeUmaLinha(l10n::localizedOr(t, [&](const l10n::AppLocalizations& set) { return set.episodeCount(std::int64_t(lista.size())); }, std::to_string(lista.size())),
                                    ui_kit::paleta::textoApagado, 13.5, 500);
  contagem->set_valign(Gtk::ALIGN_CENTER);
  cabeca->pack_start(*contagem, Gtk::PACK_SHRINK);
  ui_kit::ButtonOptions ob;
  ob.label = l10n::localizedOr(&l10n::AppLocalizations::downloadSeason, "Baixar temporada");
  ob.icon = "download";
  ob.variant = ui_kit::VarianteDoBotao::secundario;
  ob.compact = true;
  ob.busy = downloadingSeason_;
  // Created without an action; atualizarBotaoDaTemporada sets it at the end of this method, once
  // it knows whether there is something left to queue.
  baixarTemporada_ = Gtk::manage(new ui_kit::BotaoDesktop(std::move(ob)));
  baixarTemporada_->set_halign(Gtk::ALIGN_END);
  baixarTemporada_->set_valign(Gtk::ALIGN_CENTER);
  cabeca->pack_end(*baixarTemporada_, Gtk::PACK_SHRINK);
  episodios_->pack_start(*cabeca, Gtk::PACK_SHRINK);

  auto* chipsRolagem = Gtk::manage(new Gtk::ScrolledWindow());
  chipsRolagem->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  chipsRolagem->set_size_request(-1, core::scaledPx(40));
  auto* chips = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
  chips->set_spacing(core::scaledPx(8));
  for (int s : temporadas) {
    ui_kit::ChipOptions oc;
    oc.label = l10n::localizedOr(t, [&](const l10n::AppLocalizations& set) { return set.seasonNumber(s); }, "Temporada " + std::to_string(s));
    oc.selected = s == temporada;
    oc.onTap = [this, s] { selecionarTemporada(s); };
    auto* chip = Gtk::manage(new ui_kit::ChipDesktop(std::move(oc)));
    // The name lets selecionarTemporada find the chip of a season again after a rebuild, so both
    // must form it the same way.
    chip->set_name("temporada:" + std::to_string(s));
    chips_.push_back(chip);
    chips->pack_start(*chip, Gtk::PACK_SHRINK);
  }
  chipsRolagem->add(*chips);
  chipsRolagem->set_margin_top(core::scaledPx(4));
  episodios_->pack_start(*chipsRolagem, Gtk::PACK_SHRINK);

  auto* linhas = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  linhas->set_spacing(core::scaledPx(10));
  linhas->set_margin_top(core::scaledPx(6));
  const SerieDoEpisodio serie = dadosDaSerie();
  for (const EncodableMap& e : lista) {
    EpisodeRow::Actions acoes;
    acoes.play = [this](const EncodableMap& ep, std::int64_t inicio) {
      core::detach(playEpisode(ep, inicio), "SeriesDetailsScreen.playEpisode");
    };
    acoes.toggleWatched = [this](const EncodableMap& ep) {
      core::detach(toggleEpisodeWatched(ep), "SeriesDetailsScreen.toggleWatched");
    };
    acoes.buildDownload = [this](const EncodableMap& ep) { return buildEpisodeDownload(ep); };
    auto* linha = Gtk::manage(new EpisodeRow(e, episodeTitle(e, legendaDoEpisodio), episodeImage(e, serie.poster),
                                             episodeDurationSeconds(e), progressos_, std::move(acoes)));
    linhas_.push_back(linha);
    linhas->pack_start(*linha, Gtk::PACK_SHRINK);
  }
  episodios_->pack_start(*linhas, Gtk::PACK_SHRINK);
  episodios_->show_all();
  atualizarBotaoDaTemporada();
}

// Selecting the current season returns early and keeps the rows as they are.
void SeriesDetailsScreen::selecionarTemporada(int temporada) {
  if (selectedSeason_ == temporada) return;
  selectedSeason_ = temporada;
  montarEpisodios();
  // The rebuild discarded the chip that was pressed and the keyboard focus with it, so the focus
  // goes to the new chip of the same season.
  for (auto* chip : chips_)
    if (chip->get_name() == "temporada:" + std::to_string(temporada)) chip->grab_focus();
}

// Sets the icon, busy state and action of the season button from the download queue. It runs on
// queue notifications, after montarEpisodios and around downloadSeason.
void SeriesDetailsScreen::atualizarBotaoDaTemporada() {
  if (!baixarTemporada_ || !selectedSeason_) return;
  const auto lista = episodesOfSeason(info(), *selectedSeason_);
  // An empty season does not count as done. One episode without an id, or not busy in the queue,
  // is enough to keep the button active: with 9 of 10 queued the icon stays "download" and a press
  // offers the tenth.
  bool todos = !lista.empty();
  for (const auto& e : lista) {
    auto id = episodeId(e);
    if (!id || !ocupadoNaFila(downloads_, *id)) {
      todos = false;
      break;
    }
  }
  baixarTemporada_->definirRotuloEIcone(l10n::localizedOr(&l10n::AppLocalizations::downloadSeason, "Baixar temporada"),
                                        todos ? "download_done" : "download");
  baixarTemporada_->definirOcupado(downloadingSeason_);
  if (todos || downloadingSeason_) baixarTemporada_->definirAcao({});
  else baixarTemporada_->definirAcao([this] { core::detach(downloadSeason(), "SeriesDetailsScreen.downloadSeason"); });
}

// Brings the favourite and watched buttons in line with the catalogue. It runs on each catalogue
// notification, so it touches widgets only when the shown state differs, or when montar has
// cleared montado_ to force it.
void SeriesDetailsScreen::atualizarEstado() {
  if (!favorito_ || !assistido_) return;
  const std::string key(item_.key());
  const bool favorito = catalogo_ && catalogo_->isFavoriteContent(key);
  bool assistido = false;
  // Watched marks are kept per account, so with no active account the series shows as unwatched.
  if (catalogo_)
    if (auto conta = catalogo_->activeAccountId()) assistido = catalogo_->isWatched(*conta, key);
  if (!montado_ || favorito != favoritoMostrado_) {
    favorito_->definirRotuloEIcone(rotuloDoFavorito(favorito), favorito ? "favorite" : "favorite_border");
    favoritoMostrado_ = favorito;
  }
  if (!montado_ || assistido != assistidoMostrado_) {
    assistido_->definirRotuloEIcone(rotuloDoAssistido(assistido), assistido ? "visibility_off" : "visibility");
    const std::size_t n = seasonNumbers(info()).size();
    std::optional<std::string> temporadas;
    if (n > 0) {
      auto t = l10n::currentLocalizations();
      temporadas = l10n::localizedOr(t, [&](const l10n::AppLocalizations& set) { return set.seasonCount(std::int64_t(n)); }, std::to_string(n) + " temporadas");
    }
    // The metadata line includes the watched state, so it is replaced together with the button
    // caption.
    trocarFilho(*meta_, linhaDeMetadadosDosDetalhes(valores_, item_, temporadas, assistido));
    assistidoMostrado_ = assistido;
  }
}

// Throws when there is no catalogue and the builder asks for the stream address; downloadSeason
// catches this for each episode.
library::DownloadItem SeriesDetailsScreen::buildEpisodeDownload(const EncodableMap& episode) const {
  auto catalogo = catalogo_;
  return browse::buildEpisodeDownload(
      episode, dadosDaSerie(),
      [catalogo](const std::string& id, const std::string& kind, const std::string& ext) {
        if (!catalogo) throw core::Exception("No active account");
        return catalogo->buildStreamUrl(id, kind, ext);
      },
      legendaDoEpisodio, std::chrono::system_clock::now());
}

// Passes the gate, records the series as recently watched, then opens the player at start seconds.
// The episode is taken by value because a rebuild during a suspension can discard the row it came
// from. An episode without an id is ignored.
core::Task<void> SeriesDetailsScreen::playEpisode(EncodableMap episode, std::int64_t start) {
  if (!episodeId(episode)) co_return;
  core::LifetimeToken vivo = vida_.token();
  core::Task<bool> portao = passarPeloPortao(this, item_);
  const bool pode = co_await portao;
  if (!pode || !vivo) co_return;
  // The episode's own season wins, then the selected one, then 1: an episode without a season,
  // opened under season 3, is recorded as 3.
  const int temporada = episodeSeason(episode).value_or(selectedSeason_.value_or(1));
  // The entry is the series' own raw map with the type and the last episode and season added. It
  // is written only after the gate has let the user through.
  if (catalogo_) {
    engine::EncodableValue linha = item_.raw().toEncodable();
    EncodableMap entrada;
    if (auto* mapa = std::get_if<EncodableMap>(&linha)) entrada = *mapa;
    entrada["type"] = engine::EncodableValue("series");
    entrada["last_episode"] = engine::EncodableValue(episode);
    entrada["last_season"] = engine::EncodableValue(temporada);
    core::detach(catalogo_->addToRecentlyWatched(std::move(entrada)), "SeriesDetailsScreen.recent");
  }
  playback::PlaybackSources fontes;
  // The two source callbacks capture the queue and the catalogue rather than this, so running them
  // reads no member of the screen.
  library::DownloadsProvider* fila = downloads_;
  fontes.completedFilePath = [fila](const std::string& id) -> std::optional<std::string> {
    return fila ? fila->completedFilePath(id) : std::nullopt;
  };
  auto catalogo = catalogo_;
  fontes.buildStreamUrl = [catalogo](const std::string& id, const std::string& kind, const std::string& ext) {
    if (!catalogo) throw core::Exception("No active account");
    return catalogo->buildStreamUrl(id, kind, ext);
  };
  std::optional<playback::PlaybackRequest> pedido;
  // Building the request can throw, for instance from buildStreamUrl above when there is no
  // catalogue. The failure is then shown and no player opens.
  try {
    pedido = playback::episodeRequest(seriesViewOf(info(), dadosDaSerie(), legendaDoEpisodio),
                                      episodeViewOf(episode, legendaDoEpisodio), start, selectedSeason_, fontes,
                                      legendaDoEpisodio);
  } catch (...) {
    avisarFalha(std::current_exception(), "SeriesDetailsScreen.playEpisode");
    co_return;
  }
  if (!pedido || !navegacao_) co_return;
  core::Task<void> player = aberturaDoPlayer()(*navegacao_, std::move(*pedido));
  co_await player;
  // Playback may have changed the progress, so the rebuild works out the target, the main caption
  // and the rows again.
  if (vivo && montado_) montar();
}

// Watched is stored as progress that has reached the full duration. Unmarking removes the whole
// record, so a resume position does not come back.
core::Task<void> SeriesDetailsScreen::toggleEpisodeWatched(EncodableMap episode) {
  auto id = episodeId(episode);
  if (!id || !progressos_) co_return;
  core::LifetimeToken vivo = vida_.token();
  auto progressos = progressos_;
  std::optional<library::ContentProgressModel> registro = progressos->getProgress(*id);
  if (isEpisodeWatched(registro)) {
    core::Task<void> remover = progressos->removeProgress(*id);
    co_await remover;
  } else {
    // Uses the stored duration if it is at least 1, else the episode's, else 1. A record of 2400
    // seconds becomes 2400 of 2400; with no duration known, 1 of 1 still reads as complete.
    std::int64_t d = registro && registro->durationSeconds >= 1 ? registro->durationSeconds
                                                                : episodeDurationSeconds(episode).value_or(1);
    library::ProgressUpdate u;
    u.contentId = *id;
    u.contentType = library::ContentType::episode;
    u.positionSeconds = d;
    u.durationSeconds = d;
    u.contentTitle = episodeTitle(episode, legendaDoEpisodio);
    u.contentThumbnail = episodeImage(episode, item_.posterUrl());
    // The members are read before this branch first suspends. After that only the local progressos
    // is used until the token has been tested.
    u.seriesId = std::string(item_.id());
    u.seriesTitle = std::string(item_.displayName());
    u.seasonNumber = episodeSeason(episode).value_or(selectedSeason_.value_or(1));
    u.episodeNumber = episodeNumberOf(episode).value_or(0);
    core::Task<void> gravar = progressos->updateProgress(std::move(u));
    co_await gravar;
    core::Task<void> descarregar = progressos->flushAllPending();
    co_await descarregar;
  }
  if (!vivo) co_return;
  for (auto* linha : linhas_)
    if (episodeId(linha->episode()) == id) linha->reload();
  montar();
}

// Asks for confirmation, then queues the episodes of the selected season that are not yet busy in
// the queue. It returns at once while an earlier run is still queueing.
core::Task<void> SeriesDetailsScreen::downloadSeason() {
  if (downloadingSeason_ || !selectedSeason_ || !downloads_) co_return;
  core::LifetimeToken vivo = vida_.token();
  auto t = l10n::currentLocalizations();
  // Fixed before the question, so the number asked about is the number tried: of 10 episodes with
  // 3 already busy, the question and the loop both cover 7.
  std::vector<EncodableMap> candidatos;
  for (const auto& e : episodesOfSeason(info(), *selectedSeason_)) {
    auto id = episodeId(e);
    if (id && !ocupadoNaFila(downloads_, *id)) candidatos.push_back(e);
  }
  if (candidatos.empty()) {
    ui_kit::mostrarAviso(l10n::localizedOr(t, &l10n::GeneratedMessages::allEpisodesAlreadyQueued, "Todos os episódios já estão na fila ou baixados."));
    co_return;
  }
  std::string mensagem;
  // Without an estimate the message stays empty and the free space is not queried.
  if (auto estimativa = estimateEpisodesSize(candidatos)) {
    const std::string local = localidadeAtual();
    auto formatar = [local](double n, int casas) { return ui_kit::formatarNumeroPadrao(n, casas, local); };
    const std::string tamanho = formatDownloadSize(*estimativa, formatar);
    mensagem = l10n::localizedOr(t, [&](const l10n::AppLocalizations& set) { return set.estimatedDownloadSize(tamanho); }, "Tamanho estimado: cerca de " + tamanho + ".");
    // The estimate and a margin against the free space; the user may still go on.
    core::Task<std::optional<std::int64_t>> livre = library::DiskSpaceService::instance().freeBytes();
    std::optional<std::int64_t> livres = co_await livre;
    if (!vivo) co_return;
    if (seasonExceedsFreeSpace(*estimativa, livres)) {
      // Dereferences livres, so this branch relies on seasonExceedsFreeSpace being false when the
      // free space is unknown.
      const std::string disponivel = formatDownloadSize(*livres, formatar);
      mensagem += "\n" + l10n::localizedOr(t, [&](const l10n::AppLocalizations& set) { return set.seasonMayNotFit(disponivel); }, "Pode não caber: " + disponivel + " livres no disco.");
    }
  }
  ultimaConfirmacao_ = mensagem;
  ui_kit::ConfirmationOptions opcoes;
  opcoes.icon = "download";
  core::Task<bool> pergunta = ui_kit::mostrarConfirmacao(
      this, l10n::localizedOr(t, [&](const l10n::AppLocalizations& set) { return set.downloadEpisodesQuestion(std::int64_t(candidatos.size())); }, "Baixar episódios?"), mensagem,
      l10n::localizedOr(t, &l10n::GeneratedMessages::confirmEpisodeDownload, "Baixar"), opcoes);
  const bool confirmou = co_await pergunta;
  if (!confirmou || !vivo) co_return;
  // Set only after the confirmation, and before the refresh, which reads it to show the button
  // busy and take its action away.
  downloadingSeason_ = true;
  atualizarBotaoDaTemporada();
  int adicionados = 0;
  std::optional<std::string> recusa;
  auto* fila = downloads_;
  // Episodes are queued one at a time, and a failure does not stop the rest. recusa keeps the last
  // reason, whether it was thrown while building the item or returned by enqueue.
  for (const auto& e : candidatos) {
    library::DownloadItem item;
    try {
      item = buildEpisodeDownload(e);
    } catch (...) {
      recusa = core::shownErrorText(std::current_exception(), "SeriesDetailsScreen.downloadSeason");
      continue;
    }
    core::Task<std::optional<std::string>> pedido = fila->enqueue(std::move(item));
    std::optional<std::string> resposta = co_await pedido;
    if (!vivo) co_return;
    if (resposta) recusa = std::move(resposta);
    else ++adicionados;
  }
  downloadingSeason_ = false;
  atualizarBotaoDaTemporada();
  // One accepted episode is enough for the success notice: with 5 of 7 accepted it reports 5 and
  // the refusals are not shown. The error branch runs only when none was accepted and recusa holds
  // a text, so dereferencing it is valid.
  if (adicionados > 0 || !recusa) {
    ui_kit::mostrarAviso(l10n::localizedOr(t, [&](const l10n::AppLocalizations& set) { return set.episodesQueuedCount(adicionados); }, std::to_string(adicionados) + " episódios na fila"));
  } else {
    ui_kit::ToastOptions aviso;
    aviso.error = true;
    ui_kit::mostrarAviso(*recusa, aviso);
  }
}

}  // namespace narvo::browse
