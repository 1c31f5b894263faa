#include "app/playback/ui/player_screen_view.hpp"

#include "app/core/async/app_lifecycle.hpp"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>

#include "app/core/log/logger.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/library/content_progress_provider.hpp"
#include "app/playback/adaptive_buffer_manager.hpp"
#include "app/playback/tela_acesa.hpp"
#include "app/playback/ui/abrir_player.hpp"
#include "app/shell/janela_desktop.hpp"
#include "app/shell/preferencias_de_reproducao.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/ui_kit/escopo_de_provedores.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/dialogo_de_documento_legal.hpp"
#include "app/ui_kit/ui/indicador_de_buffer.hpp"
#include "app/ui_kit/ui/navegador_desktop.hpp"

namespace narvo::playback {

namespace {

l10n::AppLocalizationsPtr textos() {
  if (auto t = l10n::currentLocalizations()) return t;
  return l10n::lookupAppLocalizations(ui_kit::localeDaInterface());
}

}  // namespace

ObservarCicloDeVida& fonteDoCicloDeVida() {
  // The window service feeds the process's notifier from the window's events.
  static ObservarCicloDeVida fonte = [](std::function<void(AppLifecycle)> aoMudar) -> std::function<void()> {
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
  auto& escopo = ui_kit::EscopoDeProvedores::raiz();
  PlayerScreenDeps& d = opcoes.deps;
  if (!d.janela) {
    auto janela = escopo.buscarOuNulo<shell::JanelaDesktop>();
    auto* alvo = janela ? janela.get() : &shell::JanelaDesktop::instance();
    janelaDesktop_ = std::make_unique<JanelaDoPlayerDesktop>(*alvo);
    d.janela = janelaDesktop_.get();
    janelaObservada_ = alvo;
  }
  if (!d.buffer) {
    bufferDoGerenciador_ = std::make_unique<BufferDoGerenciador>(AdaptiveBufferManager::instance());
    d.buffer = bufferDoGerenciador_.get();
  }
  if (!d.progresso) {
    if (auto provedor = escopo.buscarOuNulo<library::ContentProgressProvider>()) {
      progressoDoProvedor_ = std::make_unique<ProgressoDoProvedor>(provedor);
      d.progresso = progressoDoProvedor_.get();
    }
  }
  if (auto p = escopo.buscarOuNulo<shell::PreferenciasDesktop>(); p && opcoes.preferenciasDoEscopo) {
    d.volume = p->volume();
    d.mudo = p->mudo();
    d.velocidade = p->velocidade();
    d.saidaDeAudio = p->saidaDeAudio();
  }
  if (!d.autoReproduzirProximo) {
    std::weak_ptr<shell::PreferenciasDeReproducao> fraca = escopo.buscarOuNulo<shell::PreferenciasDeReproducao>();
    d.autoReproduzirProximo = [fraca] {
      auto p = fraca.lock();
      return p ? p->autoReproduzirProximo() : true;
    };
  }
  if (!d.manterTelaAcesa) d.manterTelaAcesa = [] { TelaAcesa::instance().manterTelaAcesa(); };
  if (!d.liberarTelaAcesa) d.liberarTelaAcesa = [] { TelaAcesa::instance().liberarTelaAcesa(); };
  if (!d.fecharPagina) {
    d.fecharPagina = [this] {
      if (auto* nav = ui_kit::NavegadorDesktop::de(this)) nav->fecharPagina(this);
    };
  }
  auto reconstruir = std::move(d.reconstruir);
  d.reconstruir = [this, reconstruir] {
    if (reconstruir) reconstruir();
    atualizar();
  };
  janela_ = d.janela;
  screen_ = std::make_unique<PlayerScreen>(std::move(request), std::move(d));
  if (janelaObservada_) ouvinteDaJanela_ = janelaObservada_->addListener([this] { atualizar(); });

  auto* tela = screen_.get();
  plataforma_ = std::make_unique<PlayerPlatformView>(
      screen_->controller(), [tela] { core::detach(tela->onPlatformReady(), "PlayerScreen.start"); },
      [tela](const core::PlatformException& e) { tela->onPlatformError(e.message()); }, opcoes.plataforma);
  montarCamadas();
  auto observar = opcoes.observarCicloDeVida ? opcoes.observarCicloDeVida : fonteDoCicloDeVida();
  if (observar) pararCiclo_ = observar([tela](AppLifecycle estado) { tela->onLifecycleChange(estado); });
  atualizar();
}

PlayerScreenView::~PlayerScreenView() {
  if (pararCiclo_) pararCiclo_();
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
  if (passa) set_overlay_pass_through(w, true);
}

void PlayerScreenView::montarCamadas() {
  auto t = textos();
  // 1. The picture on black.
  add(*plataforma_);
  plataforma_->show();
  // 2. Clicks and pointer movement over the whole video.
  cliques_.set_visible_window(false);
  cliques_.add_events(Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK);
  cliques_.signal_motion_notify_event().connect([this](GdkEventMotion*) {
    screen_->showControls();
    return false;
  });
  camada(cliques_, Gtk::ALIGN_FILL, Gtk::ALIGN_FILL);
  cliques_.set_no_show_all(false);
  cliques_.show();
  // 3. Buffering.
  indicador_ = std::make_unique<ui_kit::IndicadorDeBuffer>();
  camada(*indicador_, Gtk::ALIGN_CENTER, Gtk::ALIGN_CENTER, true);
  // 4. Top bar: back and the title.
  ui_kit::OpcoesDoBotaoDeIcone voltar;
  voltar.icone = "arrow_back";
  voltar.tooltip = t->backAction();
  voltar.onPressed = [this] { screen_->close(); };
  auto botaoVoltar = std::make_unique<ui_kit::BotaoDeIconeDesktop>(voltar);
  botaoVoltar->set_name("player_voltar");
  topo_.pack_start(*botaoVoltar, Gtk::PACK_SHRINK);
  botoes_.push_back(std::move(botaoVoltar));
  titulo_.set_name("player_titulo");
  titulo_.set_margin_start(12);
  topo_.pack_start(titulo_, Gtk::PACK_SHRINK);
  topo_.set_margin_top(12);
  topo_.set_margin_start(12);
  camada(topo_, Gtk::ALIGN_FILL, Gtk::ALIGN_START);
  // 5-7. Bottom bar, message and info panel: filled by the controls.
  camada(base_, Gtk::ALIGN_FILL, Gtk::ALIGN_END);
  camada(mensagem_, Gtk::ALIGN_CENTER, Gtk::ALIGN_START, true);
  camada(painel_, Gtk::ALIGN_START, Gtk::ALIGN_START);
  // 8. The next-episode card.
  auto botao = [this](Gtk::Box& linha, std::string nome, std::string rotulo, std::string icone, std::function<void()> f) {
    ui_kit::OpcoesDoBotao o;
    o.rotulo = std::move(rotulo);
    o.icone = std::move(icone);
    o.onPressed = std::move(f);
    auto b = std::make_unique<ui_kit::BotaoDesktop>(o);
    b->set_name(nome);
    linha.pack_start(*b, Gtk::PACK_SHRINK);
    botoes_.push_back(std::move(b));
  };
  proximo_.set_name("player_proximo");
  cartao_.set_spacing(8);
  cartao_.pack_start(proximo_, Gtk::PACK_SHRINK);
  botao(cartao_, "player_tocar_proximo", "▶", "play_arrow", [this] { screen_->nextEpisode(); });
  botao(cartao_, "player_dispensar_proximo", t->closeAction(), "close", [this] { screen_->dismissNextCard(); });
  cartao_.set_margin_end(24);
  cartao_.set_margin_bottom(96);
  camada(cartao_, Gtk::ALIGN_END, Gtk::ALIGN_END);
  // 9. End: replay and close.
  {
    auto* linha = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    botao(*linha, "player_repetir", "↺", "replay", [this] { screen_->replay(); });
    botao(*linha, "player_fechar_fim", t->closeAction(), "close", [this] { screen_->close(); });
    fim_.pack_start(*linha, Gtk::PACK_SHRINK);
  }
  camada(fim_, Gtk::ALIGN_CENTER, Gtk::ALIGN_CENTER);
  // 10. Error: the fixed message, retry and close. The error's own text may hold addresses.
  {
    textoDoErro_.set_text(t->playbackErrorCheckConnection());
    textoDoErro_.set_name("player_erro");
    textoDoErro_.set_margin_bottom(12);
    erro_.pack_start(textoDoErro_, Gtk::PACK_SHRINK);
    auto* linha = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    botao(*linha, "player_tentar_de_novo", t->retryAction(), "refresh",
          [this] { core::detach(screen_->retry(true), "PlayerScreen.retry"); });
    botao(*linha, "player_fechar_erro", t->closeAction(), "close", [this] { screen_->close(); });
    linha->set_halign(Gtk::ALIGN_CENTER);
    erro_.pack_start(*linha, Gtk::PACK_SHRINK);
  }
  camada(erro_, Gtk::ALIGN_CENTER, Gtk::ALIGN_CENTER);
  // 11. The mini-player's expand button.
  ui_kit::OpcoesDoBotaoDeIcone expandir;
  expandir.icone = "open_in_full";
  expandir.tooltip = t->closeAction();
  expandir.onPressed = [this] { screen_->toggleMiniPlayer(); };
  auto botaoExpandir = std::make_unique<ui_kit::BotaoDeIconeDesktop>(expandir);
  botaoExpandir->set_name("player_expandir");
  expandir_.pack_start(*botaoExpandir, Gtk::PACK_SHRINK);
  botoes_.push_back(std::move(botaoExpandir));
  expandir_.set_margin_top(8);
  expandir_.set_margin_end(8);
  camada(expandir_, Gtk::ALIGN_END, Gtk::ALIGN_START);
  for (Gtk::Container* c : {static_cast<Gtk::Container*>(&topo_), static_cast<Gtk::Container*>(&cartao_),
                            static_cast<Gtk::Container*>(&fim_), static_cast<Gtk::Container*>(&erro_),
                            static_cast<Gtk::Container*>(&expandir_)})
    for (auto* filho : c->get_children()) filho->show_all();
}

void PlayerScreenView::atualizar() {
  if (!screen_ || screen_->released()) return;
  auto& s = *screen_;
  bool mini = janela_ && janela_->miniPlayer();
  auto mostrar = [](Gtk::Widget& w, bool v) { w.set_visible(v); };
  mostrar(*indicador_, s.loadingShown());
  titulo_.set_text(s.topTitle());
  mostrar(topo_, s.controlsShown() && !mini);
  mostrar(base_, s.controlsShown() && !base_.get_children().empty());
  mostrar(mensagem_, !mensagem_.get_children().empty());
  mostrar(painel_, !painel_.get_children().empty());
  bool cartao = s.nextCardShown();
  if (cartao) proximo_.set_text(s.request().queue[s.currentIndex() + 1].title);
  mostrar(cartao_, cartao);
  mostrar(fim_, s.endOverlayShown());
  mostrar(erro_, s.errorText().has_value());
  mostrar(expandir_, mini);
  // The pointer is hidden while the controls are.
  if (auto w = get_window()) {
    if (s.controlsShown()) {
      w->set_cursor();
    } else {
      w->set_cursor(Gdk::Cursor::create(get_display(), Gdk::BLANK_CURSOR));
    }
  }
}

bool PlayerScreenView::on_key_press_event(GdkEventKey* ev) {
  if (ev->keyval == GDK_KEY_Escape) {
    screen_->escape();
    return true;
  }
  return Gtk::Overlay::on_key_press_event(ev);
}

void PlayerScreenView::on_map() {
  Gtk::Overlay::on_map();
  // Takes the focus when shown.
  Glib::signal_idle().connect_once(sigc::track_obj([this] { grab_focus(); }, *this));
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
