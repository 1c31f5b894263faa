/*
 * Holds the state of the full-window live channel view and turns keys, wheel, pointer and menu
 * choices into changes of channel, volume and window mode. Channel steps and typed digits are
 * first collected and then, after a short wait, end in sintonizar, which alone changes the current
 * channel once the view is built. Changes ask the owner to rebuild through reconstruir, and
 * activity passes through mostrarControles, which postpones hiding the controls. Window operations
 * run detached, so their continuations hold a lifetime token. The expected order is iniciar,
 * aposOPrimeiroQuadro after the first frame, then liberar, which the destructor also calls.
 */
#include "app/browse/estado_da_tela_ao_vivo_cheia.hpp"

#include <algorithm>
#include <cmath>

#include "app/browse/programa_ao_vivo.hpp"
#include "app/browse/regras_do_catalogo.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/playback/janela_do_player.hpp"
#include "app/playback/player_texts.hpp"
#include "app/shell/mapa_de_atalhos_da_janela.hpp"
#include "app/shell/preferencias_desktop.hpp"

namespace narvo::browse {

using M = l10n::GeneratedMessages;

using catalogue::ContentItem;

namespace {

namespace tecla {
constexpr std::uint32_t kPageUp = 0xff55, kPageDown = 0xff56, kUp = 0xff52, kDown = 0xff54, kLeft = 0xff51,
                        kRight = 0xff53, kEnter = 0xff0d, kKpEnter = 0xff8d, kEscape = 0xff1b, kBackspace = 0xff08,
                        kF11 = 0xffc8, kMudoDeMidia = 0x1008ff12;
// Lowercase keysyms are enough here, because tratarTecla folds capitals before comparing.
constexpr std::uint32_t kF = 0x66, kM = 0x6d, kL = 0x6c;
}  // namespace tecla

// Letters count alike in both cases.
std::uint32_t minusculaDaTecla(std::uint32_t k) { return k >= 0x41 && k <= 0x5a ? k + 0x20 : k; }

void soltarAoVivo(core::Task<void> tarefa, const char* contexto) { core::detach(std::move(tarefa), contexto); }

// A step of the keys and the wheel, kept on the hundredths so repeated steps land on 0 and 1.
double volumeNoPasso(double volume, double passo) { return std::round((volume + passo) * 100) / 100; }

// The callback captures the view, which may be released while the window operation is pending; the
// token is therefore tested after the wait, not before it.
core::Task<void> depoisDeAguardar(core::Task<void> operacao, core::LifetimeToken vida, std::function<void()> depois) {
  co_await operacao;
  if (vida && depois) depois();
}

core::Task<void> sairDaTelaCheiaEAbrirOMini(playback::JanelaDoPlayer* janela) {
  // Leaving full screen is awaited first, so the mini player is opened from a normal window.
  if (janela->telaCheia()) co_await janela->definirTelaCheia(false);
  co_await janela->abrirMiniPlayer();
}

}  // namespace

// Rounding matters: 0.29 * 100 is slightly below 29 in binary floating point, and cutting it off
// would show 28%.
std::string porcentagemDoVolume(double volume) { return std::to_string(std::lround(100 * volume)) + "%"; }

std::vector<std::size_t> canaisDoFiltro(const std::vector<ContentItem>& canais, std::string_view filtro) {
  const auto fichas = filterTokens(filtro);
  std::vector<std::size_t> indices;
  // Without tokens every channel matches, so the exact size is known; 64 is only a starting
  // capacity for a filtered list.
  indices.reserve(fichas.empty() ? canais.size() : 64);
  for (std::size_t i = 0; i < canais.size(); ++i)
    if (fichas.empty() || compactNameHasTokens(canais[i].compactSearchName(), fichas)) indices.push_back(i);
  return indices;
}

double deslocamentoDoPainel(std::size_t indice, double maximo) {
  // Subtracting the offset leaves some space above the chosen row. The inner max keeps the upper
  // bound from going below the lower one, which std::clamp requires.
  return std::clamp(double(indice) * kExtensaoDaLinhaDoPainel - kDeslocamentoDoPainel, 0.0, std::max(0.0, maximo));
}

std::string EstadoDaTelaAoVivoCheia::tituloDaJanela(const ContentItem& canal) {
  return std::string(canal.displayName()) + playback::kSufixoDoTituloDoPlayer;
}

EstadoDaTelaAoVivoCheia::EstadoDaTelaAoVivoCheia(std::vector<ContentItem> canais, int indiceInicial,
                                                 DependenciasDaTelaAoVivoCheia deps)
    : canais_(std::move(canais)),
      deps_(std::move(deps)),
      relogio_(deps_.relogio ? *deps_.relogio : core::defaultClock()),
      textos_(deps_.textos ? deps_.textos : l10n::currentLocalizations()),
      rastreador_(deps_.progresso, &relogio_, deps_.registrarTempo),
      timerDeOcultacao_(relogio_),
      timerDaMensagem_(relogio_),
      timerDoZap_(relogio_),
      timerDoNumero_(relogio_),
      pulso_(relogio_) {
  // The current channel and the index clamp below both need a non-empty list.
  if (canais_.empty()) throw std::invalid_argument("TelaAoVivoCheia needs at least one channel");
  // An index outside the list moves to the nearest end: with 10 channels, 12 becomes 9 and -1
  // becomes 0.
  indiceAtual_ = std::size_t(std::clamp(indiceInicial, 0, int(canais_.size()) - 1));
  ultimaAtividade_ = relogio_.now();
}

EstadoDaTelaAoVivoCheia::~EstadoDaTelaAoVivoCheia() { liberar(); }

void EstadoDaTelaAoVivoCheia::iniciar() {
  if (deps_.preferencias) {
    // Set directly rather than through definirVolume, so that loading the preferences neither
    // saves them again nor shows a message.
    volume.setValue(deps_.preferencias->volume());
    mudo_ = deps_.preferencias->mudo();
  }
  if (deps_.manterTelaAcesa) deps_.manterTelaAcesa();
  definirTitulo(canalAtual());
  pulso_.start(kPulsoAoVivo, [this] {
    if (montada_ && controlesVisiveis_) reconstruir();  // the programme times move on
  });
  reiniciarOcultacao();
}

void EstadoDaTelaAoVivoCheia::aposOPrimeiroQuadro() {
  if (!montada_) return;
  rastreador_.start(canalAtual());
  entrarEmTelaCheia();
}

void EstadoDaTelaAoVivoCheia::liberar() {
  // An explicit release is followed by the destructor's call; the flag keeps the window from being
  // restored twice.
  if (liberada_) return;
  liberada_ = true;
  montada_ = false;
  // Revoked before the window operations below, so that continuations still pending no longer call
  // into this view.
  vida_.revoke();
  timerDeOcultacao_.cancel();
  timerDaMensagem_.cancel();
  timerDoZap_.cancel();
  timerDoNumero_.cancel();
  pulso_.cancel();
  rastreador_.end();
  if (deps_.liberarTelaAcesa) deps_.liberarTelaAcesa();
  if (auto* janela = deps_.janela) {
    soltarAoVivo(janela->definirTitulo(kTituloDaJanela), "TelaAoVivoCheia.titulo");
    // Full screen is undone only when this view asked for it; a window that was already full
    // screen when the view opened stays so.
    if (telaCheiaPropria_ && janela->telaCheia())
      soltarAoVivo(janela->definirTelaCheia(false), "TelaAoVivoCheia.telaCheia");
    if (janela->miniPlayer()) soltarAoVivo(janela->sairDoMiniPlayer(), "TelaAoVivoCheia.miniPlayer");
  }
}

void EstadoDaTelaAoVivoCheia::reconstruir() {
  if (montada_ && deps_.reconstruir) deps_.reconstruir();
}

void EstadoDaTelaAoVivoCheia::definirTitulo(const ContentItem& canal) {
  if (deps_.janela) soltarAoVivo(deps_.janela->definirTitulo(tituloDaJanela(canal)), "TelaAoVivoCheia.titulo");
}

bool EstadoDaTelaAoVivoCheia::miniPlayer() const { return deps_.janela && deps_.janela->miniPlayer(); }
bool EstadoDaTelaAoVivoCheia::telaCheia() const { return deps_.janela && deps_.janela->telaCheia(); }

bool EstadoDaTelaAoVivoCheia::controlesMostrados() const {
  if (miniPlayer()) return true;
  // The controls hide only when three things hold together: the wait has passed, the player is
  // ready and the channel list is closed. While a channel is loading they therefore stay, whatever
  // controlesVisiveis_ says.
  return !(!controlesVisiveis_ && nivelDoPlayer_ == kNivelPronto && !listaAberta_);
}

bool EstadoDaTelaAoVivoCheia::barrasVisiveis() const { return controlesMostrados() && !miniPlayer(); }
bool EstadoDaTelaAoVivoCheia::painelVisivel() const { return listaAberta_ && !miniPlayer(); }

bool EstadoDaTelaAoVivoCheia::numeroExiste() const {
  if (numeroDigitado_.empty()) return false;
  return std::any_of(canais_.begin(), canais_.end(),
                     [&](const ContentItem& c) { return c.number() && *c.number() == numeroDigitado_; });
}

bool EstadoDaTelaAoVivoCheia::ehFavorito(const ContentItem& canal) const {
  return deps_.ehFavorito && deps_.ehFavorito(canal);
}

void EstadoDaTelaAoVivoCheia::mostrarControles() {
  ultimaAtividade_ = relogio_.now();
  // Only the change from hidden to visible needs a rebuild, but the hiding wait starts again on
  // each call.
  if (!controlesVisiveis_) {
    controlesVisiveis_ = true;
    reconstruir();
  }
  reiniciarOcultacao();
}

void EstadoDaTelaAoVivoCheia::reiniciarOcultacao() {
  timerDeOcultacao_.start(kOcultarControlesAoVivo, [this] {
    if (!montada_) return;
    // With the pointer on the controls, the list open or the player not ready, the timer is armed
    // again instead of dropped. Otherwise nothing would hide the controls once that reason had
    // passed.
    if (ponteiroNosControles_ || listaAberta_ || nivelDoPlayer_ != kNivelPronto) {
      reiniciarOcultacao();
      return;
    }
    if (controlesVisiveis_) {
      controlesVisiveis_ = false;
      reconstruir();
    }
  });
}

void EstadoDaTelaAoVivoCheia::zaparCanal(int passo) {
  const auto n = canais_.size();
  if (n < 2) return;
  const auto total = static_cast<long long>(n);
  // Steps count from the pending channel, so quick presses add up. With 10 channels and index 8
  // playing, three steps forward give 9, 0 and 1, and only 1 is tuned after the wait.
  const auto base = static_cast<long long>(indicePendente_.value_or(indiceAtual_));
  // The second remainder brings a negative step back into range: from 0 by -1 with 10 channels, -1
  // becomes 9.
  const long long alvo = ((base + passo) % total + total) % total;
  indicePendente_ = std::size_t(alvo);
  reconstruir();
  mostrarControles();
  timerDoZap_.start(kEsperaDoZap, [this] {
    if (montada_ && indicePendente_) sintonizar(*indicePendente_);
  });
}

void EstadoDaTelaAoVivoCheia::sintonizar(std::size_t indice) {
  if (indice >= canais_.size()) return;
  // A channel chosen from the list or by number replaces a pending step, which would otherwise
  // tune away from it moments later.
  timerDoZap_.cancel();
  const bool mudou = indice != indiceAtual_;
  indiceAtual_ = indice;
  indicePendente_.reset();
  // The level belonged to the previous channel. Resetting it keeps the controls shown until the
  // player reports ready again; when steps return to the playing channel, the level stays.
  if (mudou) nivelDoPlayer_ = kNivelOcioso;
  reconstruir();
  if (mudou) {
    rastreador_.start(canalAtual());  // closes the previous period
    definirTitulo(canalAtual());
  }
  mostrarControles();
}

void EstadoDaTelaAoVivoCheia::sintonizarPorId(const ContentItem& canal) {
  auto it = std::find(canais_.begin(), canais_.end(), canal);
  if (it != canais_.end()) sintonizar(std::size_t(it - canais_.begin()));
}

void EstadoDaTelaAoVivoCheia::digitarNumero(const std::string& digito) {
  if (numeroDigitado_.size() + digito.size() <= kMaximoDeDigitos)
    numeroDigitado_ += digito;
  else
    numeroDigitado_ = digito;  // a 5th digit starts a new number
  mostrarControles();
  // Each digit starts the wait again, so the number is confirmed only after a pause in typing.
  timerDoNumero_.start(kEsperaDoNumero, [this] {
    if (montada_) confirmarNumero();
  });
  reconstruir();
}

void EstadoDaTelaAoVivoCheia::confirmarNumero() {
  // Enter can confirm before the wait ends; the timer must not fire afterwards for a number typed
  // later.
  timerDoNumero_.cancel();
  if (numeroDigitado_.empty()) return;
  const std::string digitos = std::move(numeroDigitado_);
  // A moved-from string has an unspecified value, so it is cleared explicitly before the rebuild
  // reads it.
  numeroDigitado_.clear();
  reconstruir();
  // Exact text: a typed 07 is not channel 7.
  auto it = std::find_if(canais_.begin(), canais_.end(),
                         [&](const ContentItem& c) { return c.number() && *c.number() == digitos; });
  // A number that no channel carries leaves the current channel playing and shows a message with
  // the digits as typed.
  if (it != canais_.end())
    sintonizar(std::size_t(it - canais_.begin()));
  else
    mostrarMensagem(l10n::localizedOr(textos_, &M::channelLabel, "Canal") + " " + digitos, "search_off");
}

void EstadoDaTelaAoVivoCheia::apagarDigito() {
  if (numeroDigitado_.empty()) return;
  numeroDigitado_.pop_back();  // the timer keeps running; an empty entry confirms nothing
  reconstruir();
}

void EstadoDaTelaAoVivoCheia::mostrarMensagem(std::string texto, std::string icone) {
  mensagem.setValue(MensagemNaTela{std::move(texto), std::move(icone)});
  // A newer message replaces the shown one and gets the full display time, because the timer
  // starts again.
  timerDaMensagem_.start(kDuracaoDaMensagemAoVivo, [this] {
    if (montada_) mensagem.setValue(std::nullopt);
  });
}

void EstadoDaTelaAoVivoCheia::guardarVolumeEMudo() {
  if (!deps_.preferencias) return;
  soltarAoVivo(deps_.preferencias->definirVolume(volume.value()), "TelaAoVivoCheia.volume");
  soltarAoVivo(deps_.preferencias->definirMudo(mudo_), "TelaAoVivoCheia.mudo");
}

void EstadoDaTelaAoVivoCheia::definirVolume(double valor, bool comMensagem) {
  const double v = std::clamp(valor, 0.0, 1.0);
  volume.setValue(v);
  // Any volume above 0 ends the mute, whereas reaching 0 does not set it.
  if (mudo_ && v > 0) mudo_ = false;
  guardarVolumeEMudo();
  if (comMensagem) mostrarMensagem(porcentagemDoVolume(v), v > 0 ? "volume_up" : "volume_off");
  reconstruir();
}

void EstadoDaTelaAoVivoCheia::alternarMudo() {
  // The volume value is left alone, so turning the sound back on returns to the former level.
  mudo_ = !mudo_;
  if (deps_.preferencias) soltarAoVivo(deps_.preferencias->definirMudo(mudo_), "TelaAoVivoCheia.mudo");
  if (mudo_)
    mostrarMensagem(l10n::localizedOr(textos_, &M::soundMuted, "Sem som"), "volume_off");
  else
    mostrarMensagem(l10n::localizedOr(textos_, &M::soundOn, "Som ligado"), "volume_up");
  reconstruir();
}

void EstadoDaTelaAoVivoCheia::alternarListaDeCanais() {
  listaAberta_ = !listaAberta_;
  mostrarControles();
  // Closing the panel drops its filter and gives the keyboard back to the view; opening it brings
  // the current channel into sight.
  if (!listaAberta_) {
    if (deps_.limparFiltro) deps_.limparFiltro();
    if (deps_.focar) deps_.focar();
  } else if (deps_.rolarParaOAtual) {
    deps_.rolarParaOAtual();
  }
  // Needed even after mostrarControles, which does not rebuild when the controls were already
  // visible.
  reconstruir();
}

void EstadoDaTelaAoVivoCheia::entrarEmTelaCheia() {
  auto* janela = deps_.janela;
  if (!montada_ || !janela || janela->telaCheia() || janela->miniPlayer()) return;
  // Noted only once the window is known to be neither full screen nor mini, so liberar undoes just
  // what was done here.
  telaCheiaPropria_ = true;
  soltarAoVivo(depoisDeAguardar(janela->definirTelaCheia(true), vida_.token(), [this] { reconstruir(); }),
               "TelaAoVivoCheia.telaCheia");
}

void EstadoDaTelaAoVivoCheia::alternarTelaCheia() {
  auto* janela = deps_.janela;
  if (!montada_ || !janela) return;
  // In the mini player this command only leaves it; full screen takes another press.
  if (janela->miniPlayer()) {
    soltarAoVivo(janela->sairDoMiniPlayer(), "TelaAoVivoCheia.miniPlayer");
    return;
  }
  // Read before the toggle starts, since the window's state may change during it: ownership is
  // true when entering and false when leaving.
  telaCheiaPropria_ = !janela->telaCheia();
  soltarAoVivo(depoisDeAguardar(janela->alternarTelaCheia(), vida_.token(), [this] { reconstruir(); }),
               "TelaAoVivoCheia.telaCheia");
}

void EstadoDaTelaAoVivoCheia::abrirMiniPlayer() {
  auto* janela = deps_.janela;
  if (!montada_ || !janela) return;
  if (janela->miniPlayer()) {
    soltarAoVivo(depoisDeAguardar(janela->sairDoMiniPlayer(), vida_.token(), [this] { reconstruir(); }),
                 "TelaAoVivoCheia.miniPlayer");
    return;
  }
  // The window leaves full screen on the way to the mini player, so liberar has nothing of this
  // view's to undo.
  telaCheiaPropria_ = false;
  listaAberta_ = false;
  soltarAoVivo(depoisDeAguardar(sairDaTelaCheiaEAbrirOMini(janela), vida_.token(), [this] { reconstruir(); }),
               "TelaAoVivoCheia.miniPlayer");
  // Shows the closed list at once; the continuation above rebuilds again when the window has
  // changed.
  reconstruir();
}

std::vector<ui_kit::ItemDeMenuDesktop> EstadoDaTelaAoVivoCheia::itensDoMenu() {
  using ui_kit::ItemDeMenuDesktop;
  auto item = [](std::string rotulo, std::string icone, std::string atalho, std::function<void()> acao) {
    ItemDeMenuDesktop i;
    i.rotulo = std::move(rotulo);
    i.icone = std::move(icone);
    i.dicaDeAtalho = std::move(atalho);
    i.acao = std::move(acao);
    return i;
  };
  const auto vida = vida_.token();
  // A menu can stay open after the view is released, so each action first checks the token.
  auto se = [vida](std::function<void()> f) {
    return [vida, f = std::move(f)] {
      if (vida) f();
    };
  };
  // A copy, so the favourite action applies to the channel the menu was opened on, even if another
  // is tuned meanwhile.
  const ContentItem canal = canalAtual();
  const bool favorito = ehFavorito(canal);
  std::vector<ItemDeMenuDesktop> itens;
  itens.push_back(item(favorito ? l10n::localizedOr(textos_, &M::removeFromFavorites, "Remover dos Favoritos")
                                : l10n::localizedOr(textos_, &M::addToFavorites, "Adicionar aos Favoritos"),
                       favorito ? "star" : "star_border", "", se([this, canal] {
                         if (deps_.alternarFavorito) deps_.alternarFavorito(canal);
                       })));
  itens.push_back(ItemDeMenuDesktop::separador());
  itens.push_back(item(l10n::localizedOr(textos_, &M::nextAction, "Próximo"), "arrow_upward", "PgUp",
                       se([this] { zaparCanal(+1); })));
  itens.push_back(item(l10n::localizedOr(textos_, &M::previousAction, "Anterior"), "arrow_downward", "PgDn",
                       se([this] { zaparCanal(-1); })));
  itens.push_back(item(l10n::localizedOr(textos_, &M::channelsTitle, "Canais"), "list", "L",
                       se([this] { alternarListaDeCanais(); })));
  itens.push_back(ItemDeMenuDesktop::separador());
  itens.push_back(item(mudo_ ? l10n::localizedOr(textos_, &M::unmuteAction, "Ativar o som")
                             : l10n::localizedOr(textos_, &M::muteAction, "Silenciar"),
                       mudo_ ? "volume_up" : "volume_off", "M", se([this] { alternarMudo(); })));
  itens.push_back(item(l10n::localizedOr(textos_, &M::fullscreenAction, "Tela cheia"), "fullscreen", "F",
                       se([this] { alternarTelaCheia(); })));
  itens.push_back(ItemDeMenuDesktop::separador());
  itens.push_back(
      item(l10n::localizedOr(textos_, &M::backAction, "Voltar"), "arrow_back", "Esc", se([this] { sair(); })));
  return itens;
}

void EstadoDaTelaAoVivoCheia::abrirMenu(ui_kit::Ponto posicao) {
  if (!montada_ || !deps_.abrirMenu) return;
  deps_.abrirMenu(itensDoMenu(), posicao);
}

void EstadoDaTelaAoVivoCheia::sair() {
  if (saindo_) return;
  // Set before closing, so that a second Escape or menu choice cannot call fechar again.
  saindo_ = true;
  if (montada_ && deps_.fechar) deps_.fechar(canalAtual());
}

void EstadoDaTelaAoVivoCheia::definirPonteiroSobreControles(bool sobre) { ponteiroNosControles_ = sobre; }

void EstadoDaTelaAoVivoCheia::aoMoverPonteiro() {
  // Pointer events come in bursts; mostrarControles renews ultimaAtividade_, which limits the work
  // to once per interval.
  if (relogio_.now() - ultimaAtividade_ > kIntervaloDoMovimentoAoVivo) mostrarControles();
}

void EstadoDaTelaAoVivoCheia::aoRolar(double dy) {
  if (listaAberta_ && ponteiroNosControles_) return;  // the panel under the pointer scrolls
  // Scrolling down gives a positive dy and lowers the volume; definirVolume clamps the result to
  // 0..1.
  definirVolume(volumeNoPasso(volume.value(), dy >= 0 ? -kPassoDoVolumeAoVivo : kPassoDoVolumeAoVivo));
  mostrarControles();
}

void EstadoDaTelaAoVivoCheia::aoClicarNoVideo() {
  if (listaAberta_)
    alternarListaDeCanais();
  else
    mostrarControles();
}

void EstadoDaTelaAoVivoCheia::aoDuploCliqueNoVideo() { alternarTelaCheia(); }

void EstadoDaTelaAoVivoCheia::aoNivelDoPlayer(int nivel) {
  if (nivel == nivelDoPlayer_ || !montada_) return;
  nivelDoPlayer_ = nivel;
  reconstruir();
  // The hiding wait counts from the moment the player is ready, so the controls stay for a full
  // period after loading.
  if (nivel == kNivelPronto) reiniciarOcultacao();
}

bool EstadoDaTelaAoVivoCheia::tratarTecla(std::uint32_t keysym, unsigned modificadores, bool emCampoDeTexto) {
  if (!montada_) return false;
  // Recorded before any branch returns, so a key first pressed inside the text field also counts
  // as held. True means it was already down.
  const bool repeticao = teclasPresas_.press(keysym);
  const std::uint32_t k = minusculaDaTecla(keysym);
  // While the filter field has the focus, only the page keys change channel; false leaves the
  // other keys to the field.
  if (emCampoDeTexto) {
    if (k == tecla::kPageUp) zaparCanal(+1);
    else if (k == tecla::kPageDown) zaparCanal(-1);
    else return false;  // the field's own keys, its Escape included
    return true;
  }
  // The navigator's back request (Alt+Left) is this view's own way out.
  if (k == tecla::kLeft && (modificadores & shell::kAlt)) {
    sair();
    return true;
  }
  switch (k) {
    case tecla::kUp:
    case tecla::kPageUp:
      zaparCanal(+1);
      return true;
    case tecla::kDown:
    case tecla::kPageDown:
      zaparCanal(-1);
      return true;
    case tecla::kRight:
      definirVolume(volumeNoPasso(volume.value(), kPassoDoVolumeAoVivo));
      mostrarControles();
      return true;
    case tecla::kLeft:
      definirVolume(volumeNoPasso(volume.value(), -kPassoDoVolumeAoVivo));
      mostrarControles();
      return true;
    default:
      break;
  }
  if (repeticao) return true;  // held keys repeat only the six above
  if (auto digito = playback::digitOfKey(keysym)) {
    if (modificadores & shell::kCtrl) return false;  // Ctrl+digit is not a channel digit
    digitarNumero(std::to_string(*digito));
    return true;
  }
  switch (k) {
    case tecla::kEnter:
    case tecla::kKpEnter:
      // With no number typed, Enter is reported as unhandled and stays available to whoever
      // receives it next.
      if (numeroDigitado_.empty()) return false;
      confirmarNumero();
      return true;
    case tecla::kF:
    case tecla::kF11:
      alternarTelaCheia();
      mostrarControles();
      return true;
    case tecla::kM:
    case tecla::kMudoDeMidia:
      alternarMudo();
      mostrarControles();
      return true;
    case tecla::kL:
      alternarListaDeCanais();
      return true;
    case tecla::kEscape:
      // Each press undoes one layer, in this order: mini player, channel list, typed number, and
      // at last the view itself.
      if (miniPlayer()) {
        soltarAoVivo(depoisDeAguardar(deps_.janela->sairDoMiniPlayer(), vida_.token(), [this] { reconstruir(); }),
                     "TelaAoVivoCheia.miniPlayer");
      } else if (listaAberta_) {
        alternarListaDeCanais();
      } else if (!numeroDigitado_.empty()) {
        // The pending confirmation goes together with the digits, so nothing is tuned after the
        // entry is abandoned.
        timerDoNumero_.cancel();
        numeroDigitado_.clear();
        mostrarControles();
        reconstruir();
      } else {
        sair();
      }
      return true;
    case tecla::kBackspace:
      // Backspace has a meaning only during a number entry; otherwise it is passed on like any
      // unknown key.
      if (numeroDigitado_.empty()) return false;
      apagarDigito();
      mostrarControles();
      return true;
    default:
      return false;
  }
}

}  // namespace narvo::browse
