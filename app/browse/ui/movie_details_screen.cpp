/*
 * Shows one movie and keeps its buttons, cover and texts current. montar discards the content and
 * builds it whole from item_ and, once it has arrived, info_; it ends in atualizarEstado, which
 * reads the catalogue and progress providers and changes the widgets whose value differs from the
 * one last shown. After a first build from the catalogue row alone, two coroutines run: the info
 * load ends in another montar, the progress read in atualizarEstado. Both check their lifetime
 * token after waiting, because the page may be gone by then. The factories for the movie and
 * series pages are installed here too.
 */
#include "app/browse/ui/movie_details_screen.hpp"

#include <glibmm/main.h>

#include "app/browse/ui/content_actions.hpp"
#include "app/browse/ui/series_details_screen.hpp"
#include "app/catalogue/catalog_index.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/library/content_progress_provider.hpp"
#include "app/library/downloads_provider.hpp"
#include "app/library/ui/movie_download_button.hpp"
#include "app/settings/parental_control_provider.hpp"
#include "app/shell/formatadores_de_exibicao.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/ui_kit/link_externo.hpp"
#include "app/ui_kit/ui/descarte_de_filhos.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::browse {

using catalogue::ContentItem;


// ---- MovieDetailsScreen -------------------------------------------------------------------------

MovieDetailsScreen::MovieDetailsScreen(Gtk::Widget& contexto, ContentItem item, bool openToPlay)
    : MolduraDosDetalhes("detalheFilme", [this] {
        // navegacao_ is read at the press, not here: the base is constructed before that member
        // exists, and the constructor's body fills it.
        if (navegacao_) navegacao_->voltar();
      }),
      item_(std::move(item)), openToPlay_(openToPlay) {
  std::tie(catalogo_, progressos_, indice_, parental_, navegacao_) = detailsProviders(contexto);
  larguraDaJanela_ = larguraDaJanelaDe(contexto);

  // Has to come before the listeners and the loads: they end in atualizarEstado, which writes
  // through widget pointers that are null until this first build.
  montar();
  if (catalogo_) ui_kit::listenWhileAlive(*this, *catalogo_, [this] { atualizarEstado(); });
  if (progressos_) ui_kit::listenWhileAlive(*this, *progressos_, [this] { atualizarEstado(); });
  core::detach(loadMovieInfoForDetails(vida_.token()), "MovieDetailsScreen.info");
  core::detach(lerProgresso(vida_.token()), "MovieDetailsScreen.progress");
}

MovieDetailsScreen::~MovieDetailsScreen() = default;

void MovieDetailsScreen::on_map() {
  MolduraDosDetalhes::on_map();
  // A widget can be mapped again each time it is shown, so the flag keeps a return to the page
  // from starting the movie a second time.
  if (openToPlay_ && !tocouAoAbrir_) {
    tocouAoAbrir_ = true;
    // After the first frame, once: the page shows under the player.
    core::LifetimeToken vivo = vida_.token();
    ui_kit::afterFrame(*this, [this, vivo] {
      if (vivo) play();
    });
  }
}

void MovieDetailsScreen::aoMudarDeEscala() {
  // The row of similar titles is built for this width, so it is measured again, now from the page
  // itself.
  larguraDaJanela_ = larguraDaJanelaDe(*this);
  montar();
}

core::Task<void> MovieDetailsScreen::loadMovieInfoForDetails(core::LifetimeToken vivo) {
  try {
    if (catalogo_) {
      core::Task<catalogue::DetailsResult> pedido = catalogo_->getVodInfo(std::string(item_.id()));
      catalogue::DetailsResult resultado = co_await pedido;
      if (!vivo) co_return;
      if (resultado.isSuccess() && resultado.valueOrThrow()) {
        const engine::EncodableMap& resposta = *resultado.valueOrThrow();
        auto it = resposta.find("info");
        // An answer without an "info" map leaves info_ empty and the page on the row's values. The
        // map is copied because resposta only refers into resultado, which ends with this
        // coroutine.
        if (it != resposta.end() && it->second.is<engine::EncodableMap>()) info_ = it->second.asMap();
      }
    }
  } catch (...) {
    // A failed load keeps the catalogue row's values.
  }
  // Needed besides the check inside the try: a throw from the await skips that one and lands here,
  // perhaps with the page already destroyed.
  if (!vivo) co_return;
  // Cleared after a failure as well, so the rebuild drops the spinner.
  loading_ = false;
  montar();
}

core::Task<void> MovieDetailsScreen::lerProgresso(core::LifetimeToken vivo) {
  if (!progressos_) co_return;
  try {
    core::Task<std::optional<library::ContentProgressModel>> leitura =
        progressos_->loadProgressFor(std::string(item_.progressId()));
    // The loaded value is not used here; atualizarEstado asks the provider for it through
    // getProgress.
    co_await leitura;
  } catch (...) {
    co_return;
  }
  if (vivo) atualizarEstado();
}

void MovieDetailsScreen::montar() {
  valores_ = valoresDoFilme(item_, info_ ? &*info_ : nullptr);
  // Taken before the old widgets are discarded, so that a rebuild under a keyboard user can give
  // the focus to the new play button.
  const bool tinhaFoco = montado_ && principal_ && principal_->has_focus();
  ui_kit::discardChildren(conteudo());
  cabecalho_ = Gtk::manage(new CabecalhoDosDetalhes(valores_, 640));
  conteudo().pack_start(*cabecalho_, Gtk::PACK_SHRINK);
  Gtk::Box& coluna = cabecalho_->coluna();
  coluna.pack_start(*tituloDosDetalhes(std::string(item_.displayName())), Gtk::PACK_SHRINK);
  meta_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  coluna.pack_start(*meta_, Gtk::PACK_SHRINK);
  if (!valores_.genres.empty()) coluna.pack_start(*buildGenreChips(valores_.genres), Gtk::PACK_SHRINK);

  principal_ = botaoDosDetalhes(l10n::localizedOr(&l10n::AppLocalizations::playAction, "Reproduzir"), "play_arrow", ui_kit::VarianteDoBotao::claro,
                     [this] { play(); }, true);
  recomecar_ = botaoDosDetalhes(l10n::localizedOr(&l10n::AppLocalizations::restartFromBeginning, "Recomeçar"), "replay",
                     ui_kit::VarianteDoBotao::secundario, [this] { core::detach(startOver(), "MovieDetailsScreen.startOver"); });
  // Keeps the show_all below from revealing the button; atualizarEstado shows it when there is
  // something to resume.
  recomecar_->set_no_show_all(true);
  favorito_ = botaoDosDetalhes(rotuloDoFavorito(false), "favorite_border", ui_kit::VarianteDoBotao::secundario, [this] {
    core::detach(ContentActions::toggleFavorite(this, item_), "MovieDetailsScreen.favorite");
  });
  const ContentItem item = item_;
  auto* download = Gtk::manage(new library::MovieDownloadButton(std::string(item_.progressId()), [this, item] {
    return ContentActions::downloadMovie(this, item);
  }));
  assistido_ = botaoDosDetalhes(rotuloDoAssistido(false), "visibility", ui_kit::VarianteDoBotao::secundario, [this] {
    core::detach(ContentActions::toggleWatched(this, item_), "MovieDetailsScreen.watched");
  });
  // Stays null when the movie has no trailer, so the list given to linhaDeBotoes can hold a null
  // entry.
  trailer_ = valores_.trailer ? botaoDosDetalhes(l10n::localizedOr(&l10n::AppLocalizations::trailerAction, "Trailer"), "smart_display",
                                      ui_kit::VarianteDoBotao::secundario,
                                      [this] { core::detach(openTrailer(), "MovieDetailsScreen.trailer"); })
                              : nullptr;
  coluna.pack_start(*linhaDeBotoes({principal_, recomecar_, favorito_, download, assistido_, trailer_}), Gtk::PACK_SHRINK);

  restante_ = ui_kit::rotuloComEstilo("", ui_kit::paleta::textoApagado, 12.5, 500);
  restante_->set_no_show_all(true);
  coluna.pack_start(*restante_, Gtk::PACK_SHRINK);

  // Without a plot the spinner stands in only while the info is loading; once the load has ended,
  // the place stays empty.
  if (loading_ && !valores_.plot) {
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_size_request(core::scaledPx(18), core::scaledPx(18));
    spinner->set_halign(Gtk::ALIGN_START);
    spinner->start();
    coluna.pack_start(*spinner, Gtk::PACK_SHRINK);
  } else if (valores_.plot) {
    coluna.pack_start(*sinopseDosDetalhes(*valores_.plot), Gtk::PACK_SHRINK);
  }
  if (auto* creditos = creditosDosDetalhes(valores_.director, valores_.cast)) coluna.pack_start(*creditos, Gtk::PACK_SHRINK);

  const SimilarTitlesRow similares = addSimilarTitles(conteudo(), indice_.get(), item_, parental_.get(), larguraDaJanela_, 28);
  semelhantes_ = similares.count;
  similares_ = similares.row;
  conteudo().show_all();
  restante_->hide();
  // Everything below is set from the providers' values.
  favoritoMostrado_ = false;
  assistidoMostrado_ = false;
  resumivelMostrado_ = false;
  fracaoMostrada_.reset();
  // Makes atualizarEstado fill the new widgets even where nothing changed. For an unwatched movie
  // both the value and assistidoMostrado_ are false, and without this the new meta_ box would stay
  // empty.
  montado_ = false;
  atualizarEstado();
  montado_ = true;
  if (tinhaFoco) principal_->grab_focus();
}

void MovieDetailsScreen::atualizarEstado() {
  const std::string key(item_.key());
  const bool favorito = catalogo_ && catalogo_->isFavoriteContent(key);
  bool assistido = false;
  if (catalogo_)
    if (auto conta = catalogo_->activeAccountId()) assistido = catalogo_->isWatched(*conta, key);
  std::optional<std::int64_t> posicao;
  // Emptied first, so that progress which has been cleared also takes away the resume state and
  // the bar.
  fracao_.reset();
  if (progressos_) {
    if (auto r = progressos_->getProgress(std::string(item_.progressId()))) {
      posicao = r->positionSeconds;
      // 1800 s of 7200 s gives 0.25. With a duration of 0 there is no fraction, and resumable_
      // stays false although a position was found.
      if (r->durationSeconds > 0) fracao_ = double(r->positionSeconds) / double(r->durationSeconds);
    }
  }
  resumable_ = fracao_.has_value() && posicao.has_value();

  if (!montado_ || favorito != favoritoMostrado_) {
    favorito_->definirRotuloEIcone(rotuloDoFavorito(favorito), favorito ? "favorite" : "favorite_border");
    favoritoMostrado_ = favorito;
  }
  if (!montado_ || assistido != assistidoMostrado_) {
    assistido_->definirRotuloEIcone(rotuloDoAssistido(assistido), assistido ? "visibility_off" : "visibility");
    // The watched state is part of the metadata line, so the whole line is replaced along with the
    // button's label.
    trocarFilho(*meta_, linhaDeMetadadosDosDetalhes(valores_, item_, std::nullopt, assistido));
    assistidoMostrado_ = assistido;
  }
  if (!montado_ || resumable_ != resumivelMostrado_) {
    principal_->definirRotulo(resumable_ ? l10n::localizedOr(&l10n::AppLocalizations::resumeAction, "Retomar")
                                         : l10n::localizedOr(&l10n::AppLocalizations::playAction, "Reproduzir"));
    recomecar_->set_visible(resumable_);
    resumivelMostrado_ = resumable_;
  }
  // At position 0 the cover gets no fraction, while resumable_ is still true.
  const std::optional<double> fracaoVisivel = fracao_ && *fracao_ > 0 ? fracao_ : std::nullopt;
  if (!montado_ || fracaoVisivel != fracaoMostrada_) {
    cabecalho_->definirCapa(valores_.poster, std::string(item_.displayName()), fracaoVisivel);
    fracaoMostrada_ = fracaoVisivel;
  }
  std::string linhaRestante;
  if (resumable_ && valores_.duration) {
    // posicao holds a value here because resumable_ requires it. A two-hour movie stopped at 1800
    // s has 90 minutes left; a position at or past the end leaves the text empty, which hides the
    // label.
    const auto resto = *valores_.duration - std::chrono::seconds(*posicao);
    if (resto.count() > 0) {
      auto t = l10n::currentLocalizations();
      const std::string d = shell::formatarDuracao(std::chrono::duration_cast<std::chrono::microseconds>(resto));
      linhaRestante = l10n::localizedOr(t, [&](const l10n::AppLocalizations& set) { return set.timeRemaining(d); }, "Restam " + d);
    }
  }
  restante_->set_text(linhaRestante);
  restante_->set_visible(!linhaRestante.empty());
}

void MovieDetailsScreen::play() { core::detach(ContentActions::playMovie(this, item_), "MovieDetailsScreen.play"); }

core::Task<void> MovieDetailsScreen::startOver() {
  // Taken before the first wait, as the page may be destroyed while the progress is being cleared.
  core::LifetimeToken vivo = vida_.token();
  if (progressos_) {
    core::Task<void> limpar = progressos_->clearProgress(std::string(item_.progressId()));
    co_await limpar;
  }
  if (!vivo) co_return;
  // The explicit 0 ms asks for the beginning, whereas play() passes no position and leaves it to
  // playMovie's default.
  core::Task<void> tocar = ContentActions::playMovie(this, item_, std::chrono::milliseconds(0));
  co_await tocar;
}

core::Task<void> MovieDetailsScreen::openTrailer() {
  // The button exists only with a trailer, but this method is public and can be called without
  // one.
  if (!valores_.trailer) co_return;
  core::Task<bool> abrir = ui_kit::abrirLinkExterno(*valores_.trailer);
  co_await abrir;
}

// Fills the two page slots, so it has to run before a page is opened through them. Each factory
// hands the finished page's ownership to its caller.
void instalarTelasDeDetalhes() {
  telasDeDetalhes().filme = [](Gtk::Widget& contexto, ContentItem item, bool openToPlay) -> std::unique_ptr<Gtk::Widget> {
    auto tela = std::make_unique<MovieDetailsScreen>(contexto, std::move(item), openToPlay);
    tela->show();
    return tela;
  };
  telasDeDetalhes().serie = [](Gtk::Widget& contexto, ContentItem item, bool openToPlay) -> std::unique_ptr<Gtk::Widget> {
    auto tela = std::make_unique<SeriesDetailsScreen>(contexto, std::move(item), openToPlay);
    tela->show();
    return tela;
  };
}

}  // namespace narvo::browse
