#pragma once
// The full-screen live view, the route "/ao-vivo" of the root navigator (fades in over 140 ms,
// out over 200 ms): one channel over the whole window with the channels it was opened with. It
// draws EstadoDaTelaAoVivoCheia as layers on black: the live video (always active), the clicks
// layer, the player's top bar, the bottom overlay (SobreposicaoAoVivo), the on-screen message,
// the typed channel number, the sliding channel panel (PainelDeCanais, 380 px) and, in the
// mini-player, the restore button. The view is the focus node "aoVivoCheia"; keys it leaves go
// to the window's map, never to the shell below it.
//
// The live TV page opens it with abrirTelaAoVivoCheia and gets back the channel on air. Main
// thread.
#include <gtkmm/box.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/browse/estado_da_tela_ao_vivo_cheia.hpp"
#include "app/catalogue/content_item.hpp"
#include "app/core/async/task.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/playback/janela_do_player.hpp"
#include "app/playback/ui/player_auto_hide.hpp"
#include "app/playback/ui/player_icon_button.hpp"
#include "app/playback/ui/player_key_overlay.hpp"
#include "app/playback/ui/player_message_toast.hpp"
#include "app/playback/ui/player_top_bar.hpp"
#include "app/playback/ui/player_video_view.hpp"
#include "app/playback/ui/player_volume_control.hpp"
#include "app/ui_kit/ui/campo_de_texto_desktop.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/virtual_grid.hpp"

namespace narvo::ui_kit {
class DesktopNavigator;
class VirtualGrid;
class CampoDeTextoDesktop;
}  // namespace narvo::ui_kit
namespace narvo::shell {
class JanelaDesktop;
}
namespace narvo::playback {
class PlayerTopBar;
class PlayerAutoHide;
class PlayerMessageToast;
class PlayerVolumeControl;
class PlayerIconButton;
}  // namespace narvo::playback

namespace narvo::browse {

using catalogue::ContentItem;

// The sliding channel list: header with the count and a close button, the filter field and the
// rows on a virtual list (extent 66), on near-black with a thin line at its left edge.
class PainelDeCanais : public Gtk::EventBox {
 public:
  struct Acoes {
    std::function<void(const ContentItem&)> aoEscolher;
    std::function<void()> aoFechar;
    std::function<void(bool)> aoPonteiro;
    std::function<void(int)> aoZapar;
  };

  // t: null for the built-in texts.
  PainelDeCanais(const std::vector<ContentItem>& canais, const l10n::AppLocalizationsPtr& t, Acoes acoes);

  void definirAtual(std::size_t indice) {
    if (indice == atual_) return;
    atual_ = indice;
    grade_->reload();
  }
  // The filter emptied (the panel closed).
  void limparFiltro() {
    if (filtro_->get_length() > 0) filtro_->set_text("");
  }
  // After the frame: the row on air at 66 × index − 160, when the list is attached.
  void rolarParaOAtual();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void fechar() {
    if (acoes_.aoFechar) acoes_.aoFechar();
  }
  void filtrar();

  const std::vector<ContentItem>& canais_;
  Acoes acoes_;
  Glib::RefPtr<Gtk::EntryBuffer> filtro_;
  std::vector<std::size_t> lista_;
  std::size_t atual_ = std::size_t(-1);
  Gtk::Box coluna_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label titulo_, contagem_, vazio_;
  std::unique_ptr<playback::PlayerIconButton> fechar_;
  std::unique_ptr<ui_kit::CampoDeTextoDesktop> campo_;
  std::unique_ptr<ui_kit::VirtualGrid> grade_;
};

inline constexpr const char* kRotaAoVivo = "/ao-vivo";
inline constexpr int kEntradaDoAoVivoMs = 140;
inline constexpr int kSaidaDoAoVivoMs = 200;
inline constexpr double kLarguraDoPainelDeCanais = 380;
inline constexpr double kDeslocamentoDoPainelFechado = 400;
inline constexpr int kDuracaoDoPainelMs = 200;

struct OpcoesDaTelaAoVivoCheia {
  // Filled from the provider scope and the process's services where empty.
  DependenciasDaTelaAoVivoCheia deps;
  // The video view's engine, clock and lifecycle (tests); its onQuality is the view's.
  playback::PlayerVideoViewOptions video;
  // The stream address of a channel; liveStreamUrl of the scope's XtreamProvider when empty.
  std::function<std::optional<std::string>(const catalogue::ContentItem&)> enderecoDoCanal;
};

class SobreposicaoAoVivo;

namespace test {
struct TelaAoVivoCheiaTestAccess;
}

class TelaAoVivoCheia : public playback::PlayerKeyOverlay {
  // The tests reach the layers through it.
  friend struct test::TelaAoVivoCheiaTestAccess;

 public:
  TelaAoVivoCheia(std::vector<catalogue::ContentItem> canais, int indiceInicial, OpcoesDaTelaAoVivoCheia opcoes = {});
  ~TelaAoVivoCheia() override;

  EstadoDaTelaAoVivoCheia& estado() { return *estado_; }
  // The pointer entered or left the top bar, the overlay or the panel.
  void definirPonteiroSobreControles(bool sobre);
  // Draws the state again.
  void atualizar();

 protected:
  bool handlePlayerKey(guint keyval, unsigned modifiers) override;
  void releasePlayerKey(guint keyval) override;
  void releaseAllPlayerKeys() override;
  bool on_scroll_event(GdkEventScroll* ev) override;
  void on_map() override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  // The layers bottom to top; montarCamadas lays the picture and calls the rest in order.
  void montarCamadas();
  void montarCliques();
  void montarBarras();
  void montarAvisos();
  void montarPainel();
  void camada(Gtk::Widget& w, Gtk::Align h, Gtk::Align v, bool passa = false);
  bool posicionar(Gtk::Widget* filho, Gdk::Rectangle& onde);
  void animarPainel(bool aberto);
  void atualizarVideo();
  bool rolar(GdkEventScroll* ev);

  OpcoesDaTelaAoVivoCheia opcoes_;
  std::unique_ptr<playback::JanelaDoPlayer> janelaDoPlayer_;
  shell::JanelaDesktop* janelaObservada_ = nullptr;
  core::ChangeNotifier::ListenerId ouvinteDaJanela_ = 0;
  std::unique_ptr<EstadoDaTelaAoVivoCheia> estado_;
  playback::PlayerVideoView* video_ = nullptr;
  std::optional<std::string> enderecoAtual_;
  double volumeTocado_ = -1;
  Gtk::EventBox cliques_;
  std::unique_ptr<playback::PlayerTopBar> barraSuperior_;
  std::unique_ptr<playback::PlayerAutoHide> ocultarTopo_;
  std::unique_ptr<SobreposicaoAoVivo> sobreposicao_;
  std::unique_ptr<playback::PlayerAutoHide> ocultarBase_;
  std::unique_ptr<playback::PlayerMessageToast> mensagem_;
  Gtk::Box caixaDaMensagem_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box caixaDoNumero_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label rotuloDoNumero_, digitos_;
  std::unique_ptr<PainelDeCanais> painel_;
  std::unique_ptr<playback::PlayerIconButton> restaurar_;
  Gtk::Box caixaDoRestaurar_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label aoVivo_;
  double abertura_ = 0, deAbertura_ = 0;
  bool painelAlvo_ = false;
  bool primeiroQuadro_ = false;
  ui_kit::FrameTicker tiqueDoPainel_{*this};
  std::vector<ui_kit::NotifierConnection> ligacoes_;
  core::ChangeNotifier::ListenerId ouvinteDaMensagem_ = 0;
  core::LifetimeGuard vida_;
};

// Pushes "/ao-vivo" with the view over everything on the root navigator (`raiz`, else
// DesktopNavigator::root()) and completes when it closes, with the channel that was on air; none
// when the page went without one (the navigator went away). Throws when no navigator is mounted.
core::Task<std::optional<catalogue::ContentItem>> abrirTelaAoVivoCheia(std::vector<catalogue::ContentItem> canais,
                                                                       int indiceInicial,
                                                                       ui_kit::DesktopNavigator* raiz = nullptr,
                                                                       OpcoesDaTelaAoVivoCheia opcoes = {});

}  // namespace narvo::browse
