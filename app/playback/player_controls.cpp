// The full-window player's controls: the operations the keys, the pointer, the bars and the
// menus run, and the short on-screen message.
#include <algorithm>
#include <cmath>

#include "app/l10n/app_locale.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/playback/player_keys.hpp"
#include "app/playback/player_overlay_rules.hpp"
#include "app/playback/player_screen.hpp"
#include "app/playback/player_texts.hpp"
#include "app/shell/preferencias_desktop.hpp"

namespace narvo::playback {

namespace {

using M = l10n::GeneratedMessages;

// Passes the task to core::detach without awaiting it, so the synchronous controls below return at
// once and act before the backend has answered. The context text names the operation being run.
void soltarControle(core::Task<void> tarefa, const char* contexto) { core::detach(std::move(tarefa), contexto); }

// Pads to at least two characters: 7 becomes "07", 12 stays "12" and 123 is not cut.
std::string doisDigitos(int n) {
  std::string s = std::to_string(n);
  return s.size() < 2 ? "0" + s : s;
}

// The episode label with its built-in form ("T1 · E2").
std::string rotuloDoEpisodio(const l10n::AppLocalizations* textos, int temporada, int episodio) {
  const std::string s = std::to_string(temporada), e = std::to_string(episodio);
  return l10n::localizedOr(
      textos, [&](const l10n::AppLocalizations& m) { return m.seasonEpisodeShort(s, e); }, "T" + s + " \u00B7 E" + e);
}

std::string rotuloDaFaixa(const PlayerTrack& t, const l10n::AppLocalizations* textos) {
  // A track known only by its language code is named by its language, in the interface's
  // (the built-in texts' language while no set is given).
  if (t.language)
    if (auto locale = textos ? l10n::AppLocale::parse(textos->localeName()) : l10n::AppLocale("pt", "BR"))
      if (auto nome = l10n::languageDisplayName(*t.language, *locale)) return *nome;
  // Reached when the track has no language, or no display name was found for it. Empty text counts
  // as missing here and for the id, so a menu row is not left blank; "?" is the last resort.
  if (t.label && !t.label->empty()) return *t.label;
  if (t.id && !t.id->empty()) return *t.id;
  return "?";
}

// The index after the selected one (none selected: the first); the list's size after the last.
std::size_t seguinte(const std::vector<PlayerTrack>& faixas, const std::optional<std::string>& selecionada) {
  // Both callers share this index but treat the value after the last differently: the audio cycle
  // wraps it to 0, the subtitle cycle reads it as "off". It must therefore not be used as an index
  // unchecked.
  if (!selecionada) return 0;
  for (std::size_t i = 0; i < faixas.size(); ++i)
    if (faixas[i].id == selecionada) return i + 1;
  // The selected id is not in the list, for example because the tracks changed since it was
  // chosen: start again from the first.
  return 0;
}

ui_kit::ItemDeMenuDesktop entrada(std::string rotulo, std::string icone, std::string dica, std::function<void()> acao,
                                  bool marcado = false) {
  // Fields are set by name because the menu builders pass several plain texts in a row: label,
  // icon, shortcut hint. The hint is only display text here; the key itself is resolved in
  // handleKey.
  ui_kit::ItemDeMenuDesktop i;
  i.rotulo = std::move(rotulo);
  i.icone = std::move(icone);
  i.dicaDeAtalho = std::move(dica);
  i.acao = std::move(acao);
  i.marcado = marcado;
  return i;
}

}  // namespace

// Clamps first to 0.25..3.0, then rounds to two decimals so that repeated steps do not pile up
// floating-point error. For example 1.1 + 0.1 gives 1.2000000000000002, which comes back as 1.2;
// 2.95 + 0.1 stops at 3.0.
double steppedSpeed(double rate, double delta) {
  double v = std::clamp(rate + delta, 0.25, 3.0);
  return std::round(v * 100.0) / 100.0;
}

// Fixed, zero-padded form that needs no texts: season 1, episode 2 gives "T01 E02". If either
// number is missing, the title stands in.
std::string formatSeasonEpisode(const PlaybackQueueItem& item) {
  if (item.seasonNumber && item.episodeNumber)
    return "T" + doisDigitos(*item.seasonNumber) + " E" + doisDigitos(*item.episodeNumber);
  return item.title;
}

// Localised counterpart, with the numbers unpadded: season 1, episode 2 falls back to "T1 · E2"
// when there is no translation. It uses the title under the same condition as the overload above.
std::string formatSeasonEpisode(const PlaybackQueueItem& item, const l10n::AppLocalizations* textos) {
  if (item.seasonNumber && item.episodeNumber) return rotuloDoEpisodio(textos, *item.seasonNumber, *item.episodeNumber);
  return item.title;
}

// None for anything but an episode. With both numbers known the label precedes the title, as in
// "T1 · E2  ·  Title"; with one of them missing the title stands alone.
std::optional<std::string> PlayerScreen::episodeSubtitle() const {
  if (request_.kind != ContentType::episode) return std::nullopt;
  const auto& item = currentItem();
  if (item.seasonNumber && item.episodeNumber)
    return rotuloDoEpisodio(textos_.get(), *item.seasonNumber, *item.episodeNumber) + "  ·  " + item.title;
  return item.title;
}

// Both skips are in seconds: handleKey wraps them in std::chrono::seconds. The defaults of 10 and
// 60 apply only when the screen was given no preferences.
int PlayerScreen::shortSkip() const { return deps_.preferences ? deps_.preferences->puloCurto() : 10; }
int PlayerScreen::longSkip() const { return deps_.preferences ? deps_.preferences->puloLongo() : 60; }

void PlayerScreen::showMessage(std::string text, std::string icon) {
  if (released_) return;
  message.setValue(PlayerMessage{std::move(text), std::move(icon)});
  // The callback runs later, when the screen may have been released, so it tests released_ again
  // before touching the notifier.
  messageTimer_.start(kDuracaoDaMensagem, [this] {
    if (!released_) message.setValue(std::nullopt);
  });
}

void PlayerScreen::togglePlayPause() {
  if (released_) return;
  auto s = controller_->status.value();
  // Buffering counts as playing: the user already asked for playback, so the toggle must pause. In
  // the other states, paused or ended for instance, it asks for play. The message reports the
  // request, not the backend's result.
  if (s == PlayerStatus::playing || s == PlayerStatus::buffering) {
    soltarControle(controller_->pause(), "PlayerScreen.pause");
    showMessage(l10n::localizedOr(textos_.get(), &M::pauseAction, "Pausar"), "pause");
  } else {
    soltarControle(controller_->play(), "PlayerScreen.play");
    showMessage(l10n::localizedOr(textos_.get(), &M::playAction, "Reproduzir"), "play_arrow");
  }
  showControls();
}

void PlayerScreen::seekTo(core::Duration target) {
  if (released_) return;
  controller_->seekTo(target);
}

void PlayerScreen::seekBy(core::Duration delta) {
  if (released_) return;
  auto d = controller_->duration.value();
  auto alvo = controller_->position.value() + delta;
  // The controller clamps too, but the target is clamped here as well because the message shows
  // it. A duration of zero means unknown, and then only the lower bound applies.
  if (alvo < core::Duration::zero()) alvo = core::Duration::zero();
  if (d > core::Duration::zero() && d < alvo) alvo = d;
  controller_->seekTo(alvo);
  // The message gives the requested step, not the distance really moved, followed by the clamped
  // target. At 4 s, a step of -10 s reads "−10s" and then the time for zero. The sign is written
  // separately, hence the absolute value; fractions of a second are dropped.
  auto segundos = std::chrono::duration_cast<std::chrono::seconds>(delta).count();
  std::string texto = (delta < core::Duration::zero() ? "\u2212" : "+") + std::to_string(segundos < 0 ? -segundos : segundos) +
                      "s   " + formatPlaybackTime(alvo);
  showMessage(std::move(texto), delta < core::Duration::zero() ? "fast_rewind" : "fast_forward");
  showControls();
}

// Saves level and mute as two separate values, so a muted player keeps the level to return to.
// Reads volume_ and muted_, so callers must update both first.
void PlayerScreen::storeVolume() {
  if (!deps_.preferences) return;
  soltarControle(deps_.preferences->definirVolume(volume_), "PreferenciasDesktop.definirVolume");
  soltarControle(deps_.preferences->definirMudo(muted_), "PreferenciasDesktop.definirMudo");
}

void PlayerScreen::setVolume(double value, bool withMessage) {
  if (released_) return;
  // NaN has to be caught before std::clamp, whose comparisons would let it through; it becomes
  // silence.
  double v = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
  volume_ = v;
  // Choosing any audible level ends the mute: muted at 0.6 and set to 0.65, the player sounds at
  // 0.65. Setting 0 leaves the mute flag as it was.
  if (muted_ && v > 0) muted_ = false;
  soltarControle(controller_->setVolume(muted_ ? 0.0 : v), "PlayerScreen.setVolume");
  storeVolume();
  shownVolume.setValue(muted_ ? 0.0 : volume_);
  // The percentage is the chosen level rounded to a whole number, so 0.655 or so does not show
  // decimals.
  if (withMessage) showMessage(std::to_string(std::lround(v * 100)) + "%", v > 0 ? "volume_up" : "volume_off");
  rebuild();
}

void PlayerScreen::toggleMute() {
  if (released_) return;
  // volume_ is left alone, which is what lets the second toggle restore the former level. The
  // backend and shownVolume get 0 while muted, and only the mute flag is stored.
  muted_ = !muted_;
  soltarControle(controller_->setVolume(muted_ ? 0.0 : volume_), "PlayerScreen.setVolume");
  if (deps_.preferences) soltarControle(deps_.preferences->definirMudo(muted_), "PreferenciasDesktop.definirMudo");
  shownVolume.setValue(muted_ ? 0.0 : volume_);
  if (muted_) {
    showMessage(l10n::localizedOr(textos_.get(), &M::soundMuted, "Sem som"), "volume_off");
  } else {
    showMessage(l10n::localizedOr(textos_.get(), &M::soundOn, "Som ligado"), "volume_up");
  }
  rebuild();
}

void PlayerScreen::setSpeed(double rate) {
  if (released_) return;
  // The rate is passed on as given; the key steps have already been limited by steppedSpeed and
  // the menu offers fixed values.
  soltarControle(controller_->setPlaybackSpeed(rate), "PlayerScreen.setSpeed");
  if (deps_.preferences)
    soltarControle(deps_.preferences->definirVelocidade(rate), "PreferenciasDesktop.definirVelocidade");
  showMessage(formatPlaybackSpeed(rate), "speed");
  rebuild();
}

void PlayerScreen::cycleAudioTrack() {
  if (released_) return;
  // Works on a copy of the track lists, so the references into it below stay valid even if the
  // notifier's value is replaced during the calls.
  const auto t = controller_->tracks.value();
  if (t.audio.size() <= 1) return;
  // Audio has no "off" step, so the modulo leads from the last track back to the first: with three
  // tracks and the last selected, 3 % 3 is 0. The size test above also keeps the divisor from
  // being zero.
  std::size_t i = seguinte(t.audio, t.selectedAudioId) % t.audio.size();
  const auto& faixa = t.audio[i];
  soltarControle(controller_->setTrack("audio", faixa.id), "PlayerScreen.setTrack");
  showMessage(faixa.label && !faixa.label->empty() ? rotuloDaFaixa(faixa, textos_.get())
                                                   : l10n::localizedOr(textos_.get(), &M::audioTrackLabel, "Áudio"),
              "audiotrack");
}

void PlayerScreen::cycleSubtitle() {
  if (released_) return;
  const auto t = controller_->tracks.value();
  if (t.subtitles.empty()) {
    showMessage(l10n::localizedOr(textos_.get(), &M::noSubtitlesAvailable, "Sem legendas disponíveis"),
                "subtitles_off");
    return;
  }
  std::size_t i = seguinte(t.subtitles, t.selectedSubtitleId);
  // Past the last subtitle comes "off". With tracks A and B, repeated calls go from none to A, to
  // B, to off, and then to A again. An absent id is how setTrack is told to switch the kind off.
  if (i >= t.subtitles.size()) {
    soltarControle(controller_->setTrack("sub", std::nullopt), "PlayerScreen.setTrack");
    showMessage(l10n::localizedOr(textos_.get(), &M::subtitlesOff, "Legendas desativadas"), "subtitles_off");
    return;
  }
  const auto& faixa = t.subtitles[i];
  soltarControle(controller_->setTrack("sub", faixa.id), "PlayerScreen.setTrack");
  showMessage(faixa.label && !faixa.label->empty() ? *faixa.label
                                                   : l10n::localizedOr(textos_.get(), &M::subtitleLabel, "Legenda"),
              "subtitles");
}

void PlayerScreen::seekToPercent(int digit) {
  if (released_) return;
  auto d = controller_->duration.value();
  // A share of an unknown duration has no meaning, so neither a seek nor a message follows.
  if (d <= core::Duration::zero()) return;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  // Each digit is a tenth of the duration. For two hours, 7,200,000 ms, digit 3 seeks to 2,160,000
  // ms, which is 36 minutes, and shows "30%". The product is formed in double and rounded to a
  // whole millisecond.
  controller_->seekTo(std::chrono::milliseconds(std::llround(double(ms) * digit / 10.0)));
  showMessage(std::to_string(digit * 10) + "%", "percent");
}

void PlayerScreen::seekToStart() { seekTo(core::Duration::zero()); }

void PlayerScreen::seekToEnd() {
  auto d = controller_->duration.value();
  // Stops three seconds short so that the ending still plays instead of finishing at once. For a
  // duration under three seconds the difference is negative and the controller's clamp turns it
  // into the start. The released_ check is in seekTo.
  if (d >= std::chrono::microseconds(1)) seekTo(d - std::chrono::seconds(3));
}

void PlayerScreen::toggleInfoPanel() {
  if (released_) return;
  infoPanel.setValue(!infoPanel.value());
  rebuild();
}

void PlayerScreen::setAspect(AspectRatioType fit) {
  if (released_) return;
  // The fit is written straight to the controller's notifier; no backend command is sent from
  // here. The aspect menu reads the same notifier for its tick.
  controller_->fit.setValue(fit);
  rebuild();
}

void PlayerScreen::setAudioOutput(std::optional<std::string> id) {
  if (released_) return;
  if (deps_.preferences)
    soltarControle(deps_.preferences->definirSaidaDeAudio(id), "PreferenciasDesktop.definirSaidaDeAudio");
  // The choice is also the one reapplied when the output list changes.
  deps_.audioOutput = id;
  // Exactly one route is used: the supplied function when there is one, otherwise the process's
  // backend, if installed. An absent id stands for the system's default output.
  if (deps_.setAudioOutput) {
    deps_.setAudioOutput(id);
  } else if (auto p = PlayerPlatform::instance()) {
    soltarControle(p->setAudioDevice(id), "PlayerPlatform.setAudioDevice");
  }
}

void PlayerScreen::onPointerMotion() {
  if (released_) return;
  // Pointer motion comes as a stream of events; the controls are refreshed only when the last
  // interaction is longer ago than the interval, not for every event.
  if (clock_.now() - lastInteraction_ > kIntervaloDoMovimento) showControls();
}

void PlayerScreen::onVideoClick() {
  if (released_) return;
  auto agora = clock_.now();
  // The first click acts at once instead of waiting to see whether a second follows. A double
  // click therefore toggles playback twice, ending in the state it began with, and then switches
  // full screen. Clearing lastClick_ makes a third quick click start a new sequence rather than
  // pair with the second.
  if (lastClick_ && agora - *lastClick_ < kJanelaDoDuploClique) {
    // The second click of a double click: the first one's toggle is undone.
    lastClick_.reset();
    togglePlayPause();
    toggleFullScreen();
    return;
  }
  lastClick_ = agora;
  togglePlayPause();
}

void PlayerScreen::onScroll(double dy) {
  if (released_) return;
  // A scroll without vertical movement (sideways, a touchpad's start or end) changes nothing.
  if (dy == 0 || std::isnan(dy)) return;
  // A positive dy lowers the volume and a negative one raises it, by one fixed step whatever the
  // distance. The step starts from volume_, the level kept during mute, so scrolling while muted
  // resumes near the old level. setVolume does the limiting.
  setVolume(volume_ + (dy > 0 ? -kPassoDoVolume : kPassoDoVolume));
  showControls();
}

bool PlayerScreen::handleKey(std::uint32_t keysym, unsigned modifiers) {
  if (released_) return false;
  // The press is recorded before the key is resolved, because the resolver needs to know whether
  // this is a repeat of a key still held down.
  const bool repeticao = heldKeys_.press(keysym);
  auto r = resolvePlayerKey(keysym, modifiers, repeticao);
  if (!r.handled) {
    // Not ours: it is not held here either, so the next press counts as new.
    heldKeys_.release(keysym);
    return false;
  }
  // Handled but without a command: the key is consumed, and it stays recorded as held.
  if (!r.command) return true;
  using enum PlayerKeyAction;
  // Turns the key's long or short flag into a duration. The preference is read at each press, so a
  // changed skip length applies to the next one.
  const auto passo = [&](bool longo) { return std::chrono::seconds(longo ? longSkip() : shortSkip()); };
  switch (r.command->action) {
    case seekBack: seekBy(-passo(r.command->longStep)); break;
    case seekForward: seekBy(passo(r.command->longStep)); break;
    case volumeUp: setVolume(volume_ + kPassoDoVolume); break;
    case volumeDown: setVolume(volume_ - kPassoDoVolume); break;
    case playPause: togglePlayPause(); break;
    case fullScreen: toggleFullScreen(); break;
    case mute: toggleMute(); break;
    // The explicit this-> is required here and for the other methods that share a name with an
    // action: using enum brings the enumerators into this scope, where they hide the members.
    case escape: this->escape(); break;
    case nextEpisode: this->nextEpisode(); break;
    case previousEpisode: this->previousEpisode(); break;
    case cycleSubtitle: this->cycleSubtitle(); break;
    case cycleAudio: cycleAudioTrack(); break;
    case toggleInfo: toggleInfoPanel(); break;
    // Steps from the controller's current rate, so a speed chosen in the menu is the starting
    // point for the next key press.
    case slower: setSpeed(steppedSpeed(controller_->rate.value(), -kPassoDaVelocidade)); break;
    case faster: setSpeed(steppedSpeed(controller_->rate.value(), kPassoDaVelocidade)); break;
    case seekStart: seekToStart(); break;
    case seekEnd: seekToEnd(); break;
    case percentSeek: seekToPercent(r.command->digit); break;
  }
  return true;
}

void PlayerScreen::openMenu(std::vector<ui_kit::ItemDeMenuDesktop> items, std::optional<ui_kit::Ponto> at, double width) {
  if (released_ || !deps_.openMenu) return;
  ui_kit::Ponto ancora;
  if (at) {
    ancora = *at;
  } else {
    // From the bottom bar: above its right end.
    auto [w, h] = deps_.windowSize ? deps_.windowSize() : std::pair<double, double>{0, 0};
    // Offsets are from the window's right and bottom edges: a window of 1280 by 720 puts the
    // anchor at (1256, 646).
    ancora = ui_kit::Ponto{w - 24, h - 74};
  }
  deps_.openMenu(PlayerMenu{std::move(items), ancora, width, ui_kit::Alinhamento{1, 1}});
}

// Built anew at each opening, so labels, icons and ticks show the state at that moment. The
// entries that lead to another menu carry the click point along, so that menu opens in the same
// place.
std::vector<ui_kit::ItemDeMenuDesktop> PlayerScreen::contextMenuItems(ui_kit::Ponto at) {
  const auto* t = textos_.get();
  auto s = controller_->status.value();
  bool tocando = s == PlayerStatus::playing || s == PlayerStatus::buffering;
  bool cheia = deps_.window && deps_.window->telaCheia();
  std::vector<ui_kit::ItemDeMenuDesktop> itens;
  itens.push_back(entrada(
      tocando ? l10n::localizedOr(t, &M::pauseAction, "Pausar") : l10n::localizedOr(t, &M::playAction, "Reproduzir"),
      tocando ? "pause" : "play_arrow",
      // The menu's key hints are fixed key names, like "Esc" below.
      "Space", [this] { togglePlayPause(); }));
  itens.push_back(
      entrada(l10n::localizedOr(t, &M::restartFromBeginning, "Reiniciar"), "replay", "", [this] { seekToStart(); }));
  itens.push_back(ui_kit::ItemDeMenuDesktop::separador());
  itens.push_back(entrada(l10n::localizedOr(t, &M::playbackSpeedLabel, "Velocidade"), "speed", "",
                          [this, at] { openSpeedMenu(at); }));
  // This entry and the audio output one appear only when there is something to choose; the rest of
  // the menu is the same in every state.
  if (hasTrackChoice(controller_->tracks.value()))
    itens.push_back(entrada(
        l10n::localizedOr(t, &M::subtitleLabel, "Legenda") + " / " + l10n::localizedOr(t, &M::audioTrackLabel, "Áudio"),
        "closed_caption", "C", [this, at] { openTracksMenu(at); }));
  if (controller_->audioOutputs.value().hasChoice())
    itens.push_back(entrada(l10n::localizedOr(t, &M::audioOutputLabel, "Saída de áudio"), "headphones", "",
                            [this, at] { openAudioOutputMenu(at); }));
  itens.push_back(entrada(l10n::localizedOr(t, &M::aspectRatioLabel, "Proporção da imagem"), "aspect_ratio", "",
                          [this, at] { openAspectMenu(at); }));
  itens.push_back(ui_kit::ItemDeMenuDesktop::separador());
  itens.push_back(entrada(cheia ? l10n::localizedOr(t, &M::exitFullScreen, "Sair da tela cheia")
                                : l10n::localizedOr(t, &M::fullScreenMenuItem, "Tela cheia"),
                          cheia ? "fullscreen_exit" : "fullscreen", "F", [this] { toggleFullScreen(); }));
  itens.push_back(entrada(l10n::localizedOr(t, &M::miniPlayerAction, "Mini player"), "picture_in_picture_alt", "",
                          [this] { toggleMiniPlayer(); }));
  // Ticked while the panel is open, since choosing it toggles the panel.
  itens.push_back(entrada(
      l10n::localizedOr(t, &M::playbackInfoTitle, "Informações da reprodução"), "info", "I",
      [this] { toggleInfoPanel(); }, infoPanel.value()));
  itens.push_back(ui_kit::ItemDeMenuDesktop::separador());
  itens.push_back(entrada(l10n::localizedOr(t, &M::backAction, "Voltar"), "arrow_back", "Esc", [this] { close(); }));
  return itens;
}

std::vector<ui_kit::ItemDeMenuDesktop> PlayerScreen::speedMenuItems() {
  std::vector<ui_kit::ItemDeMenuDesktop> itens{
      ui_kit::ItemDeMenuDesktop::secao(l10n::localizedOr(textos_.get(), &M::playbackSpeedLabel, "Velocidade"))};
  const double atual = controller_->rate.value();
  // Rates are compared with a small tolerance because they are floating-point values. A rate
  // reached otherwise that is not in this list, such as 1.1, leaves all rows unticked.
  for (double v : {0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0})
    itens.push_back(entrada(
        v == 1.0 ? l10n::localizedOr(textos_.get(), &M::playbackSpeedNormal, "Normal") : formatPlaybackSpeed(v), "", "",
        [this, v] { setSpeed(v); }, std::fabs(atual - v) < 1e-9));
  return itens;
}

std::vector<ui_kit::ItemDeMenuDesktop> PlayerScreen::aspectMenuItems() {
  const auto* t = textos_.get();
  std::vector<ui_kit::ItemDeMenuDesktop> itens{
      ui_kit::ItemDeMenuDesktop::secao(l10n::localizedOr(t, &M::aspectRatioLabel, "Proporção da imagem"))};
  const auto atual = controller_->fit.value();
  const std::pair<AspectRatioType, std::string> opcoes[] = {
      {AspectRatioType::auto_, l10n::localizedOr(t, &M::aspectOriginal, "Original")},
      {AspectRatioType::fill, l10n::localizedOr(t, &M::aspectFillWindow, "Preencher a janela")},
      {AspectRatioType::a16_9, "16:9"},
      {AspectRatioType::a4_3, "4:3"},
      {AspectRatioType::a1_1, "1:1"}};
  for (const auto& [fit, rotulo] : opcoes)
    itens.push_back(entrada(rotulo, "", "", [this, fit = fit] { setAspect(fit); }, atual == fit));
  return itens;
}

std::vector<ui_kit::ItemDeMenuDesktop> PlayerScreen::tracksMenuItems() {
  const auto* t = textos_.get();
  const auto faixas = controller_->tracks.value();
  std::vector<ui_kit::ItemDeMenuDesktop> itens;
  // The "off" row exists only along with real subtitles and is ticked when none is selected.
  if (!faixas.subtitles.empty()) {
    itens.push_back(ui_kit::ItemDeMenuDesktop::secao(l10n::localizedOr(t, &M::subtitleLabel, "Legenda")));
    itens.push_back(entrada(
        l10n::localizedOr(t, &M::subtitleTrackOff, "Desativadas"), "", "",
        [this] { soltarControle(controller_->setTrack("sub", std::nullopt), "PlayerScreen.setTrack"); },
        !faixas.selectedSubtitleId));
    // The id is copied into each action because the local track list is gone by the time the row
    // is chosen. The tick first requires an id: otherwise a track without one would equal an
    // absent selection and look selected.
    for (const auto& f : faixas.subtitles)
      itens.push_back(entrada(rotuloDaFaixa(f, t), "", "", [this, id = f.id] {
        soltarControle(controller_->setTrack("sub", id), "PlayerScreen.setTrack");
      }, f.id && f.id == faixas.selectedSubtitleId));
  }
  // A single audio track offers no choice and gets no section. The separator is added only after a
  // subtitle section, so the menu does not begin with a line. With no subtitles and one audio
  // track the result is empty.
  if (faixas.audio.size() > 1) {
    if (!itens.empty()) itens.push_back(ui_kit::ItemDeMenuDesktop::separador());
    itens.push_back(ui_kit::ItemDeMenuDesktop::secao(l10n::localizedOr(t, &M::audioTrackLabel, "Áudio")));
    for (const auto& f : faixas.audio)
      itens.push_back(entrada(rotuloDaFaixa(f, t), "", "", [this, id = f.id] {
        soltarControle(controller_->setTrack("audio", id), "PlayerScreen.setTrack");
      }, f.id && f.id == faixas.selectedAudioId));
  }
  return itens;
}

std::vector<ui_kit::ItemDeMenuDesktop> PlayerScreen::audioOutputMenuItems() {
  const auto saidas = controller_->audioOutputs.value();
  const auto& sel = saidas.selected;
  std::vector<ui_kit::ItemDeMenuDesktop> itens{
      ui_kit::ItemDeMenuDesktop::secao(l10n::localizedOr(textos_.get(), &M::audioOutputLabel, "Saída de áudio"))};
  // The default row stands for both no selection and the id "auto". realOutputs leaves "auto" out,
  // so it does not appear a second time below.
  itens.push_back(entrada(
      l10n::localizedOr(textos_.get(), &M::systemDefaultOutput, "Padrão do sistema"), "", "",
      [this] { setAudioOutput(std::nullopt); }, !sel || *sel == "auto"));
  for (const auto& o : saidas.realOutputs())
    itens.push_back(entrada(o.name, "", "", [this, id = o.id] { setAudioOutput(id); }, sel && *sel == o.id));
  return itens;
}

// Opens directly rather than through openMenu because it always has a click point and uses the
// default alignment, not the one meant for the bottom bar.
void PlayerScreen::openContextMenu(ui_kit::Ponto at) {
  if (released_ || !deps_.openMenu) return;
  deps_.openMenu(PlayerMenu{contextMenuItems(at), at, 236, ui_kit::Alinhamento{}});
}
// Without a point, as when called from the bottom bar, openMenu supplies the anchor. The last
// argument is the menu's width.
void PlayerScreen::openSpeedMenu(std::optional<ui_kit::Ponto> at) { openMenu(speedMenuItems(), at, 200); }
void PlayerScreen::openAspectMenu(std::optional<ui_kit::Ponto> at) { openMenu(aspectMenuItems(), at, 220); }
void PlayerScreen::openTracksMenu(std::optional<ui_kit::Ponto> at) { openMenu(tracksMenuItems(), at, 280); }
void PlayerScreen::openAudioOutputMenu(std::optional<ui_kit::Ponto> at) { openMenu(audioOutputMenuItems(), at, 340); }

}  // namespace narvo::playback
