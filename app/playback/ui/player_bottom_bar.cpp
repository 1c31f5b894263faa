#include "app/playback/ui/player_bottom_bar.hpp"

#include <glibmm/main.h>

#include <algorithm>
#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/playback/player_texts.hpp"
#include "app/playback/ui/player_icon_button.hpp"
#include "app/playback/ui/player_overlays.hpp"
#include "app/playback/ui/player_volume_control.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::playback {

PlayerBottomBar::PlayerBottomBar(std::shared_ptr<PlayerController> controller, core::ValueNotifier<double>& volume,
                                 PlayerBottomBarActions actions, const l10n::AppLocalizations& t)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      controller_(std::move(controller)),
      a_(std::move(actions)),
      t_(t),
      seek_(controller_->position, controller_->duration, controller_->buffered, a_.seek),
      volume_(volume, PlayerVolumeControlTexts{t.muteAction(), t.unmuteAction()}, a_.volume, a_.mute) {
  set_name("player_barra_inferior");
  set_valign(Gtk::ALIGN_END);
  int m = core::scaledPx(16);
  seek_.set_margin_start(m);
  seek_.set_margin_end(m);
  pack_start(seek_, Gtk::PACK_SHRINK);
  linha_.set_margin_top(core::scaledPx(4));
  linha_.set_margin_start(core::scaledPx(8));
  linha_.set_margin_end(core::scaledPx(8));
  linha_.set_margin_bottom(core::scaledPx(10));
  linha_.set_spacing(core::scaledPx(2));
  pack_start(linha_, Gtk::PACK_SHRINK);
  montarItens();
  auto ouvir = [this](core::ChangeNotifier& n, std::function<void()> f) { ouvintes_.emplace_back(&n, n.addListener(f)); };
  ouvir(controller_->position, [this] { atualizarTempo(); });
  ouvir(controller_->duration, [this] { atualizarTempo(); });
  ouvir(controller_->tracks, [this] { aplicarItens(); });
  ouvir(controller_->audioOutputs, [this] { aplicarItens(); });
  show_all();
  atualizarTempo();
  aplicarItens();
}

PlayerBottomBar::~PlayerBottomBar() {
  for (auto& [n, id] : ouvintes_) n->removeListener(id);
}

void PlayerBottomBar::montarItens() {
  using enum BottomBarItem;
  auto botao = [this](BottomBarItem item, std::string nome, std::string icone, std::string dica, int tamanho,
                      std::function<void()> acao) {
    auto b = std::make_unique<PlayerIconButton>(PlayerIconButtonOptions{std::move(icone), std::move(dica), std::move(acao), tamanho});
    b->set_name(nome);
    b->set_no_show_all(true);
    botoes_[item] = std::move(b);
  };
  botao(playPause, "player_tocar_pausar", "play_arrow", t_.playAction() + "   " + t_.keySpaceLabel(), 30, a_.playPause);
  botao(previous, "player_anterior", "skip_previous", t_.previousEpisode() + "   P", 26, a_.previous);
  botao(next, "player_seguinte", "skip_next", t_.nextEpisode() + "   N", 26, a_.next);
  botao(skipBack, "player_voltar_10", "replay_10", t_.backTenSeconds() + "   \u2190", 22, a_.skipBack);
  botao(skipForward, "player_avancar_10", "forward_10", t_.forwardTenSeconds() + "   \u2192", 22, a_.skipForward);
  botao(audioOutput, "player_saida_de_audio", "headphones", t_.audioOutputLabel(), 22, a_.audioOutput);
  botao(tracks, "player_faixas", "closed_caption_off", t_.subtitleLabel() + " / " + t_.audioTrackLabel() + "   C", 22,
        a_.tracks);
  botao(speed, "player_velocidade", "speed", t_.playbackSpeedLabel(), 22, a_.speed);
  botao(aspect, "player_proporcao", "aspect_ratio", t_.aspectRatioLabel(), 22, a_.aspect);
  botao(info, "player_informacoes", "info_outline", t_.playbackInfoTitle() + "   I", 22, a_.info);
  botao(miniPlayer, "player_mini", "picture_in_picture_alt", t_.miniPlayerAction(), 22, a_.miniPlayer);
  botao(fullScreen, "player_tela_cheia", "fullscreen", t_.fullScreenMenuItem() + "   F", 26, a_.fullScreen);
  tempo_.set_name("player_tempo");
  ui_kit::estiloDoTexto(tempo_, ui_kit::branco(1), 13, 500);
  ui_kit::estiloProprio(tempo_, "font-feature-settings: \"tnum\";");
  tempo_.set_margin_start(core::scaledPx(10));
  espaco_.set_hexpand(true);
  // Row order; hidden items keep their place.
  for (auto i : {playPause, previous, next, skipBack, skipForward}) linha_.pack_start(*botoes_[i], Gtk::PACK_SHRINK);
  linha_.pack_start(volume_, Gtk::PACK_SHRINK);
  linha_.pack_start(tempo_, Gtk::PACK_SHRINK);
  linha_.pack_start(espaco_, true, true);
  for (auto i : {audioOutput, tracks, speed, aspect, info, miniPlayer, fullScreen})
    linha_.pack_start(*botoes_[i], Gtk::PACK_SHRINK);
}

PlayerIconButton* PlayerBottomBar::button(BottomBarItem item) {
  auto it = botoes_.find(item);
  return it == botoes_.end() ? nullptr : it->second.get();
}

void PlayerBottomBar::setState(bool playing, bool muted, bool telaCheia, double speed, bool hasPrevious, bool hasNext) {
  playing_ = playing;
  fullScreen_ = telaCheia;
  speed_ = speed;
  hasPrevious_ = hasPrevious && a_.previous;
  hasNext_ = hasNext && a_.next;
  volume_.setMuted(muted);
  using enum BottomBarItem;
  botoes_[playPause]->setIcon(playing ? "pause" : "play_arrow",
                              (playing ? t_.pauseAction() : t_.playAction()) + "   " + t_.keySpaceLabel());
  botoes_[BottomBarItem::fullScreen]->setIcon(telaCheia ? "fullscreen_exit" : "fullscreen",
                                              (telaCheia ? t_.exitFullScreen() : t_.fullScreenMenuItem()) + "   F");
  aplicarItens();
}

void PlayerBottomBar::aplicarItens() {
  BottomBarState s;
  s.compact = compacto_;
  s.hasPrevious = hasPrevious_;
  s.hasNext = hasNext_;
  s.trackChoice = hasTrackChoice(controller_->tracks.value());
  s.outputChoice = controller_->audioOutputs.value().hasChoice();
  itens_ = bottomBarItems(s);
  for (auto& [item, b] : botoes_) b->set_visible(std::find(itens_.begin(), itens_.end(), item) != itens_.end());
  volume_.setCompact(compacto_);
  auto* v = botoes_[BottomBarItem::speed].get();
  bool normal = std::fabs(speed_ - 1.0) < 1e-9;
  v->setHighlighted(!normal);
  v->setLabel(!compacto_ && !normal ? formatPlaybackSpeed(speed_) : "");
}

void PlayerBottomBar::atualizarTempo() {
  auto texto = formatPlaybackTime(controller_->position.value()) + "  /  " + formatPlaybackTime(controller_->duration.value());
  // Only the text changes: the row is not rebuilt.
  if (texto != tempoMostrado_) {
    tempoMostrado_ = texto;
    tempo_.set_text(texto);
  }
}

void PlayerBottomBar::on_size_allocate(Gtk::Allocation& a) {
  // Compact by the width the row gets, not the window's.
  bool c = compactAt(a.get_width() / core::currentUiScale());
  Gtk::Box::on_size_allocate(a);
  if (c != compacto_) {
    compacto_ = c;
    Glib::signal_idle().connect_once(sigc::track_obj([this] { aplicarItens(); }, *this), ui_kit::kAfterEventPriority);
  }
}

bool PlayerBottomBar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // Rises from the bottom edge and is clear at the top of the bar (the hover label's room).
  pintarGradienteDaBarra(cr, get_allocated_width(), get_allocated_height(), true, 0.8, 0.5);
  return Gtk::Box::on_draw(cr);
}

}  // namespace narvo::playback
