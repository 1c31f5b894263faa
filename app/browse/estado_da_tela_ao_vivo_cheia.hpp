#pragma once
// The full-screen live view's state and handlers, without GTK: zapping through the list it was
// opened with (380 ms debounce), channel numbers typed on the keyboard (at most 4 digits,
// confirmed after 1.6 s), volume and mute stored in the desktop preferences, the controls' 3 s
// hide rule, the 1.4 s on-screen message, the 20 s refresh, the channel panel, full screen and
// the mini-player, the watch period and the keep-awake lock. Everything it reaches outside is in
// DependenciasDaTelaAoVivoCheia, so tests drive it with a FakeClock; TelaAoVivoCheia
// (ui/tela_ao_vivo_cheia) draws it and forwards its input.
//
// Main thread only. Timer callbacks and window operations check that the view is still mounted.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/browse/live_watch_tracker.hpp"
#include "app/catalogue/content_item.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/periodic_timer.hpp"
#include "app/core/async/timer.hpp"
#include "app/core/async/value_notifier.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/playback/janela_do_player.hpp"
#include "app/playback/player_held_keys.hpp"
#include "app/playback/player_screen.hpp"
#include "app/ui_kit/item_de_menu_desktop.hpp"
#include "app/ui_kit/regras_de_toque.hpp"

namespace narvo::shell {
class PreferenciasDesktop;
}

namespace narvo::browse {

inline constexpr auto kEsperaDoZap = std::chrono::milliseconds(380);
inline constexpr auto kEsperaDoNumero = std::chrono::milliseconds(1600);
inline constexpr auto kOcultarControlesAoVivo = std::chrono::seconds(3);
inline constexpr auto kDuracaoDaMensagemAoVivo = std::chrono::milliseconds(1400);
inline constexpr auto kPulsoAoVivo = std::chrono::seconds(20);
inline constexpr auto kIntervaloDoMovimentoAoVivo = std::chrono::milliseconds(90);
inline constexpr double kPassoDoVolumeAoVivo = 0.05;
inline constexpr std::size_t kMaximoDeDigitos = 4;
inline constexpr double kExtensaoDaLinhaDoPainel = 66;
inline constexpr double kDeslocamentoDoPainel = 160;
inline constexpr double kLarguraDoMenuAoVivo = 260;
inline constexpr const char* kTituloDaJanela = "Narvo Player";

// Playback levels the video view reports.
enum NivelDoPlayerAoVivo : int { kNivelOcioso = 1, kNivelCarregando = 2, kNivelPronto = 3, kNivelTerminado = 4 };

// One on-screen message: a text and a Material icon name.
struct MensagemNaTela {
  std::string texto;
  std::string icone;
  bool operator==(const MensagemNaTela&) const = default;
};

// "NN%": round(100 v), halves away from zero.
std::string porcentagemDoVolume(double volume);
// The panel's list for a filter text: every index while the text has no search token, else the
// channels whose name holds every token.
std::vector<std::size_t> canaisDoFiltro(const std::vector<catalogue::ContentItem>& canais, std::string_view filtro);
// The panel's scroll offset for the row of `indice`: index × 66 − 160 within 0 … maximo.
double deslocamentoDoPainel(std::size_t indice, double maximo);

struct DependenciasDaTelaAoVivoCheia {
  core::Clock* relogio = nullptr;             // defaultClock() when null
  playback::JanelaDoPlayer* janela = nullptr;  // none: no window operations
  // Where volume and mute are read and stored; none keeps them in the view.
  std::shared_ptr<shell::PreferenciasDesktop> preferencias;
  // The watch period's progress provider and analytics sink (LiveWatchTracker's defaults).
  std::shared_ptr<library::ContentProgressProvider> progresso;
  LiveWatchTracker::Registro registrarTempo;
  // The keep-awake lock.
  std::function<void()> manterTelaAcesa;
  std::function<void()> liberarTelaAcesa;
  // XtreamProvider.isFavoriteChannel and ContentActions.toggleFavorite.
  std::function<bool(const catalogue::ContentItem&)> ehFavorito;
  std::function<void(const catalogue::ContentItem&)> alternarFavorito;
  // Opens the context menu (the kit's showContextMenu, 260 px wide).
  std::function<void(std::vector<ui_kit::ItemDeMenuDesktop>, ui_kit::Ponto)> abrirMenu;
  // Closes the route with the channel on air.
  std::function<void(const catalogue::ContentItem&)> fechar;
  // The view redraws from the state.
  std::function<void()> reconstruir;
  // The view's focus node takes the focus (the panel closed).
  std::function<void()> focar;
  // The panel's filter is emptied (the panel closed).
  std::function<void()> limparFiltro;
  // The panel opened: after the frame, scroll its list to the channel on air.
  std::function<void()> rolarParaOAtual;
  // The texts; the current set when null, and the built-in texts while there is none.
  l10n::AppLocalizationsPtr textos;
};

class EstadoDaTelaAoVivoCheia {
 public:
  // canais: not empty.
  EstadoDaTelaAoVivoCheia(std::vector<catalogue::ContentItem> canais, int indiceInicial,
                          DependenciasDaTelaAoVivoCheia deps);
  ~EstadoDaTelaAoVivoCheia();
  EstadoDaTelaAoVivoCheia(const EstadoDaTelaAoVivoCheia&) = delete;
  EstadoDaTelaAoVivoCheia& operator=(const EstadoDaTelaAoVivoCheia&) = delete;

  // Before the first frame: preferences, wake lock, title, refresh and hide timers.
  void iniciar();
  // After the first frame: the watch period, then full screen.
  void aposOPrimeiroQuadro();
  // Dispose: timers, watch period, wake lock, title, own full screen, mini-player. Once.
  void liberar();

  void sintonizar(std::size_t indice);
  void sintonizarPorId(const catalogue::ContentItem& canal);
  void zaparCanal(int passo);
  void mostrarControles();
  void reiniciarOcultacao();
  void alternarListaDeCanais();
  void alternarMudo();
  void definirVolume(double valor, bool comMensagem = true);
  void mostrarMensagem(std::string texto, std::string icone);
  void digitarNumero(const std::string& digito);
  void confirmarNumero();
  void apagarDigito();
  void entrarEmTelaCheia();
  void alternarTelaCheia();
  void abrirMiniPlayer();
  void abrirMenu(ui_kit::Ponto posicao);
  std::vector<ui_kit::ItemDeMenuDesktop> itensDoMenu();
  void sair();

  // Input over the view.
  void definirPonteiroSobreControles(bool sobre);
  void aoMoverPonteiro();
  // dy: vertical scroll delta (positive = wheel down).
  void aoRolar(double dy);
  void aoClicarNoVideo();
  void aoDuploCliqueNoVideo();
  void aoNivelDoPlayer(int nivel);
  // A key press (X keysym, shell::KeyModifier bits). emCampoDeTexto: the focus is in the
  // panel's filter. False: not handled.
  bool tratarTecla(std::uint32_t keysym, unsigned modificadores, bool emCampoDeTexto = false);
  void soltarTecla(std::uint32_t keysym) { teclasPresas_.release(keysym); }
  void soltarTodasAsTeclas() { teclasPresas_.clear(); }

  // What the view draws.
  const std::vector<catalogue::ContentItem>& canais() const { return canais_; }
  std::size_t indiceAtual() const { return indiceAtual_; }
  std::optional<std::size_t> indicePendente() const { return indicePendente_; }
  const catalogue::ContentItem& canalAtual() const { return canais_[indiceAtual_]; }
  // The pending channel while zapping, else the one on air.
  const catalogue::ContentItem& canalMostrado() const { return canais_[indicePendente_.value_or(indiceAtual_)]; }
  const std::string& numeroDigitado() const { return numeroDigitado_; }
  // Some channel's number is exactly the digits typed.
  bool numeroExiste() const;
  bool controlesVisiveis() const { return controlesVisiveis_; }
  // Shown unless hidden while playing with the panel closed; always in mini-player mode.
  bool controlesMostrados() const;
  // The top bar and the overlay: shown and not in mini-player mode.
  bool barrasVisiveis() const;
  bool cursorVisivel() const { return controlesMostrados(); }
  bool painelVisivel() const;
  bool miniPlayer() const;
  bool telaCheia() const;
  bool ponteiroNosControles() const { return ponteiroNosControles_; }
  bool mudo() const { return mudo_; }
  // What the video plays at (0 while muted).
  double volumeTocado() const { return mudo_ ? 0.0 : volume.value(); }
  bool listaAberta() const { return listaAberta_; }
  bool telaCheiaPropria() const { return telaCheiaPropria_; }
  bool saindo() const { return saindo_; }
  bool montada() const { return montada_; }
  int nivelDoPlayer() const { return nivelDoPlayer_; }
  bool ehFavorito(const catalogue::ContentItem& canal) const;
  LiveWatchTracker& rastreador() { return rastreador_; }
  // Null while no set is installed: read through l10n::localizedOr.
  const l10n::AppLocalizationsPtr& textos() const { return textos_; }
  // The window title for a channel.
  static std::string tituloDaJanela(const catalogue::ContentItem& canal);

  core::ValueNotifier<double> volume{1.0};
  core::ValueNotifier<std::optional<MensagemNaTela>> mensagem;

 private:
  void reconstruir();
  void definirTitulo(const catalogue::ContentItem& canal);
  void guardarVolumeEMudo();

  std::vector<catalogue::ContentItem> canais_;
  DependenciasDaTelaAoVivoCheia deps_;
  core::Clock& relogio_;
  l10n::AppLocalizationsPtr textos_;
  LiveWatchTracker rastreador_;
  core::LifetimeGuard vida_;
  core::Timer timerDeOcultacao_;
  core::Timer timerDaMensagem_;
  core::Timer timerDoZap_;
  core::Timer timerDoNumero_;
  core::PeriodicTimer pulso_;
  playback::PlayerHeldKeys teclasPresas_;
  core::TimePoint ultimaAtividade_;
  std::size_t indiceAtual_ = 0;
  std::optional<std::size_t> indicePendente_;
  std::string numeroDigitado_;
  bool controlesVisiveis_ = true;
  bool ponteiroNosControles_ = false;
  bool mudo_ = false;
  bool listaAberta_ = false;
  bool telaCheiaPropria_ = false;
  bool saindo_ = false;
  bool montada_ = true;
  bool liberada_ = false;
  int nivelDoPlayer_ = kNivelOcioso;
};

}  // namespace narvo::browse
