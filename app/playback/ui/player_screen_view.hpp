#pragma once
// The full-window player page: the PlayerScreen state drawn as eleven layers on an overlay, back
// to front: the platform view on black, the click layer, the buffering indicator, then slots for
// the top bar, the bottom bar, the on-screen message, the info panel, the next-episode card, the
// end and error overlays and the mini-player's expand button. The page itself is the focus node
// "player": it takes the keys of the player's table and leaves the others to the window's map;
// clicks, the wheel and pointer movement over the picture go to the screen's controls.
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <memory>
#include <optional>

#include "app/playback/buffer_do_gerenciador.hpp"
#include "app/playback/janela_do_player.hpp"
#include "app/playback/janela_do_player_desktop.hpp"
#include "app/playback/player_screen.hpp"
#include "app/playback/ui/next_episode_card.hpp"
#include "app/playback/ui/playback_ended_overlay.hpp"
#include "app/playback/ui/playback_error_overlay.hpp"
#include "app/playback/ui/player_auto_hide.hpp"
#include "app/playback/ui/player_bottom_bar.hpp"
#include "app/playback/ui/player_icon_button.hpp"
#include "app/playback/ui/player_info_panel.hpp"
#include "app/playback/ui/player_key_overlay.hpp"
#include "app/playback/ui/player_message_toast.hpp"
#include "app/playback/ui/player_platform_view.hpp"
#include "app/playback/ui/player_top_bar.hpp"

namespace narvo::ui_kit {
class IndicadorDeBuffer;
class BotaoDesktop;
class BotaoDeIconeDesktop;
}  // namespace narvo::ui_kit

namespace narvo::playback {

namespace test {
struct PlayerScreenViewTestAccess;
}

// Subscribes to the application-lifecycle notifications; answers the unsubscription.
using LifecycleObserver = std::function<std::function<void()>(std::function<void(AppLifecycle)>)>;

struct PlayerScreenViewOptions {
  // Filled from the provider scope and the process's services when empty.
  PlayerScreenDeps deps;
  // Where the lifecycle notifications come from; none observed when empty.
  LifecycleObserver watchLifecycle;
  PlayerPlatformViewOptions platform;
  // Volume, mute, speed and audio device from the scope's PreferenciasDesktop when it has one.
  bool scopePreferences = true;
};

// The process's default lifecycle source: core::AppLifecycleNotifier, which the window
// service sets from the window's events. Tests may replace it.
LifecycleObserver& fonteDoCicloDeVida();

class PlayerScreenView : public PlayerKeyOverlay {
 public:
  explicit PlayerScreenView(PlaybackRequest request, PlayerScreenViewOptions opcoes = {});
  ~PlayerScreenView() override;

 protected:
  bool handlePlayerKey(guint keyval, unsigned modifiers) override;
  void releasePlayerKey(guint keyval) override;
  void releaseAllPlayerKeys() override;
  void on_map() override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  friend struct test::PlayerScreenViewTestAccess;

  // Re-reads the screen's state into the layers.
  void atualizar();
  // The layers bottom to top; montarCamadas calls the rest in order.
  void montarCamadas();
  void montarCliques();
  void montarBarras();
  void montarSobreposicoes();
  void camada(Gtk::Widget& w, Gtk::Align h, Gtk::Align v, bool passa = false);
  // Neither bar is fading in or out.
  bool barrasAssentadas() const;
  // The window of a bar's control under a point of the root window, if any.
  GdkWindow* controleSob(double xRaiz, double yRaiz);
  void atualizarCartao();

  std::unique_ptr<JanelaDoPlayerDesktop> janelaDesktop_;
  std::unique_ptr<BufferDoGerenciador> bufferDoGerenciador_;
  JanelaDoPlayer* janela_ = nullptr;
  std::unique_ptr<PlayerScreen> screen_;
  std::unique_ptr<PlayerPlatformView> plataforma_;
  Gtk::EventBox cliques_;
  // A press the click layer passed on to a control: its release (and a drag) follow it there.
  struct PressaoDaBarra {
    Glib::RefPtr<Gdk::Window> janela;
    guint botao = 0;
  };
  std::optional<PressaoDaBarra> pressaoDaBarra_;
  std::unique_ptr<ui_kit::IndicadorDeBuffer> indicador_;
  Gtk::Box topo_{Gtk::ORIENTATION_HORIZONTAL}, base_{Gtk::ORIENTATION_HORIZONTAL},
      mensagem_{Gtk::ORIENTATION_HORIZONTAL}, painel_{Gtk::ORIENTATION_VERTICAL}, cartao_{Gtk::ORIENTATION_HORIZONTAL},
      fim_{Gtk::ORIENTATION_VERTICAL}, erro_{Gtk::ORIENTATION_VERTICAL}, expandir_{Gtk::ORIENTATION_HORIZONTAL};
  std::unique_ptr<PlayerTopBar> barraSuperior_;
  std::unique_ptr<PlayerBottomBar> barraInferior_;
  std::unique_ptr<PlayerAutoHide> ocultarTopo_, ocultarBase_;
  std::unique_ptr<PlayerMessageToast> mensagemNaTela_;
  std::unique_ptr<PlayerInfoPanel> painelDeInformacoes_;
  std::unique_ptr<NextEpisodeCard> cartaoDoProximo_;
  std::unique_ptr<PlaybackEndedOverlay> sobreposicaoDoFim_;
  std::unique_ptr<PlaybackErrorOverlay> sobreposicaoDoErro_;
  std::unique_ptr<PlayerIconButton> botaoExpandir_;
  std::shared_ptr<shell::PreferenciasDesktop> preferencias_;
  core::ChangeNotifier::ListenerId ouvinteDaMensagem_ = 0, ouvinteDaPosicao_ = 0;
  bool cartaoMostrado_ = false;
  std::function<void()> pararCiclo_;
  core::ChangeNotifier* janelaObservada_ = nullptr;
  core::ChangeNotifier::ListenerId ouvinteDaJanela_ = 0;
  core::LifetimeGuard vida_;
};

}  // namespace narvo::playback
