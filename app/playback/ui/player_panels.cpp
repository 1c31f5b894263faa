#include "app/playback/ui/player_panels.hpp"

#include <glibmm/main.h>
#include <glibmm/markup.h>

#include <algorithm>
#include <cmath>

#include "app/core/async/value_notifier.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/playback/player_texts.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::playback {

namespace {

constexpr double kAltura = 26;        // the bar itself
constexpr double kEspacoDoRotulo = 30;  // the hover label above it

// A dark box with a thin light border, as the panels and cards are drawn.
void caixaEscura(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double alfa, double borda, double raio) {
  double s = core::currentUiScale();
  cr->save();
  ui_kit::caminhoArredondado(cr, 0.5, 0.5, w - 1, h - 1, raio * s);
  cr->set_source_rgba(0, 0, 0, alfa);
  cr->fill_preserve();
  cr->set_source_rgba(1, 1, 1, borda);
  cr->set_line_width(1);
  cr->stroke();
  cr->restore();
}

void margens(Gtk::Widget& w, int v, int h) {
  w.set_margin_top(core::scaledPx(v));
  w.set_margin_bottom(core::scaledPx(v));
  w.set_margin_start(core::scaledPx(h));
  w.set_margin_end(core::scaledPx(h));
}

}  // namespace

// ---- PlayerSeekBar

PlayerSeekBar::PlayerSeekBar(core::ValueNotifier<core::Duration>& position, core::ValueNotifier<core::Duration>& duration,
                             core::ValueNotifier<core::Duration>& buffered, std::function<void(core::Duration)> onSeek)
    : position_(position), duration_(duration), buffered_(buffered), onSeek_(std::move(onSeek)) {
  set_name("player_barra_de_progresso");
  add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK |
             Gdk::BUTTON_RELEASE_MASK);
  set_size_request(-1, core::scaledPx(kAltura + kEspacoDoRotulo));
  set_hexpand(true);
  for (core::ChangeNotifier* n : {static_cast<core::ChangeNotifier*>(&position_), static_cast<core::ChangeNotifier*>(&duration_),
                                  static_cast<core::ChangeNotifier*>(&buffered_)})
    ouvintes_.emplace_back(n, n->addListener([this] {
      ler();
      queue_draw();
    }));
  ler();
}

PlayerSeekBar::~PlayerSeekBar() {
  for (auto& [n, id] : ouvintes_) n->removeListener(id);
}

void PlayerSeekBar::ler() { m_.setTimes(position_.value(), duration_.value(), buffered_.value()); }

void PlayerSeekBar::on_realize() {
  Gtk::DrawingArea::on_realize();
  if (auto w = get_window()) w->set_cursor(Gdk::Cursor::create(get_display(), "pointer"));
}

void PlayerSeekBar::animarAtivo() {
  deAtivo_ = ativo_;
  tique_.iniciar([this](gint64 us) {
    double t = std::min(1.0, us / 120000.0);
    ativo_ = deAtivo_ + ((m_.active() ? 1.0 : 0.0) - deAtivo_) * t;
    queue_draw();
    return t < 1.0;
  });
}

void PlayerSeekBar::pointerEnter() {
  bool antes = m_.active();
  m_.enter();
  if (antes != m_.active()) animarAtivo();
}

void PlayerSeekBar::pointerMove(double x) {
  double w = get_allocated_width();
  if (pressionado_) {
    // Dragging begins with the first movement after the press.
    if (!m_.dragging() && std::fabs(x - xDoToque_) < 3) return;
    m_.dragUpdate(x, w);
  } else {
    m_.move(x, w);
  }
  queue_draw();
}

void PlayerSeekBar::pointerLeave() {
  bool antes = m_.active();
  m_.leave();
  if (antes != m_.active()) animarAtivo();
  queue_draw();
}

void PlayerSeekBar::press(double x) {
  pressionado_ = true;
  xDoToque_ = x;
  m_.dragBegin(x, get_allocated_width());
}

void PlayerSeekBar::release(double x) {
  if (!pressionado_) return;
  pressionado_ = false;
  bool arrastou = m_.dragging();
  auto alvo = m_.dragEnd();
  if (!arrastou) alvo = m_.tap(x, get_allocated_width());
  if (!m_.active()) animarAtivo();
  if (alvo && onSeek_) onSeek_(*alvo);
  queue_draw();
}

bool PlayerSeekBar::on_enter_notify_event(GdkEventCrossing* ev) {
  pointerEnter();
  // The pointer may arrive and rest without moving.
  if (!pressionado_) pointerMove(ev->x);
  return false;
}
bool PlayerSeekBar::on_leave_notify_event(GdkEventCrossing*) {
  if (!pressionado_) pointerLeave();
  return false;
}
bool PlayerSeekBar::on_motion_notify_event(GdkEventMotion* ev) {
  pointerMove(ev->x);
  return true;
}
bool PlayerSeekBar::on_button_press_event(GdkEventButton* ev) {
  if (ev->button != 1 || ev->type != GDK_BUTTON_PRESS) return false;
  press(ev->x);
  return true;
}
bool PlayerSeekBar::on_button_release_event(GdkEventButton* ev) {
  if (ev->button != 1) return false;
  release(ev->x);
  return true;
}

bool PlayerSeekBar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  ++desenhos_;
  const double s = core::currentUiScale();
  const double w = get_allocated_width();
  const double alturaDaBarra = kAltura * s, topo = get_allocated_height() - alturaDaBarra;
  const double th = (3.5 + (6 - 3.5) * ativo_) * s;
  const double y = topo + alturaDaBarra / 2;
  auto trilha = [&](double largura, double r, double g, double b, double a) {
    if (largura <= 0) return;
    ui_kit::caminhoArredondado(cr, 0, y - th / 2, largura, th, th / 2);
    cr->set_source_rgba(r, g, b, a);
    cr->fill();
  };
  trilha(w, 1, 1, 1, 0.22);
  trilha(w * m_.bufferedFraction(), 1, 1, 1, 0.32);
  trilha(w * m_.playedFraction(), 0xE5 / 255.0, 0x09 / 255.0, 0x14 / 255.0, 1);
  if (ativo_ > 0.001) {
    double d = SeekBarModel::kThumb * s, x = m_.thumbLeft(w / s) * s;
    cr->save();
    cr->arc(x + d / 2, y + 1 * s, d / 2 + 1.5 * s, 0, 2 * M_PI);
    cr->set_source_rgba(0, 0, 0, 0.35 * ativo_);
    cr->fill();
    cr->arc(x + d / 2, y, d / 2, 0, 2 * M_PI);
    cr->set_source_rgba(1, 1, 1, ativo_);
    cr->fill();
    cr->restore();
  }
  if (m_.active() && m_.hoverTime()) {
    double lw = SeekBarModel::kHoverLabel * s, lh = 22 * s;
    double lx = m_.hoverLabelLeft(w / s) * s;
    double ly = get_allocated_height() - 26 * s - lh;
    cr->save();
    ui_kit::caminhoArredondado(cr, lx + 0.5, ly + 0.5, lw - 1, lh - 1, 6 * s);
    cr->set_source_rgba(0, 0, 0, 0.82);
    cr->fill_preserve();
    cr->set_source_rgba(1, 1, 1, 0.18);
    cr->set_line_width(1);
    cr->stroke();
    auto layout = create_pango_layout("");
    Pango::FontDescription fonte = get_style_context()->get_font();
    fonte.set_weight(Pango::WEIGHT_SEMIBOLD);
    fonte.set_absolute_size(12 * s * PANGO_SCALE);
    layout->set_font_description(fonte);
    layout->set_markup("<span font_features=\"tnum\">" + formatPlaybackTime(*m_.hoverTime()) + "</span>");
    int tw, tht;
    layout->get_pixel_size(tw, tht);
    cr->move_to(lx + (lw - tw) / 2, ly + (lh - tht) / 2);
    cr->set_source_rgba(1, 1, 1, 1);
    layout->show_in_cairo_context(cr);
    cr->restore();
  }
  return true;
}

// ---- PlayerBottomBar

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

// ---- PlayerInfoPanel

PlayerInfoPanel::PlayerInfoPanel(std::shared_ptr<PlayerController> controller, core::ValueNotifier<bool>& visible,
                                 const l10n::AppLocalizations& t)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), controller_(std::move(controller)), visible_(visible) {
  set_name("player_painel_de_informacoes");
  rotulos_ = InfoPanelLabels{t.videoLabel(), t.playerStatsBitrate(), t.audioTrackLabel(), t.mediaFormatLabel()};
  coluna_.set_spacing(core::scaledPx(4));
  margens(coluna_, 12, 14);
  pack_start(coluna_, Gtk::PACK_SHRINK);
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_START);
  set_no_show_all(true);
  ouvintes_.emplace_back(&controller_->mediaInfo, controller_->mediaInfo.addListener([this] { atualizar(); }));
  ouvintes_.emplace_back(&visible_, visible_.addListener([this] { atualizar(); }));
  atualizar();
}

PlayerInfoPanel::~PlayerInfoPanel() {
  for (auto& [n, id] : ouvintes_) n->removeListener(id);
}

void PlayerInfoPanel::atualizar() {
  if (!visible_.value()) {
    hide();
    return;
  }
  linhas_ = infoPanelLines(controller_->mediaInfo.value(), rotulos_);
  for (auto* filho : coluna_.get_children()) {
    coluna_.remove(*filho);
    delete filho;
  }
  for (const auto& [rotulo, valor] : linhas_) {
    auto* l = Gtk::manage(new Gtk::Label());
    l->set_xalign(0);
    l->set_markup("<span foreground=\"#FFFFFF8C\">" + Glib::Markup::escape_text(rotulo) + "  </span>" +
                  Glib::Markup::escape_text(valor));
    ui_kit::estiloDoTexto(*l, ui_kit::branco(1), 12.5);
    coluna_.pack_start(*l, Gtk::PACK_SHRINK);
  }
  coluna_.set_size_request(core::scaledPx(linhas_.empty() ? 160 : 0), core::scaledPx(linhas_.empty() ? 24 : 0));
  coluna_.show_all();
  show();
}

bool PlayerInfoPanel::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  caixaEscura(cr, get_allocated_width(), get_allocated_height(), 0.72, 0.14, 10);
  return Gtk::Box::on_draw(cr);
}

// ---- NextEpisodeCard

NextEpisodeCard::NextEpisodeCard(const l10n::AppLocalizations& t, std::function<void()> onPlay, std::function<void()> onClose)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("player_cartao_do_proximo");
  set_size_request(core::scaledPx(320), -1);
  auto* coluna = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  margens(*coluna, 16, 16);
  cabecalho_.set_text(t.nextEpisode());
  cabecalho_.set_xalign(0);
  ui_kit::estiloDoTexto(cabecalho_, ui_kit::paleta::textoSuave, 12, 600);
  coluna->pack_start(cabecalho_, Gtk::PACK_SHRINK);
  titulo_.set_name("player_proximo");
  titulo_.set_xalign(0);
  titulo_.set_line_wrap(true);
  titulo_.set_lines(4);
  titulo_.set_max_width_chars(30);
  titulo_.set_ellipsize(Pango::ELLIPSIZE_END);
  titulo_.set_margin_top(core::scaledPx(6));
  ui_kit::estiloDoTexto(titulo_, ui_kit::branco(1), 14, 700);
  coluna->pack_start(titulo_, Gtk::PACK_SHRINK);
  auto* linha = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(8)));
  linha->set_margin_top(core::scaledPx(14));
  ui_kit::ButtonOptions tocar;
  tocar.rotulo = t.watchNow();
  tocar.icone = "play_arrow";
  tocar.variante = ui_kit::VarianteDoBotao::claro;
  tocar.expandido = true;
  tocar.onPressed = std::move(onPlay);
  tocar_ = std::make_unique<ui_kit::BotaoDesktop>(tocar);
  tocar_->set_name("player_tocar_proximo");
  linha->pack_start(*tocar_, true, true);
  ui_kit::IconButtonOptions fechar;
  fechar.icone = "close";
  fechar.tooltip = t.closeAction();
  fechar.tamanho = 36;
  fechar.tamanhoDoIcone = 20;
  fechar.onPressed = std::move(onClose);
  fechar_ = std::make_unique<ui_kit::BotaoDeIconeDesktop>(fechar);
  fechar_->set_name("player_dispensar_proximo");
  linha->pack_start(*fechar_, Gtk::PACK_SHRINK);
  coluna->pack_start(*linha, Gtk::PACK_SHRINK);
  pack_start(*coluna, Gtk::PACK_SHRINK);
  show_all();
}

NextEpisodeCard::~NextEpisodeCard() = default;

void NextEpisodeCard::setEpisode(const std::string& title, const std::string& seasonEpisode) {
  titulo_.set_text(seasonEpisode == title ? title : seasonEpisode + "  ·  " + title);
}

bool NextEpisodeCard::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  caixaEscura(cr, get_allocated_width(), get_allocated_height(), 0.82, 0.16, 14);
  return Gtk::Box::on_draw(cr);
}

// ---- PlaybackEndedOverlay

PlaybackEndedOverlay::PlaybackEndedOverlay(const l10n::AppLocalizations& t, std::function<void()> onReplay,
                                           std::function<void()> onClose)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("player_fim");
  auto* coluna = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  margens(*coluna, 24, 28);
  auto* icone = Gtk::manage(new Gtk::Label());
  styleIcon(*icone, "check_circle", 40);
  ui_kit::estiloProprio(*icone, "color: " + ui_kit::paleta::verdeDeSucesso.css() + ";");
  coluna->pack_start(*icone, Gtk::PACK_SHRINK);
  auto* titulo = Gtk::manage(new Gtk::Label(t.playbackEndedTitle()));
  titulo->set_margin_top(core::scaledPx(12));
  ui_kit::estiloDoTexto(*titulo, ui_kit::paleta::textoClaro, 20, 600);
  coluna->pack_start(*titulo, Gtk::PACK_SHRINK);
  auto* linha = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(10)));
  linha->set_margin_top(core::scaledPx(18));
  linha->set_halign(Gtk::ALIGN_CENTER);
  ui_kit::ButtonOptions r;
  r.rotulo = t.watchAgainAction();
  r.icone = "replay";
  r.variante = ui_kit::VarianteDoBotao::secundario;
  r.onPressed = std::move(onReplay);
  repetir_ = std::make_unique<ui_kit::BotaoDesktop>(r);
  repetir_->set_name("player_repetir");
  ui_kit::ButtonOptions f;
  f.rotulo = t.closeAction();
  f.variante = ui_kit::VarianteDoBotao::primario;
  f.onPressed = std::move(onClose);
  fechar_ = std::make_unique<ui_kit::BotaoDesktop>(f);
  fechar_->set_name("player_fechar_fim");
  linha->pack_start(*repetir_, Gtk::PACK_SHRINK);
  linha->pack_start(*fechar_, Gtk::PACK_SHRINK);
  coluna->pack_start(*linha, Gtk::PACK_SHRINK);
  pack_start(*coluna, Gtk::PACK_SHRINK);
  show_all();
}

PlaybackEndedOverlay::~PlaybackEndedOverlay() = default;

bool PlaybackEndedOverlay::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  caixaEscura(cr, get_allocated_width(), get_allocated_height(), 0.85, 0.16, 16);
  return Gtk::Box::on_draw(cr);
}

// ---- PlaybackErrorOverlay

PlaybackErrorOverlay::PlaybackErrorOverlay(const std::string& message, const l10n::AppLocalizations& t,
                                           std::function<void()> onRetry, std::function<void()> onBack)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("player_erro");
  set_size_request(core::scaledPx(400), -1);
  auto* coluna = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  margens(*coluna, 24, 24);
  auto* icone = Gtk::manage(new Gtk::Label());
  styleIcon(*icone, "error", 40);
  ui_kit::estiloProprio(*icone, "color: " + ui_kit::paleta::vermelhoDaMarca.css() + ";");
  coluna->pack_start(*icone, Gtk::PACK_SHRINK);
  auto* texto = Gtk::manage(new Gtk::Label(message));
  texto->set_name("player_texto_do_erro");
  texto->set_margin_top(core::scaledPx(12));
  texto->set_line_wrap(true);
  texto->set_max_width_chars(40);
  texto->set_justify(Gtk::JUSTIFY_CENTER);
  ui_kit::estiloDoTexto(*texto, ui_kit::paleta::textoClaro, 13.5);
  coluna->pack_start(*texto, Gtk::PACK_SHRINK);
  auto* linha = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(10)));
  linha->set_margin_top(core::scaledPx(20));
  linha->set_halign(Gtk::ALIGN_CENTER);
  ui_kit::ButtonOptions v;
  v.rotulo = t.backAction();
  v.variante = ui_kit::VarianteDoBotao::fantasma;
  v.onPressed = std::move(onBack);
  voltar_ = std::make_unique<ui_kit::BotaoDesktop>(v);
  voltar_->set_name("player_fechar_erro");
  ui_kit::ButtonOptions r;
  r.rotulo = t.retryAction();
  r.icone = "refresh";
  r.variante = ui_kit::VarianteDoBotao::primario;
  r.onPressed = std::move(onRetry);
  tentar_ = std::make_unique<ui_kit::BotaoDesktop>(r);
  tentar_->set_name("player_tentar_de_novo");
  linha->pack_start(*voltar_, Gtk::PACK_SHRINK);
  linha->pack_start(*tentar_, Gtk::PACK_SHRINK);
  coluna->pack_start(*linha, Gtk::PACK_SHRINK);
  pack_start(*coluna, Gtk::PACK_SHRINK);
  show_all();
}

PlaybackErrorOverlay::~PlaybackErrorOverlay() = default;

bool PlaybackErrorOverlay::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  caixaEscura(cr, get_allocated_width(), get_allocated_height(), 0.88, 0.16, 16);
  return Gtk::Box::on_draw(cr);
}

}  // namespace narvo::playback
