/*
 * Drives one playback page from opening to release. The constructor prepares the playlist entries,
 * listeners, timers and buffer profile; onPlatformReady then opens and plays the start item. From
 * there the controller's notifiers lead: their handlers save progress, move the end and next-card
 * flags, and ask for a rebuild. Window, progress and buffer come through deps_ and may be absent,
 * so they are tested before use. release does its work once: it sets released_ and revokes vida_,
 * after which handlers return early and suspended coroutines stop at their next check.
 */
#include "app/playback/player_screen.hpp"

#include <algorithm>
#include <array>

#include "app/core/log/log_sanitizer.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/reporting/analytics_service.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/playback/fonte_de_reproducao.hpp"
#include "app/playback/media_engine_player_platform.hpp"
#include "app/playback/stream_url_guard.hpp"
#include "app/shell/janela_desktop.hpp"

namespace narvo::playback {

namespace {

constexpr const char* kContexto = "PlayerScreen";
// A larger move between two position reports is taken for a seek, and progress is saved.
constexpr auto kSaltoDePosicao = std::chrono::seconds(2);
constexpr auto kPausaAntesDoFim = std::chrono::seconds(2);
// Longer than kCartaoDoProximo, so a dismissed card comes back only after the position has moved
// well before the card's own range.
constexpr auto kVoltaDoCartao = std::chrono::seconds(180);
constexpr auto kCartaoDoProximo = std::chrono::seconds(120);
constexpr auto kInicioDoAnterior = std::chrono::seconds(8);
constexpr auto kMinimoParaRestaurar = std::chrono::seconds(3);

// Truncates: 59.9 s counts as 59.
std::int64_t segundosInteiros(core::Duration d) { return std::chrono::duration_cast<std::chrono::seconds>(d).count(); }

// Looks for known phrases anywhere in the lower-cased text. The parameter is a copy because it is
// rewritten in place.
bool falhaDeRede(std::string texto) {
  std::transform(texto.begin(), texto.end(), texto.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  static constexpr std::array<const char*, 7> kTextos = {"end of stream", "connection reset", "connection closed",
                                                         "broken pipe",   "source error",     "io exception",
                                                         "ioexception"};
  return std::any_of(kTextos.begin(), kTextos.end(), [&](const char* t) { return texto.find(t) != std::string::npos; });
}

// Fire-and-forget window and controller requests: their failures are logged, never thrown here.
void soltar(core::Task<void> tarefa, const char* contexto) { core::detach(std::move(tarefa), contexto); }

// Completes normally whatever the task throws, so a detached call through it has no failure to
// log.
core::Task<void> semFalhas(core::Task<void> tarefa) {
  try {
    co_await tarefa;
  } catch (...) {
  }
}

}  // namespace

PlayerScreen::PlayerScreen(PlaybackRequest request, PlayerScreenDeps deps)
    : request_(std::move(request)),
      deps_(std::move(deps)),
      clock_(deps_.clock ? *deps_.clock : core::defaultClock()),
      hideTimer_(clock_),
      messageTimer_(clock_),
      saveTimer_(clock_) {
  // Must come before the clamp below: with an empty queue, size() - 1 would wrap around to a huge
  // index.
  if (request_.queue.empty()) throw std::invalid_argument("a playback request needs a queue item");
  request_.startIndex = std::min(request_.startIndex, request_.queue.size() - 1);
  controller_ = deps_.controller ? deps_.controller : PlayerController::create(&clock_);
  textos_ = deps_.texts ? deps_.texts : l10n::currentLocalizations();
  openedAt_ = clock_.now();
  lastInteraction_ = openedAt_;
  // Steps 2 and 3: volume, mute and the playlist entries.
  volume_ = std::clamp(deps_.volume, 0.0, 1.0);
  muted_ = deps_.muted;
  // Muting shows zero but leaves volume_ alone, so the level itself is not lost.
  shownVolume.setValue(muted_ ? 0.0 : volume_);
  for (std::size_t i = 0; i < request_.queue.size(); ++i) {
    const auto& item = request_.queue[i];
    PlaylistEntry e;
    e.title = item.title;
    e.description = item.description;
    e.poster = item.imageUrl;
    // A refused address never reaches the engine: the empty one is blocked there too.
    e.url = refused(i) ? std::string() : item.source;
    // Only the item opened first resumes at the requested position; the others keep the default
    // start of zero.
    if (i == request_.startIndex && request_.startPosition) e.start = *request_.startPosition;
    entries_.push_back(std::move(e));
  }
  // 4. Keep the display awake. 5. The buffer profile of the first source.
  if (deps_.keepScreenOn) deps_.keepScreenOn();
  const std::string& fonte = currentItem().source;
  if (deps_.buffer) {
    deps_.buffer->selectForUrl(fonte);
    // rfind from position 0 is a prefix test: a file: address selects a profile but begins no
    // session.
    if (fonte.rfind("file:", 0) != 0) deps_.buffer->beginSession(fonte);
  }
  // 6. The controller's listeners.
  auto ouvir = [this](core::ChangeNotifier& n, void (PlayerScreen::*h)()) {
    // Each id is kept with its notifier for release to remove. The callbacks capture this, so none
    // may stay registered after the screen is gone.
    listeners_.emplace_back(&n, n.addListener([this, h] { (this->*h)(); }));
  };
  ouvir(controller_->status, &PlayerScreen::onStatus);
  ouvir(controller_->position, &PlayerScreen::onPosition);
  ouvir(controller_->fatalError, &PlayerScreen::onFatalError);
  ouvir(controller_->index, &PlayerScreen::onIndex);
  ouvir(controller_->audioOutputs, &PlayerScreen::onAudioOutputs);
  // 7. The periodic save.
  saveTimer_.start(kIntervaloDeSalvamento, [this] {
    // The newest position is handed over before the flush is asked for, so that it can be part of
    // it.
    saveProgress();
    if (deps_.progress) soltar(deps_.progress->flushAllPending(), "PlayerScreen.flushAllPending");
  });
  // 8. Title. 9. Start event. 10. Hide timer.
  setWindowTitle();
  // A supplied recorder replaces the analytics service; the event is not sent to both.
  if (deps_.recordStart) {
    deps_.recordStart(request_.kind);
  } else {
    core::AnalyticsService::instance().recordPlaybackStart(request_.kind == ContentType::episode ? "episodio" : "filme");
  }
  startHideTimer();
}

// Does nothing more if the page was already released, since release returns early the second time.
PlayerScreen::~PlayerScreen() { release(); }

bool PlayerScreen::refused(std::size_t index) const {
  const auto& item = request_.queue[index];
  // A local file is accepted only from an item marked as a download. The index must lie inside the
  // queue.
  return !item.fromDownload && checkPlaybackUrl(item.source).tipo() == TipoDeFonte::arquivoLocal;
}

std::size_t PlayerScreen::currentIndex() const {
  auto i = controller_->index.value();
  // Until the controller reports an index, the start index stands in. The clamp keeps the result a
  // valid queue position, which relies on the constructor having rejected an empty queue.
  std::int64_t n = i ? *i : std::int64_t(request_.startIndex);
  return std::size_t(std::clamp<std::int64_t>(n, 0, std::int64_t(request_.queue.size()) - 1));
}

bool PlayerScreen::hasNextEpisode() const {
  // With three episodes, index 1 has a next one (2 < 3) and index 2 has none. Other content types
  // have none even with a longer queue.
  return request_.kind == ContentType::episode && currentIndex() + 1 < request_.queue.size();
}

bool PlayerScreen::hasPreviousEpisode() const { return request_.kind == ContentType::episode && currentIndex() > 0; }

bool PlayerScreen::controlsShown() const {
  bool mini = deps_.window && deps_.window->miniPlayer();
  // The hidden flag counts only during plain playback: any status but playing, or the mini player,
  // shows the controls regardless.
  return controlsVisible_ || controller_->status.value() != PlayerStatus::playing || mini;
}

bool PlayerScreen::loadingShown() const {
  auto s = controller_->status.value();
  // Idle counts as loading only without an error, so a failed open does not look as if it were
  // still in progress.
  return s == PlayerStatus::buffering || (s == PlayerStatus::idle && !errorText());
}

bool PlayerScreen::nextCardShown() const {
  auto d = controller_->duration.value();
  // For an episode of 3600 s the card appears from 3480 s on. An unknown duration of zero would
  // otherwise satisfy the comparison at once.
  return hasNextEpisode() && !nextCardDismissed_ && d > core::Duration::zero() &&
         d - controller_->position.value() <= kCartaoDoProximo;
}

std::optional<std::string> PlayerScreen::errorText() const {
  if (controller_->fatalError.value()) return controller_->fatalError.value();
  // A plain error counts only while the status is still error, so text left from a failure that
  // playback got past is not shown. A fatal one comes first and needs no status.
  if (controller_->status.value() == PlayerStatus::error && controller_->error.value()) return controller_->error.value();
  return std::nullopt;
}

std::string PlayerScreen::topTitle() const {
  if (request_.kind == ContentType::episode && request_.seriesTitle) return *request_.seriesTitle;
  return currentItem().title;
}

void PlayerScreen::rebuild() {
  if (!released_ && deps_.rebuild) deps_.rebuild();
}

void PlayerScreen::setWindowTitle() {
  if (deps_.window) soltar(deps_.window->definirTitulo(currentItem().title + kSufixoDoTituloDoPlayer), "PlayerScreen.title");
}

void PlayerScreen::startHideTimer() {
  hideTimer_.start(kOcultarControles, [this] {
    if (released_) return;
    if (controller_->status.value() == PlayerStatus::playing && !pointerOverBar_) {
      // Already hidden: no rebuild is needed, and the timer stays stopped until showControls
      // starts it again.
      if (!controlsVisible_) return;
      controlsVisible_ = false;
      rebuild();
    } else {
      // Not playing, or the pointer rests on the bar: wait another full period instead of hiding.
      startHideTimer();
    }
  });
}

void PlayerScreen::showControls(bool keepVisible) {
  if (released_) return;
  lastInteraction_ = clock_.now();
  if (!controlsVisible_) {
    controlsVisible_ = true;
    rebuild();
  }
  if (keepVisible) {
    // The controls then stay until a later call without keepVisible starts the timer again.
    hideTimer_.cancel();
  } else {
    startHideTimer();
  }
}

core::Task<void> PlayerScreen::onPlatformReady() {
  // release revokes this token. The screen may be gone when a co_await resumes, so the token is
  // tested before members are used again.
  auto viva = vida_.token();
  // Has to precede open, whose argument is an index into this playlist.
  controller_->setPlaylist(entries_);
  if (refused(request_.startIndex)) {
    // The engine would refuse it as well; this one never gets as far as the engine.
    controller_->fatalError.setValue(std::string(kBlockedUrlMessage));
    co_return;
  }
  co_await controller_->open(std::int64_t(request_.startIndex));
  if (!viva) co_return;
  // Volume and speed are set between open and play, so they are in place when playback is asked to
  // start.
  co_await controller_->setVolume(muted_ ? 0.0 : volume_);
  if (!viva) co_return;
  co_await controller_->setPlaybackSpeed(deps_.speed);
  if (!viva) co_return;
  co_await controller_->play();
}

void PlayerScreen::onPlatformError(const std::string& message) {
  if (released_) return;
  controller_->fatalError.setValue(message);
}

void PlayerScreen::onLifecycleChange(AppLifecycle state) {
  if (released_ || !observingLifecycle_) return;
  if (state != AppLifecycle::hidden && state != AppLifecycle::detached) return;
  saveProgress();
  if (deps_.progress) soltar(deps_.progress->flushAllPending(), "PlayerScreen.flushAllPending");
}

std::optional<library::ProgressUpdate> PlayerScreen::progressSnapshot(bool finished) {
  auto duracao = controller_->duration.value();
  auto posicao = controller_->position.value();
  // Without a known duration there is nothing to save. Position zero is accepted only for a
  // finished item, which is stored at its full length.
  if (duracao <= core::Duration::zero() || (posicao <= core::Duration::zero() && !finished)) return std::nullopt;
  std::int64_t segundos = segundosInteiros(finished ? duracao : posicao);
  std::int64_t total = segundosInteiros(duracao);
  // 754 s of 3600 s gives 20 percent. A duration under one second truncates to a total of 0, which
  // must not be divided by. The result is kept for the end event as well.
  if (total > 0) watchedPercent_ = int(std::clamp<std::int64_t>(segundos * 100 / total, 0, 100));
  const auto& item = currentItem();
  library::ProgressUpdate u;
  u.contentId = item.id;
  u.contentThumbnail = item.imageUrl;
  u.contentTitle = item.title;
  u.contentType = request_.kind;
  u.durationSeconds = total;
  u.positionSeconds = segundos;
  u.seriesId = request_.seriesId;
  u.seriesTitle = request_.seriesTitle;
  if (item.seasonNumber) u.seasonNumber = *item.seasonNumber;
  if (item.episodeNumber) u.episodeNumber = *item.episodeNumber;
  return u;
}

void PlayerScreen::saveProgress(bool finished) {
  if (released_ || !deps_.progress) return;
  if (auto u = progressSnapshot(finished)) soltar(deps_.progress->updateProgress(std::move(*u)), "PlayerScreen.saveProgress");
}

void PlayerScreen::onStatus() {
  if (released_) return;
  auto status = controller_->status.value();
  if (status == PlayerStatus::paused) saveProgress();
  // inStall_ stays set until playing is reached, so repeated buffering reports in between count as
  // one stall.
  if (status == PlayerStatus::buffering && !inStall_) {
    inStall_ = true;
    stallStart_ = clock_.now();
    ++stallCount_;
    // The first load and buffering while the controller settles are still counted in the
    // statistics, but are not reported to the buffer logic as stalls.
    if (hasPlayed_ && !controller_->isSettling() && deps_.buffer) deps_.buffer->reportStall();
  }
  if (status == PlayerStatus::playing) {
    hasPlayed_ = true;
    // Reaching playing gives back the one automatic retry that onFatalError allows.
    automaticRetries_ = 0;
    if (inStall_) {
      inStall_ = false;
      // Each stall is truncated on its own: two of 1.6 s add 2 seconds in all.
      if (stallStart_) stalledSeconds_ += segundosInteiros(clock_.now() - *stallStart_);
    }
    stallStart_.reset();
  }
  if (status == PlayerStatus::ended) onEnded();
  if (status == PlayerStatus::paused || status == PlayerStatus::error) showControls(true);
  rebuild();
}

void PlayerScreen::onEnded() {
  // Saves the full duration as the position, whatever the last reported position was.
  if (controller_->duration.value() > core::Duration::zero()) saveProgress(true);
  if (!hasNextEpisode()) {
    showControls(true);
    endState_ = true;
  }
  // With a next one the controller opens it by itself.
}

void PlayerScreen::onPosition() {
  if (released_) return;
  auto posicao = controller_->position.value();
  auto duracao = controller_->duration.value();
  // Subtracts the smaller from the larger, so jumps in both directions count: 600 s to 540 s is a
  // distance of 60 s and saves the new position.
  auto distancia = posicao > lastPositionSeen_ ? posicao - lastPositionSeen_ : lastPositionSeen_ - posicao;
  if (distancia > kSaltoDePosicao) saveProgress();
  lastPositionSeen_ = posicao;
  // Without a setting, automatic next counts as on.
  bool autoProximo = deps_.autoPlayNext ? deps_.autoPlayNext() : true;
  // With automatic next off, an episode of 3600 s is paused at 3598 s, before its end would make
  // the controller open the next one. endState_ keeps later position reports from pausing again.
  if (duracao > core::Duration::zero() && hasNextEpisode() && !autoProximo && posicao >= duracao - kPausaAntesDoFim &&
      !endState_) {
    endState_ = true;
    soltar(controller_->pause(), "PlayerScreen.pause");
    rebuild();
  }
  // Seeking back before 3420 s of 3600 s leaves the end state and lets a dismissed card return.
  // Both flags are tested so that ordinary reports cause no rebuild.
  if (duracao > core::Duration::zero() && posicao < duracao - kVoltaDoCartao && (endState_ || nextCardDismissed_)) {
    endState_ = false;
    nextCardDismissed_ = false;
    rebuild();
  }
}

void PlayerScreen::onIndex() {
  if (released_) return;
  // Both flags belong to the previous item and would otherwise hide the card of the new one or
  // block its pause near the end.
  endState_ = false;
  nextCardDismissed_ = false;
  setWindowTitle();
  // The controller can move to the next item by itself, without passing openIndex, so the address
  // check is repeated here.
  if (auto i = controller_->index.value(); i && refused(std::size_t(*i)))
    controller_->fatalError.setValue(std::string(kBlockedUrlMessage));
  rebuild();
}

void PlayerScreen::onAudioOutputs() {
  if (released_ || !deps_.audioOutput) return;
  const auto& lista = controller_->audioOutputs.value();
  const std::string& id = *deps_.audioOutput;
  bool existe = std::any_of(lista.outputs.begin(), lista.outputs.end(), [&](const AudioOutput& o) { return o.id == id; });
  // An output that is not listed cannot be chosen, and one already selected needs no new request
  // each time the list changes.
  if (!existe || lista.selected == id) return;
  if (deps_.setAudioOutput) {
    deps_.setAudioOutput(id);
  } else if (auto p = PlayerPlatform::instance()) {
    soltar(p->setAudioDevice(id), "PlayerScreen.setAudioDevice");
  }
}

void PlayerScreen::onFatalError() {
  if (released_) return;
  const auto& texto = controller_->fatalError.value();
  // Clearing the value, as retry does, is no failure to handle.
  if (!texto) return;
  // Stream addresses carry user names and passwords.
  core::Logger::warning("Falha na reprodução: " + core::sanitizeForLog(*texto), kContexto);
  // Only a network-like text is retried, and once: if it fails again before playing is reached,
  // the error stays for the user. This retry does not seek back to the remembered position.
  if (falhaDeRede(*texto) && automaticRetries_ < 1) {
    ++automaticRetries_;
    soltar(retry(false), "PlayerScreen.retry");
  }
  rebuild();
}

core::Task<void> PlayerScreen::retry(bool restore) {
  if (released_) co_return;
  auto viva = vida_.token();
  try {
    // Read before the wait and the reload, so it is the place where playback failed.
    auto lembrada = controller_->position.value();
    controller_->fatalError.setValue(std::nullopt);
    controller_->error.setValue(std::nullopt);
    rebuild();
    co_await core::delay(kEsperaDoRetry, clock_);
    if (!viva) co_return;
    // Read before the playlist is emptied, while the index still stands for the failed item.
    auto indice = std::int64_t(currentIndex());
    // open() skips the index it stands at: an empty playlist clears it first.
    controller_->setPlaylist({});
    controller_->setPlaylist(entries_);
    if (refused(std::size_t(indice))) {
      controller_->fatalError.setValue(std::string(kBlockedUrlMessage));
      co_return;
    }
    co_await controller_->open(indice);
    if (!viva) co_return;
    co_await controller_->play();
    if (!viva) co_return;
    // A failure at 754 s resumes there; one at 2 s simply starts over.
    if (restore && lembrada > kMinimoParaRestaurar) controller_->seekTo(lembrada);
  } catch (...) {
    // A retry that fails leaves the error layer as it is.
  }
}

void PlayerScreen::openIndex(std::int64_t index) {
  if (refused(std::size_t(index))) {
    controller_->fatalError.setValue(std::string(kBlockedUrlMessage));
    return;
  }
  soltar(controller_->open(index), "PlayerScreen.open");
}

void PlayerScreen::nextEpisode() {
  if (released_ || !hasNextEpisode()) return;
  // Moving on marks the current episode as finished, even from the middle. The save comes before
  // openIndex because the snapshot describes the current item.
  if (controller_->duration.value() > core::Duration::zero()) saveProgress(true);
  openIndex(std::int64_t(currentIndex()) + 1);
  showControls();
}

void PlayerScreen::previousEpisode() {
  if (released_ || !hasPreviousEpisode()) return;
  // At 5 s this opens the episode before; at 60 s it returns to the start of the current one.
  if (controller_->position.value() <= kInicioDoAnterior) {
    openIndex(std::int64_t(currentIndex()) - 1);
    showControls();
  } else {
    controller_->seekTo(core::Duration::zero());
  }
}

void PlayerScreen::replay() {
  if (released_) return;
  endState_ = false;
  controller_->seekTo(core::Duration::zero());
  soltar(controller_->play(), "PlayerScreen.play");
  rebuild();
}

void PlayerScreen::dismissNextCard() {
  nextCardDismissed_ = true;
  rebuild();
}

void PlayerScreen::toggleFullScreen() {
  if (released_ || !deps_.window) return;
  // From the mini player the command only leaves it; full screen needs a second call.
  if (deps_.window->miniPlayer()) {
    soltar(deps_.window->sairDoMiniPlayer(), "PlayerScreen.miniPlayer");
    return;
  }
  // Remembered so that release undoes a full screen entered from here.
  if (!deps_.window->telaCheia()) fullScreenEnteredHere_ = true;
  soltar(deps_.window->alternarTelaCheia(), "PlayerScreen.fullScreen");
  rebuild();
}

namespace {
core::Task<void> sairDaTelaCheiaEAbrirMini(JanelaDoPlayer* janela) {
  // Leaving full screen is awaited before the mini player opens, so the two changes do not
  // overlap. The coroutine takes the window and not the screen, so it does not depend on the
  // screen's lifetime.
  if (janela->telaCheia()) co_await janela->definirTelaCheia(false);
  co_await janela->abrirMiniPlayer();
}
}  // namespace

void PlayerScreen::toggleMiniPlayer() {
  if (released_ || !deps_.window) return;
  if (deps_.window->miniPlayer()) {
    soltar(deps_.window->sairDoMiniPlayer(), "PlayerScreen.miniPlayer");
  } else {
    soltar(sairDaTelaCheiaEAbrirMini(deps_.window), "PlayerScreen.miniPlayer");
  }
  rebuild();
}

void PlayerScreen::escape() {
  if (released_) return;
  // Undoes one layer per press: the mini player first, then full screen, and only then the page.
  if (deps_.window && deps_.window->miniPlayer()) {
    soltar(deps_.window->sairDoMiniPlayer(), "PlayerScreen.miniPlayer");
  } else if (deps_.window && deps_.window->telaCheia()) {
    soltar(deps_.window->definirTelaCheia(false), "PlayerScreen.fullScreen");
    fullScreenEnteredHere_ = false;
    rebuild();
  } else {
    close();
  }
}

void PlayerScreen::close() {
  if (closing_ || released_) return;
  // Set before closePage, so a second request while the page is closing does not call it again.
  closing_ = true;
  // A full screen the window had before the player is left too: a closed player never leaves
  // the window in full screen (the one entered here is left at release).
  if (deps_.window && deps_.window->telaCheia() && !fullScreenEnteredHere_)
    soltar(deps_.window->definirTelaCheia(false), "PlayerScreen.fullScreen");
  if (deps_.closePage) deps_.closePage();
}

void PlayerScreen::release() {
  if (released_) return;
  // 1. Lifecycle and timers.
  observingLifecycle_ = false;
  hideTimer_.cancel();
  messageTimer_.cancel();
  saveTimer_.cancel();
  // 2. The final snapshot, saved in a later task with the flush and the list refresh.
  auto snapshot = progressSnapshot(false);
  // Set once the snapshot is taken and before the steps below, so that notifications they cause
  // find the handlers inactive.
  released_ = true;
  vida_.revoke();
  if (auto progresso = deps_.progress) {
    // The task holds the progress interface: the screen and its view may be gone by then.
    core::postToMainLoop([progresso, snapshot]() mutable {
      // The final position goes in first, then the flush, and last the refresh of the list that
      // depends on them.
      if (snapshot) soltar(progresso->updateProgress(std::move(*snapshot)), "PlayerScreen.saveProgress");
      soltar(progresso->flushAllPending(), "PlayerScreen.flushAllPending");
      soltar(progresso->refreshContinueWatching(), "PlayerScreen.refreshContinueWatching");
    });
  }
  // 3. Keep-awake and the buffer session.
  if (deps_.releaseScreenOn) deps_.releaseScreenOn();
  if (deps_.buffer) deps_.buffer->endSession();
  // 4. The end event.
  FimDaReproducao fim;
  fim.kind = request_.kind;
  fim.watchedPercent = watchedPercent_;
  // Time since the page opened, pauses and stalls included, not the position in the media.
  fim.watchedSeconds = segundosInteiros(clock_.now() - openedAt_);
  fim.stalledSeconds = stalledSeconds_;
  fim.stallCount = stallCount_;
  if (deps_.recordEnd) {
    deps_.recordEnd(fim);
  } else {
    core::AnalyticsService::instance().recordPlaybackEnd(fim.kind == ContentType::episode ? "episodio" : "filme",
                                                         fim.watchedSeconds, fim.watchedPercent, fim.stallCount,
                                                         fim.stalledSeconds);
  }
  // 5. The controller's listeners.
  for (auto& [n, id] : listeners_) n->removeListener(id);
  // The listeners are gone before the playlist is emptied, so that change no longer calls back
  // into the screen.
  listeners_.clear();
  // 6. The window back as it was.
  if (auto* janela = deps_.window) {
    soltar(janela->definirTitulo(shell::kTituloDaJanela), "PlayerScreen.title");
    if (fullScreenEnteredHere_) soltar(janela->definirTelaCheia(false), "PlayerScreen.fullScreen");
    if (janela->miniPlayer()) soltar(janela->sairDoMiniPlayer(), "PlayerScreen.miniPlayer");
  }
  // 7. Empty and dispose the controller; its failures do not matter any more.
  try {
    controller_->setPlaylist({});
    // semFalhas absorbs a failure inside the dispose task; the surrounding try covers a throw
    // while it is being started.
    soltar(semFalhas(controller_->dispose()), "PlayerScreen.dispose");
  } catch (...) {
  }
}

}  // namespace narvo::playback
