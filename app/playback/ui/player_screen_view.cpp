#include "app/playback/ui/player_screen_view.hpp"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>

#include "app/core/async/app_lifecycle.hpp"
#include "app/core/async/app_lifecycle_notifier.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/log/logger.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/library/content_progress_provider.hpp"
#include "app/playback/adaptive_buffer_manager.hpp"
#include "app/playback/buffer_do_gerenciador.hpp"
#include "app/playback/janela_do_player_desktop.hpp"
#include "app/playback/progresso_do_provedor.hpp"
#include "app/playback/screen_awake_lock.hpp"
#include "app/playback/ui/abrir_player.hpp"
#include "app/playback/ui/next_episode_card.hpp"
#include "app/playback/ui/playback_ended_overlay.hpp"
#include "app/playback/ui/playback_error_overlay.hpp"
#include "app/playback/ui/player_auto_hide.hpp"
#include "app/playback/ui/player_bottom_bar.hpp"
#include "app/playback/ui/player_icon_button.hpp"
#include "app/playback/ui/player_info_panel.hpp"
#include "app/playback/ui/player_message_toast.hpp"
#include "app/playback/ui/player_top_bar.hpp"
#include "app/shell/janela_desktop.hpp"
#include "app/shell/preferencias_de_reproducao.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/dialogo_de_documento_legal.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/ui_kit/ui/indicador_de_buffer.hpp"
#include "app/ui_kit/ui/lista_de_opcoes_desktop.hpp"

namespace narvo::playback {

using M = l10n::GeneratedMessages;

namespace {

l10n::AppLocalizationsPtr textos() {
  if (auto t = l10n::currentLocalizations()) return t;
  return l10n::lookupAppLocalizations(ui_kit::localeDaInterface());
}

// The deepest mapped window under a point of the root window among w's descendants, as GDK's
// own search finds it (topmost first; pass-through windows only through their children).
GdkWindow* janelaSob(GdkWindow* w, double rx, double ry) {
  for (GList* l = gdk_window_peek_children(w); l; l = l->next) {
    auto* filho = GDK_WINDOW(l->data);
    if (!gdk_window_is_visible(filho)) continue;
    int ox = 0, oy = 0;
    gdk_window_get_origin(filho, &ox, &oy);
    if (rx < ox || ry < oy || rx >= ox + gdk_window_get_width(filho) || ry >= oy + gdk_window_get_height(filho)) continue;
    if (GdkWindow* dentro = janelaSob(filho, rx, ry)) return dentro;
    if (!gdk_window_get_pass_through(filho)) return filho;
  }
  return nullptr;
}

// The event again, as if GDK had found `alvo` under the pointer.
void reenviar(const GdkEvent* original, GdkWindow* alvo) {
  GdkEvent* copia = gdk_event_copy(original);
  if (copia->any.window) g_object_unref(copia->any.window);
  copia->any.window = GDK_WINDOW(g_object_ref(alvo));
  int ox = 0, oy = 0;
  gdk_window_get_origin(alvo, &ox, &oy);
  if (copia->type == GDK_MOTION_NOTIFY) {
    copia->motion.x = copia->motion.x_root - ox;
    copia->motion.y = copia->motion.y_root - oy;
  } else {
    copia->button.x = copia->button.x_root - ox;
    copia->button.y = copia->button.y_root - oy;
  }
  gtk_main_do_event(copia);
  gdk_event_free(copia);
}

}  // namespace

LifecycleObserver& fonteDoCicloDeVida() {
  // The window service feeds the process's notifier from the window's events.
  static LifecycleObserver fonte = [](std::function<void(AppLifecycle)> aoMudar) -> std::function<void()> {
    auto& notificador = core::AppLifecycleNotifier::instance();
    auto id = notificador.addListener([&notificador, aoMudar] { aoMudar(notificador.value()); });
    return [&notificador, id] { notificador.removeListener(id); };
  };
  return fonte;
}

PlayerScreenView::PlayerScreenView(PlaybackRequest request, PlayerScreenViewOptions opcoes) {
  set_name("player");
  set_can_focus(true);
  get_style_context()->add_class("nv-player");
  auto& escopo = ui_kit::ProviderScope::root();
  PlayerScreenDeps& d = opcoes.deps;
  if (!d.window) {
    auto janela = escopo.findOrNull<shell::JanelaDesktop>();
    auto* alvo = janela ? janela.get() : &shell::JanelaDesktop::instance();
    janelaDesktop_ = std::make_unique<JanelaDoPlayerDesktop>(*alvo);
    d.window = janelaDesktop_.get();
    janelaObservada_ = alvo;
  }
  if (!d.buffer) {
    bufferDoGerenciador_ = std::make_unique<BufferDoGerenciador>(AdaptiveBufferManager::instance());
    d.buffer = bufferDoGerenciador_.get();
  }
  if (!d.progress) {
    if (auto provedor = escopo.findOrNull<library::ContentProgressProvider>()) {
      d.progress = std::make_shared<ProgressoDoProvedor>(provedor);
    }
  }
  if (auto p = escopo.findOrNull<shell::PreferenciasDesktop>(); p && opcoes.scopePreferences) {
    d.volume = p->volume();
    d.muted = p->mudo();
    d.speed = p->velocidade();
    d.audioOutput = p->saidaDeAudio();
    if (!d.preferences) d.preferences = p;
  }
  preferencias_ = d.preferences;
  if (!d.openMenu) {
    d.openMenu = [this](PlayerMenu menu) {
      core::detach(ui_kit::showContextMenu(this, std::move(menu.items), menu.anchor, menu.width, menu.alignment),
                   "PlayerScreen.menu");
    };
  }
  if (!d.windowSize) {
    d.windowSize = [this] {
      auto* topo = get_toplevel();
      return std::pair<double, double>{double(topo->get_allocated_width()), double(topo->get_allocated_height())};
    };
  }
  if (!d.autoPlayNext) {
    std::weak_ptr<shell::PreferenciasDeReproducao> fraca = escopo.findOrNull<shell::PreferenciasDeReproducao>();
    d.autoPlayNext = [fraca] {
      auto p = fraca.lock();
      return p ? p->autoReproduzirProximo() : true;
    };
  }
  if (!d.keepScreenOn) d.keepScreenOn = [] { ScreenAwakeLock::instance().manterTelaAcesa(); };
  if (!d.releaseScreenOn) d.releaseScreenOn = [] { ScreenAwakeLock::instance().liberarTelaAcesa(); };
  if (!d.closePage) {
    d.closePage = [this] {
      if (auto* nav = ui_kit::DesktopNavigator::of(this)) nav->closePage(this);
    };
  }
  auto reconstruir = std::move(d.rebuild);
  d.rebuild = [this, reconstruir] {
    if (reconstruir) reconstruir();
    atualizar();
  };
  janela_ = d.window;
  screen_ = std::make_unique<PlayerScreen>(std::move(request), std::move(d));
  if (janelaObservada_) ouvinteDaJanela_ = janelaObservada_->addListener([this] { atualizar(); });

  auto* tela = screen_.get();
  plataforma_ = std::make_unique<PlayerPlatformView>(
      screen_->controller(), [tela] { core::detach(tela->onPlatformReady(), "PlayerScreen.start"); },
      [tela](const core::PlatformException& e) { tela->onPlatformError(e.message()); }, opcoes.platform);
  montarCamadas();
  auto observar = opcoes.watchLifecycle ? opcoes.watchLifecycle : fonteDoCicloDeVida();
  if (observar) pararCiclo_ = observar([tela](AppLifecycle estado) { tela->onLifecycleChange(estado); });
  atualizar();
}

PlayerScreenView::~PlayerScreenView() {
  if (pararCiclo_) pararCiclo_();
  screen_->message.removeListener(ouvinteDaMensagem_);
  screen_->controller()->position.removeListener(ouvinteDaPosicao_);
  if (janelaObservada_) janelaObservada_->removeListener(ouvinteDaJanela_);
  screen_->release();
  vida_.revoke();
  // The layers are members: out of the overlay before they go.
  for (auto* w : get_children()) Gtk::Container::remove(*w);
}

void PlayerScreenView::camada(Gtk::Widget& w, Gtk::Align h, Gtk::Align v, bool passa) {
  // Each layer's own visibility follows the state alone: a show_all above must not reveal it.
  w.set_no_show_all(true);
  w.set_halign(h);
  w.set_valign(v);
  add_overlay(w);
  if (!passa) return;
  set_overlay_pass_through(w, true);
  // The overlay lets the pointer through its slot only: a layer drawn in its own window (the
  // buffering spinner) would still take the wheel and the clicks over the picture.
  if (w.get_has_window()) w.input_shape_combine_region(Cairo::Region::create());
}

void PlayerScreenView::montarCamadas() {
  // 1. The picture on black.
  add(*plataforma_);
  plataforma_->show();
  // 2. Clicks, the wheel and pointer movement over the whole video.
  montarCliques();
  // 3. Buffering.
  indicador_ = std::make_unique<ui_kit::IndicadorDeBuffer>();
  camada(*indicador_, Gtk::ALIGN_CENTER, Gtk::ALIGN_CENTER, true);
  montarBarras();
  montarSobreposicoes();
  for (Gtk::Container* c : {static_cast<Gtk::Container*>(&topo_), static_cast<Gtk::Container*>(&base_),
                            static_cast<Gtk::Container*>(&cartao_), static_cast<Gtk::Container*>(&fim_),
                            static_cast<Gtk::Container*>(&erro_), static_cast<Gtk::Container*>(&expandir_),
                            static_cast<Gtk::Container*>(&painel_)})
    for (auto* filho : c->get_children()) filho->show();
}

void PlayerScreenView::montarCliques() {
  cliques_.set_visible_window(false);
  cliques_.set_name("player_cliques");
  cliques_.add_events(Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::SCROLL_MASK |
                      Gdk::SMOOTH_SCROLL_MASK);
  cliques_.signal_motion_notify_event().connect([this](GdkEventMotion* ev) {
    // A drag that began on a control being revealed goes on there.
    if (pressaoDaBarra_) reenviar(reinterpret_cast<GdkEvent*>(ev), pressaoDaBarra_->janela->gobj());
    screen_->onPointerMotion();
    return false;
  });
  cliques_.signal_button_release_event().connect([this](GdkEventButton* ev) {
    if (!pressaoDaBarra_ || pressaoDaBarra_->botao != ev->button) return false;
    auto janela = std::move(pressaoDaBarra_->janela);
    pressaoDaBarra_.reset();
    reenviar(reinterpret_cast<GdkEvent*>(ev), janela->gobj());
    return true;
  });
  cliques_.signal_button_press_event().connect([this](GdkEventButton* ev) {
    // Double clicks are told apart by the screen's own clock; GTK's extra events are dropped.
    if (ev->type != GDK_BUTTON_PRESS) return true;
    if (!barrasAssentadas()) {
      // GDK chose this layer before the motion that reveals the bars was handled: a press where
      // a control now stands is that control's; one on the bare picture only shows them.
      if (GdkWindow* alvo = controleSob(ev->x_root, ev->y_root)) {
        pressaoDaBarra_ = PressaoDaBarra{Glib::wrap(alvo, true), ev->button};
        reenviar(reinterpret_cast<GdkEvent*>(ev), alvo);
        return true;
      }
      if (ev->button == 1) {
        grab_focus();
        screen_->showControls();
        return true;
      }
    }
    if (ev->button == 1) {
      grab_focus();
      screen_->onVideoClick();
      return true;
    }
    if (ev->button == 3) {
      int x = 0, y = 0;
      auto* topo = get_toplevel();
      if (!cliques_.translate_coordinates(*topo, int(ev->x), int(ev->y), x, y)) return true;
      screen_->openContextMenu(ui_kit::Ponto{double(x), double(y)});
      return true;
    }
    return false;
  });
  cliques_.signal_scroll_event().connect([this](GdkEventScroll* ev) {
    double dy = 0;
    switch (ev->direction) {
      case GDK_SCROLL_UP: dy = -1; break;
      case GDK_SCROLL_DOWN: dy = 1; break;
      case GDK_SCROLL_SMOOTH: dy = ev->delta_y; break;
      default: dy = 0; break;  // left and right
    }
    screen_->onScroll(dy);
    return true;
  });
  camada(cliques_, Gtk::ALIGN_FILL, Gtk::ALIGN_FILL);
  cliques_.set_no_show_all(false);
  cliques_.show();
}

bool PlayerScreenView::barrasAssentadas() const { return ocultarTopo_->settled() && ocultarBase_->settled(); }

GdkWindow* PlayerScreenView::controleSob(double xRaiz, double yRaiz) {
  for (Gtk::Box* faixa : {&topo_, &base_}) {
    auto janela = faixa->get_window();
    if (!janela || !faixa->get_mapped()) continue;
    if (GdkWindow* alvo = janelaSob(janela->gobj(), xRaiz, yRaiz)) return alvo;
  }
  return nullptr;
}

// 4. The top bar (back, the title and the episode line) and 5. the bottom bar.
void PlayerScreenView::montarBarras() {
  auto& tela = *screen_;
  const auto* tx = tela.texts();
  // 4. Top bar: back, the title and the episode line.
  auto sobreBarra = [this](bool sobre) {
    screen_->setPointerOverBar(sobre);
    if (sobre) screen_->showControls();
  };
  barraSuperior_ =
      std::make_unique<PlayerTopBar>(l10n::localizedOr(tx, &M::backAction, "Voltar"), [this] { screen_->close(); });
  // The bars keep their place while hidden and their slots let the pointer through elsewhere:
  // revealed, their controls are under the pointer at once.
  ocultarTopo_ = std::make_unique<PlayerAutoHide>(*barraSuperior_, sobreBarra, true);
  topo_.pack_start(*ocultarTopo_, true, true);
  ocultarTopo_->show();
  camada(topo_, Gtk::ALIGN_FILL, Gtk::ALIGN_START, true);
  // 5. Bottom bar.
  PlayerBottomBarActions a;
  a.playPause = [this] { screen_->togglePlayPause(); };
  a.skipBack = [this] { screen_->seekBy(-std::chrono::seconds(preferencias_ ? preferencias_->puloCurto() : 10)); };
  a.skipForward = [this] { screen_->seekBy(std::chrono::seconds(preferencias_ ? preferencias_->puloCurto() : 10)); };
  a.previous = [this] { screen_->previousEpisode(); };
  a.next = [this] { screen_->nextEpisode(); };
  a.tracks = [this] { screen_->openTracksMenu(); };
  a.audioOutput = [this] { screen_->openAudioOutputMenu(); };
  a.speed = [this] { screen_->openSpeedMenu(); };
  a.aspect = [this] { screen_->openAspectMenu(); };
  a.info = [this] { screen_->toggleInfoPanel(); };
  a.miniPlayer = [this] { screen_->toggleMiniPlayer(); };
  a.fullScreen = [this] { screen_->toggleFullScreen(); };
  a.mute = [this] { screen_->toggleMute(); };
  a.seek = [this](core::Duration d) {
    screen_->seekTo(d);
    screen_->showControls();
  };
  a.volume = [this](double v) { screen_->setVolume(v, false); };
  barraInferior_ = std::make_unique<PlayerBottomBar>(tela.controller(), tela.shownVolume, std::move(a), tx);
  ocultarBase_ = std::make_unique<PlayerAutoHide>(*barraInferior_, sobreBarra, true);
  base_.pack_start(*ocultarBase_, true, true);
  ocultarBase_->show();
  camada(base_, Gtk::ALIGN_FILL, Gtk::ALIGN_END, true);
}

// 6 to 11: the message, the info panel, the next-episode card, the end and error overlays
// and the mini-player's expand button.
void PlayerScreenView::montarSobreposicoes() {
  auto t = textos();
  auto& tela = *screen_;
  const auto* tx = tela.texts();
  // 6. The on-screen message, a little above the centre; it never takes the pointer.
  mensagemNaTela_ = std::make_unique<PlayerMessageToast>();
  mensagem_.pack_start(*mensagemNaTela_, Gtk::PACK_SHRINK);
  mensagem_.set_margin_top(core::scaledPx(72));
  camada(mensagem_, Gtk::ALIGN_CENTER, Gtk::ALIGN_START, true);
  ouvinteDaMensagem_ = tela.message.addListener([this] {
    const auto& m = screen_->message.value();
    mensagemNaTela_->setMessage(m ? std::optional<PlayerToastMessage>(PlayerToastMessage{m->text, m->icon}) : std::nullopt);
    mensagem_.set_visible(m.has_value());
  });
  // 7. The media info panel.
  painelDeInformacoes_ = std::make_unique<PlayerInfoPanel>(tela.controller(), tela.infoPanel, tx);
  painel_.pack_start(*painelDeInformacoes_, Gtk::PACK_SHRINK);
  painel_.set_margin_top(core::scaledPx(84));
  painel_.set_margin_start(core::scaledPx(24));
  camada(painel_, Gtk::ALIGN_START, Gtk::ALIGN_START, true);
  // 8. The next-episode card.
  cartaoDoProximo_ = std::make_unique<NextEpisodeCard>(tx, [this] { screen_->nextEpisode(); },
                                                       [this] { screen_->dismissNextCard(); });
  cartao_.pack_start(*cartaoDoProximo_, Gtk::PACK_SHRINK);
  cartao_.set_margin_end(core::scaledPx(24));
  cartao_.set_margin_bottom(core::scaledPx(110));
  camada(cartao_, Gtk::ALIGN_END, Gtk::ALIGN_END);
  ouvinteDaPosicao_ = tela.controller()->position.addListener([this] { atualizarCartao(); });
  // 9. End: replay and close.
  sobreposicaoDoFim_ = std::make_unique<PlaybackEndedOverlay>(tx, [this] { screen_->replay(); }, [this] { screen_->close(); });
  fim_.pack_start(*sobreposicaoDoFim_, Gtk::PACK_SHRINK);
  camada(fim_, Gtk::ALIGN_CENTER, Gtk::ALIGN_CENTER);
  // 10. Error: a fixed message (the error's own text may hold addresses), retry and back.
  sobreposicaoDoErro_ = std::make_unique<PlaybackErrorOverlay>(
      t->playbackErrorCheckConnection(), tx, [this] { core::detach(screen_->retry(true), "PlayerScreen.retry"); },
      [this] { screen_->close(); });
  erro_.pack_start(*sobreposicaoDoErro_, Gtk::PACK_SHRINK);
  camada(erro_, Gtk::ALIGN_CENTER, Gtk::ALIGN_CENTER);
  // 11. The mini-player's expand button.
  botaoExpandir_ = std::make_unique<PlayerIconButton>(
      PlayerIconButtonOptions{"open_in_full", l10n::localizedOr(tx, &M::backToFullWindow, "Voltar à janela normal"),
                              [this] { screen_->toggleMiniPlayer(); }, 22});
  botaoExpandir_->set_name("player_expandir");
  expandir_.pack_start(*botaoExpandir_, Gtk::PACK_SHRINK);
  expandir_.set_margin_top(core::scaledPx(8));
  expandir_.set_margin_end(core::scaledPx(8));
  camada(expandir_, Gtk::ALIGN_END, Gtk::ALIGN_START);
}

void PlayerScreenView::atualizarCartao() {
  if (!screen_ || screen_->released()) return;
  bool cartao = screen_->nextCardShown();
  if (cartao == cartaoMostrado_) return;
  cartaoMostrado_ = cartao;
  if (cartao) {
    const auto& proximo = screen_->request().queue[screen_->currentIndex() + 1];
    cartaoDoProximo_->setEpisode(proximo.title, formatSeasonEpisode(proximo, screen_->texts()));
  }
  cartao_.set_visible(cartao);
}

void PlayerScreenView::atualizar() {
  if (!screen_ || screen_->released()) return;
  auto& s = *screen_;
  bool mini = janela_ && janela_->miniPlayer();
  auto mostrar = [](Gtk::Widget& w, bool v) { w.set_visible(v); };
  mostrar(*indicador_, s.loadingShown());
  barraSuperior_->setTitle(s.topTitle(), s.episodeSubtitle());
  // The slots stay mapped; the wrappers fade and drop the pointer.
  mostrar(topo_, !mini);
  mostrar(base_, true);
  ocultarTopo_->setShown(s.controlsShown() && !mini);
  ocultarBase_->setShown(s.controlsShown());
  auto st = s.controller()->status.value();
  barraInferior_->setState(st == PlayerStatus::playing || st == PlayerStatus::buffering, s.muted(),
                           janela_ && janela_->telaCheia(), s.controller()->rate.value(), s.hasPreviousEpisode(),
                           s.hasNextEpisode());
  cartaoMostrado_ = !s.nextCardShown();
  atualizarCartao();
  // An error stands alone: the end card would show through its dark box.
  mostrar(fim_, s.endOverlayShown() && !s.errorText());
  mostrar(erro_, s.errorText().has_value());
  mostrar(expandir_, mini);
  mostrar(painel_, true);
  // The pointer is hidden while the controls are.
  if (auto w = get_window()) {
    if (s.controlsShown()) {
      w->set_cursor();
    } else {
      w->set_cursor(Gdk::Cursor::create(get_display(), Gdk::BLANK_CURSOR));
    }
  }
}

// A focused button of the bars had Enter and Space first; what it left comes here.
bool PlayerScreenView::handlePlayerKey(guint keyval, unsigned modifiers) { return screen_->handleKey(keyval, modifiers); }
void PlayerScreenView::releasePlayerKey(guint keyval) { screen_->releaseKey(keyval); }
void PlayerScreenView::releaseAllPlayerKeys() { screen_->releaseAllKeys(); }

void PlayerScreenView::on_map() {
  Gtk::Overlay::on_map();
  // Takes the focus when shown.
  Glib::signal_idle().connect_once(sigc::track_obj([this] { grab_focus(); }, *this), ui_kit::kAfterEventPriority);
}

bool PlayerScreenView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  cr->set_source_rgb(0, 0, 0);
  cr->paint();
  return Gtk::Overlay::on_draw(cr);
}

std::unique_ptr<Gtk::Widget> buildPlayerRoute(PlaybackRequest request) {
  return std::make_unique<PlayerScreenView>(std::move(request));
}

}  // namespace narvo::playback
