/*
 * Puts live television over the whole page, as a picture with layers for clicks, bars, messages,
 * the typed number and the channel panel stacked on it, plus the coroutine that opens it and waits
 * for the channel it closes with. Handlers turn pointer, wheel and key events into calls on
 * estado_, which takes the decisions; changes reported by the state, window, catalogue or guide
 * come back through atualizar(), which copies them into the widgets. The constructor has to
 * complete the dependencies before it makes estado_, and to build the layers after it. The panel
 * keeps its filtered rows as indices into the full channel list.
 */
#include "app/browse/ui/tela_ao_vivo_cheia.hpp"
#include "app/browse/regras_do_catalogo.hpp"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <any>
#include <cmath>

#include "app/browse/estado_da_tela_ao_vivo_cheia.hpp"
#include "app/browse/programa_ao_vivo.hpp"
#include "app/browse/ui/content_actions.hpp"
#include "app/browse/ui/linha_de_canal.hpp"
#include "app/browse/ui/linhas_ao_vivo.hpp"
#include "app/browse/ui/sobreposicao_ao_vivo.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/settings/settings_provider.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/library/content_progress_provider.hpp"
#include "app/playback/janela_do_player_desktop.hpp"
#include "app/playback/screen_awake_lock.hpp"
#include "app/playback/ui/player_auto_hide.hpp"
#include "app/playback/ui/player_icon_button.hpp"
#include "app/playback/ui/player_message_toast.hpp"
#include "app/playback/ui/player_top_bar.hpp"
#include "app/shell/janela_desktop.hpp"
#include "app/shell/mapa_de_atalhos_da_janela.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/sources/epg_service.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/ui/campo_de_texto_desktop.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/lista_de_opcoes_desktop.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "app/ui_kit/ui/virtual_grid.hpp"

namespace narvo::browse {

using M = l10n::GeneratedMessages;

using catalogue::ContentItem;

namespace {

// cubic-bezier(0.215, 0.61, 0.355, 1): the panel's slide.
double curvaDoPainel(double t) {
  // The curve gives x and y in terms of a parameter s, so s is first searched for where x(s)
  // equals the elapsed share t, and y(s) is the answer. At t = 0.5 the search ends near s = 0.665
  // and y is about 0.875: halfway through the time the panel has made seven eighths of its way.
  constexpr double x1 = 0.215, y1 = 0.61, x2 = 0.355, y2 = 1.0;
  auto bx = [&](double s) { return 3 * (1 - s) * (1 - s) * s * x1 + 3 * (1 - s) * s * s * x2 + s * s * s; };
  auto by = [&](double s) { return 3 * (1 - s) * (1 - s) * s * y1 + 3 * (1 - s) * s * s * y2 + s * s * s; };
  double lo = 0, hi = 1, s = t;
  // Thirty halvings leave an error in s of about one part in 2^30, far below a pixel. The ends are
  // therefore approached rather than hit exactly, which the rounding in posicionar() absorbs.
  for (int i = 0; i < 30; ++i) {  // x(s) is monotonic: bisection is enough
    s = (lo + hi) / 2;
    if (bx(s) < t) lo = s; else hi = s;
  }
  return by(s);
}

}  // namespace

// ---- TelaAoVivoCheia

TelaAoVivoCheia::TelaAoVivoCheia(std::vector<ContentItem> canais, int indiceInicial, OpcoesDaTelaAoVivoCheia opcoes)
    : opcoes_(std::move(opcoes)) {
  set_name("aoVivoCheia");
  set_can_focus(true);
  get_style_context()->add_class("nv-ao-vivo-cheia");
  add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
  auto& escopo = ui_kit::scopeOf(this);
  auto& d = opcoes_.deps;
  // Dependencies passed in by the caller win; the blocks from here on fill just the empty ones.
  // janelaObservada_ is set in this branch alone, so with a window supplied from outside the page
  // adds no window listener of its own and has none to remove.
  if (!d.janela) {
    auto janela = escopo.findOrNull<shell::JanelaDesktop>();
    janelaObservada_ = janela ? janela.get() : &shell::JanelaDesktop::instance();
    janelaDoPlayer_ = std::make_unique<playback::JanelaDoPlayerDesktop>(*janelaObservada_);
    d.janela = janelaDoPlayer_.get();
  }
  if (!d.preferencias) d.preferencias = escopo.findOrNull<shell::PreferenciasDesktop>();
  if (!d.progresso) d.progresso = escopo.findOrNull<library::ContentProgressProvider>();
  if (!d.manterTelaAcesa) d.manterTelaAcesa = [] { playback::ScreenAwakeLock::instance().manterTelaAcesa(); };
  if (!d.liberarTelaAcesa) d.liberarTelaAcesa = [] { playback::ScreenAwakeLock::instance().liberarTelaAcesa(); };
  if (!d.ehFavorito) {
    // A weak reference keeps this callback from prolonging the provider's life; once the provider
    // is gone every channel counts as not favourite.
    std::weak_ptr<catalogue::XtreamProvider> fraco = escopo.findOrNull<catalogue::XtreamProvider>();
    d.ehFavorito = [fraco](const ContentItem& c) {
      auto p = fraco.lock();
      return p && p->isFavoriteChannel(c.id());
    };
  }
  // These callbacks are plain functions and cannot await, so the coroutines they start are
  // detached and run on by themselves.
  if (!d.alternarFavorito)
    d.alternarFavorito = [this](const ContentItem& c) {
      core::detach(ContentActions::toggleFavorite(this, c), "TelaAoVivoCheia.favorito");
    };
  if (!d.abrirMenu)
    d.abrirMenu = [this](std::vector<ui_kit::ItemDeMenuDesktop> itens, ui_kit::Ponto p) {
      core::detach(ui_kit::showContextMenu(this, std::move(itens), p, kLarguraDoMenuAoVivo), "TelaAoVivoCheia.menu");
    };
  if (!d.fechar)
    d.fechar = [this](const ContentItem& c) {
      // The std::any must hold exactly a ContentItem, because abrirTelaAoVivoCheia() recognises
      // the result by that type and reports no channel for anything else.
      if (auto* nav = ui_kit::DesktopNavigator::of(this)) nav->closePage(this, std::any(c));
    };
  // The caller's callback is taken out first and then wrapped, so it still runs, ahead of this
  // page's own refresh. Assigning the new one directly would lose it.
  auto reconstruir = std::move(d.reconstruir);
  d.reconstruir = [this, reconstruir] {
    if (reconstruir) reconstruir();
    atualizar();
  };
  d.focar = [this] { grab_focus(); };
  // The panel is built later than the state that receives these callbacks, hence the null checks:
  // a call during construction does nothing.
  d.limparFiltro = [this] {
    if (painel_) painel_->limparFiltro();
  };
  d.rolarParaOAtual = [this] {
    if (painel_) painel_->rolarParaOAtual();
  };
  if (!opcoes_.enderecoDoCanal) {
    std::weak_ptr<catalogue::XtreamProvider> fraco = escopo.findOrNull<catalogue::XtreamProvider>();
    std::weak_ptr<core::SettingsProvider> ajustes = escopo.findOrNull<core::SettingsProvider>();
    // Yields no address when the provider is gone or building the URL throws. With settings at
    // hand the address follows them; without them the "ts" form is requested.
    opcoes_.enderecoDoCanal = [fraco, ajustes](const ContentItem& c) -> std::optional<std::string> {
      auto p = fraco.lock();
      if (!p) return std::nullopt;
      try {
        if (auto s = ajustes.lock()) return catalogue::liveStreamUrl(*p, *s, std::string(c.id()));
        return p->buildStreamUrl(std::string(c.id()), "live", "ts");
      } catch (const std::exception&) {
        return std::nullopt;  // no active account: the placeholder
      }
    };
  }
  // All the defaults above must be in place by now, since the state is constructed from these
  // dependencies. The layers come next because they read its texts, channels and volume while
  // being built.
  estado_ = std::make_unique<EstadoDaTelaAoVivoCheia>(std::move(canais), indiceInicial, opcoes_.deps);
  montarCamadas();
  if (janelaObservada_) ouvinteDaJanela_ = janelaObservada_->addListener([this] { atualizar(); });
  if (auto catalogo = escopo.findOrNull<catalogue::XtreamProvider>())
    ligacoes_.emplace_back(*catalogo, catalogo->addListener([this] { atualizar(); }));
  if (auto guia = escopo.findOrNull<sources::EpgService>())
    ligacoes_.emplace_back(*guia, guia->addListener([this] { atualizar(); }));
  // Started once layers and listeners exist, so whatever it triggers finds widgets to act on. The
  // refresh after it gives them their first full contents.
  estado_->iniciar();
  atualizar();
}

TelaAoVivoCheia::~TelaAoVivoCheia() {
  // Callbacks are cut off before anything they use is taken apart: the guard, then the window,
  // catalogue and guide listeners, then the message listener, and after those the state is
  // released. The message listener writes to mensagem_ and its box, so it must not outlive them.
  vida_.revoke();
  if (janelaObservada_) janelaObservada_->removeListener(ouvinteDaJanela_);
  ligacoes_.clear();
  estado_->mensagem.removeListener(ouvinteDaMensagem_);
  estado_->liberar();
  // The layers are members: out of the overlay before they go. The picture is managed, and
  // gtkmm's remove() keeps a managed widget alive: freed here, its player with it.
  for (auto* w : get_children()) Gtk::Container::remove(*w);
  // remove() has already detached the picture from the overlay, so this delete is its only one.
  // Without it the player would live on after the page.
  delete video_;
  video_ = nullptr;
}

// Adds one layer above those added before, so the order of the calls in montarCamadas() is the
// stacking order. With passa set, pointer events go through the layer to what lies beneath.
void TelaAoVivoCheia::camada(Gtk::Widget& w, Gtk::Align h, Gtk::Align v, bool passa) {
  w.set_no_show_all(true);  // each layer's visibility follows the state alone
  w.set_halign(h);
  w.set_valign(v);
  add_overlay(w);
  if (passa) set_overlay_pass_through(w, true);
}

void TelaAoVivoCheia::montarCamadas() {
  // 1. The picture, always active.
  auto video = opcoes_.video;
  // Copied before the member is overwritten, so a quality callback supplied in the options is
  // still told the level, and before the state is.
  auto aoNivel = video.onQuality;
  video.onQuality = [this, aoNivel](int nivel) {
    if (aoNivel) aoNivel(nivel);
    estado_->aoNivelDoPlayer(nivel);
  };
  // The view starts with empty inputs; atualizarVideo() below gives it the address and volume of
  // the current channel.
  video_ = Gtk::manage(new playback::PlayerVideoView(playback::PlayerVideoViewInputs{}, std::move(video)));
  add(*video_);
  video_->show();
  atualizarVideo();
  // 2. Clicks, double clicks, right clicks and movement over the video.
  montarCliques();
  // 3. The top bar and 4. the bottom overlay.
  montarBarras();
  // 5. The on-screen message and 6. the typed number.
  montarAvisos();
  // 7. The channel panel and 8. the mini-player's restore button.
  montarPainel();
}

void TelaAoVivoCheia::montarCliques() {
  // The box needs events but no drawing, so it gets an input-only window and the picture stays
  // visible through it.
  cliques_.set_visible_window(false);
  cliques_.set_name("ao_vivo_cliques");
  cliques_.add_events(Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
  cliques_.signal_motion_notify_event().connect([this](GdkEventMotion*) {
    estado_->aoMoverPonteiro();
    return false;
  });
  cliques_.signal_button_press_event().connect([this](GdkEventButton* ev) {
    // GTK delivers both plain presses of a double click before this event, so aoClicarNoVideo()
    // has already run twice by the time aoDuploCliqueNoVideo() is called.
    if (ev->button == 1 && ev->type == GDK_2BUTTON_PRESS) {
      estado_->aoDuploCliqueNoVideo();
      return true;
    }
    // Triple clicks and double clicks of other buttons are swallowed here, so they don't count as
    // further presses.
    if (ev->type != GDK_BUTTON_PRESS) return true;
    if (ev->button == 1) {
      // Takes the keyboard back from the panel's filter field, where the next keys would otherwise
      // still be typed.
      grab_focus();
      estado_->aoClicarNoVideo();
      return true;
    }
    if (ev->button == 3) {
      int x = 0, y = 0;
      // The event is measured from this box, whereas the menu is given a point in the window's
      // coordinates. If the translation fails, no menu opens but the press still counts as
      // handled.
      if (!cliques_.translate_coordinates(*get_toplevel(), int(ev->x), int(ev->y), x, y)) return true;
      estado_->abrirMenu(ui_kit::Ponto{double(x), double(y)});
      return true;
    }
    return false;
  });
  camada(cliques_, Gtk::ALIGN_FILL, Gtk::ALIGN_FILL);
  // Reverses what camada() set: this layer is shown for good, because it has to notice the pointer
  // even while the controls are hidden.
  cliques_.set_no_show_all(false);
  cliques_.show();
}

void TelaAoVivoCheia::montarBarras() {
  auto& e = *estado_;
  const auto& t = e.textos();
  // 3. The top bar: back, the channel and its number and category, the live badge.
  auto sobre = [this](bool s) { definirPonteiroSobreControles(s); };
  barraSuperior_ = std::make_unique<playback::PlayerTopBar>(l10n::localizedOr(t, &M::backAction, "Voltar"),
                                                            [this] { estado_->sair(); });
  aoVivo_.set_text(l10n::localizedOr(t, &M::liveBadge, "AO VIVO"));
  aoVivo_.set_name("ao_vivo_selo");
  ui_kit::estiloProprio(aoVivo_, "color: white; background-color: " + kVermelhoAoVivo.css() + "; border-radius: " +
                                     ui_kit::cssPx(6, core::currentUiScale()) + "; padding: " +
                                     ui_kit::cssPx(4, core::currentUiScale()) + " " +
                                     ui_kit::cssPx(10, core::currentUiScale()) + "; font-weight: 800; font-size: " +
                                     ui_kit::cssPxDeTexto(12, core::currentUiScale()) + ";");
  aoVivo_.set_valign(Gtk::ALIGN_START);
  aoVivo_.set_margin_top(core::scaledPx(18));
  aoVivo_.set_margin_end(core::scaledPx(20));
  barraSuperior_->append(aoVivo_);
  aoVivo_.show();
  ocultarTopo_ = std::make_unique<playback::PlayerAutoHide>(*barraSuperior_, sobre);
  // Asking for wheel events lets the wheel over a bar climb to on_scroll_event() when no child
  // takes it, so it acts there as it does over the picture. The bottom bar does the same.
  ocultarTopo_->add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
  camada(*ocultarTopo_, Gtk::ALIGN_FILL, Gtk::ALIGN_START);
  ocultarTopo_->show();
  // 4. The bottom overlay.
  SobreposicaoAoVivo::Acoes a;
  a.zapar = [this](int p) { estado_->zaparCanal(p); };
  a.volume = [this](double v) { estado_->definirVolume(v, false); };
  a.mudo = [this] { estado_->alternarMudo(); };
  // Acts on the channel being played, the same one whose favourite mark atualizar() shows, even
  // while the titles already name a pending channel.
  a.favorito = [this] {
    if (opcoes_.deps.alternarFavorito) opcoes_.deps.alternarFavorito(estado_->canalAtual());
  };
  a.lista = [this] { estado_->alternarListaDeCanais(); };
  a.mini = [this] { estado_->abrirMiniPlayer(); };
  a.telaCheia = [this] { estado_->alternarTelaCheia(); };
  sobreposicao_ = std::make_unique<SobreposicaoAoVivo>(e.volume, t, std::move(a));
  ocultarBase_ = std::make_unique<playback::PlayerAutoHide>(*sobreposicao_, sobre);
  ocultarBase_->add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
  camada(*ocultarBase_, Gtk::ALIGN_FILL, Gtk::ALIGN_END);
  ocultarBase_->show();
}

void TelaAoVivoCheia::montarAvisos() {
  auto& e = *estado_;
  const auto& t = e.textos();
  // 5. The on-screen message, 76 px from the top; it never takes the pointer.
  mensagem_ = std::make_unique<playback::PlayerMessageToast>();
  caixaDaMensagem_.pack_start(*mensagem_, Gtk::PACK_SHRINK);
  caixaDaMensagem_.set_margin_top(core::scaledPx(76));
  mensagem_->show();
  camada(caixaDaMensagem_, Gtk::ALIGN_CENTER, Gtk::ALIGN_START, true);
  // Messages have their own listener, so they appear and go without a full atualizar(). An empty
  // value clears the toast and hides its box.
  ouvinteDaMensagem_ = e.mensagem.addListener([this] {
    const auto& m = estado_->mensagem.value();
    mensagem_->setMessage(m ? std::optional<playback::PlayerToastMessage>(playback::PlayerToastMessage{m->texto, m->icone})
                            : std::nullopt);
    caixaDaMensagem_.set_visible(m.has_value());
  });
  // 6. The typed number, 88 px from the top and 32 px from the right.
  rotuloDoNumero_.set_text(maiusculasAoVivo(l10n::localizedOr(t, &M::channelLabel, "Canal")));
  ui_kit::estiloProprio(rotuloDoNumero_, "color: " + ui_kit::branco(0.72).css() + "; font-weight: 700; letter-spacing: " +
                                             ui_kit::cssPx(1.2, core::currentUiScale()) + "; font-size: " +
                                             ui_kit::cssPxDeTexto(12, core::currentUiScale()) + ";");
  rotuloDoNumero_.set_xalign(1);
  digitos_.set_xalign(1);
  digitos_.set_name("ao_vivo_numero");
  caixaDoNumero_.pack_start(rotuloDoNumero_, Gtk::PACK_SHRINK);
  caixaDoNumero_.pack_start(digitos_, Gtk::PACK_SHRINK);
  caixaDoNumero_.set_margin_top(core::scaledPx(88));
  caixaDoNumero_.set_margin_end(core::scaledPx(32));
  // The box is excluded from show_all, so its labels are shown one by one; afterwards the
  // visibility of the box alone decides whether the number is seen.
  rotuloDoNumero_.show();
  digitos_.show();
  camada(caixaDoNumero_, Gtk::ALIGN_END, Gtk::ALIGN_START, true);
}

void TelaAoVivoCheia::montarPainel() {
  auto& e = *estado_;
  const auto& t = e.textos();
  auto sobre = [this](bool s) { definirPonteiroSobreControles(s); };
  // 7. The channel panel.
  PainelDeCanais::Acoes p;
  p.aoEscolher = [this](const ContentItem& c) { estado_->sintonizarPorId(c); };
  p.aoFechar = [this] {
    // alternarListaDeCanais() is a toggle, so a request to close has to check first; with the list
    // already shut it would open it.
    if (estado_->listaAberta()) estado_->alternarListaDeCanais();
  };
  p.aoPonteiro = sobre;
  p.aoZapar = [this](int passo) { estado_->zaparCanal(passo); };
  painel_ = std::make_unique<PainelDeCanais>(e.canais(), t, std::move(p));
  camada(*painel_, Gtk::ALIGN_END, Gtk::ALIGN_FILL);
  // The false connects this ahead of GTK's default handler, whose placement by alignment would
  // otherwise be settled first. Returning true from posicionar() then ends the emission.
  signal_get_child_position().connect(sigc::mem_fun(*this, &TelaAoVivoCheia::posicionar), false);
  // 8. The mini-player's restore button.
  restaurar_ = std::make_unique<playback::PlayerIconButton>(playback::PlayerIconButtonOptions{
      "open_in_full", l10n::localizedOr(t, &M::backToFullWindow, "Voltar à janela normal"),
      [this] { estado_->abrirMiniPlayer(); }, 22});
  restaurar_->set_name("ao_vivo_restaurar");
  caixaDoRestaurar_.pack_start(*restaurar_, Gtk::PACK_SHRINK);
  caixaDoRestaurar_.set_margin_top(core::scaledPx(8));
  caixaDoRestaurar_.set_margin_end(core::scaledPx(8));
  restaurar_->show();
  camada(caixaDoRestaurar_, Gtk::ALIGN_END, Gtk::ALIGN_START);
}

// Places the panel and the two bars at every allocation, so the slide is nothing more than a
// changing abertura_ and a queued resize. The other layers return false and keep GTK's placement
// by alignment.
bool TelaAoVivoCheia::posicionar(Gtk::Widget* filho, Gdk::Rectangle& onde) {
  const int w = get_allocated_width(), h = get_allocated_height();
  const double e = curvaDoPainel(abertura_);
  const bool mini = estado_->miniPlayer();
  const int largura = core::scaledPx(kLarguraDoPainelDeCanais);
  if (filho == painel_.get()) {
    // Fully open, the panel's right edge meets the page's. Closed, the panel is pushed right by
    // the closed offset, and the curve blends between the two.
    const int x = w - largura + int(std::lround((1 - e) * core::scaled(kDeslocamentoDoPainelFechado)));
    onde = Gdk::Rectangle(x, 0, largura, h);
    return true;
  }
  if (filho == ocultarTopo_.get() || filho == ocultarBase_.get()) {
    // The bars give up the width the panel has gained. Say the page is 1280 px and the panel 360
    // px wide: halfway through opening the curve is about 0.875, the bars yield 315 px and are 965
    // px wide. In the mini-player they keep the full width.
    const int recuo = mini ? 0 : int(std::lround(e * largura));
    int minimo = 0, natural = 0, minimaLarg = 0, naturalLarg = 0;
    filho->get_preferred_width(minimaLarg, naturalLarg);
    // A bar never gets less than its minimum width, even if it then reaches under the panel. Its
    // height is asked for at that final width, since narrower contents may need more of it.
    const int largo = std::max(minimaLarg, w - recuo);
    filho->get_preferred_height_for_width(largo, minimo, natural);
    const int alto = std::min(h, natural);
    onde = Gdk::Rectangle(0, filho == ocultarTopo_.get() ? 0 : h - alto, largo, alto);
    return true;
  }
  return false;
}

void TelaAoVivoCheia::animarPainel(bool aberto) {
  // atualizar() calls this on every refresh; without this test each one would start the slide
  // afresh.
  if (aberto == painelAlvo_) return;
  painelAlvo_ = aberto;
  if (aberto) painel_->show();
  // A change of direction starts from where the panel is now. Closed again at 0.4, it runs from
  // 0.4 down to 0 over the full duration instead of jumping to 1 first.
  deAbertura_ = abertura_;
  // An unmapped page draws no frames to carry an animation, so the panel goes straight to its
  // final state.
  if (!get_mapped()) {
    abertura_ = aberto ? 1 : 0;
    if (!aberto) painel_->hide();
    queue_resize();
    return;
  }
  tiqueDoPainel_.start([this](gint64 us) {
    // The duration is in milliseconds and the tick in microseconds, hence the factor 1000.
    // abertura_ itself moves evenly; the easing is applied later, in posicionar(). The cap at 1
    // keeps a late frame from overshooting.
    const double t = std::min(1.0, us / (kDuracaoDoPainelMs * 1000.0));
    abertura_ = deAbertura_ + ((painelAlvo_ ? 1.0 : 0.0) - deAbertura_) * t;
    queue_resize();
    if (t >= 1.0 && !painelAlvo_) painel_->hide();  // out of reach of Tab and the pointer
    return t < 1.0;
  });
}

void TelaAoVivoCheia::definirPonteiroSobreControles(bool sobre) {
  estado_->definirPonteiroSobreControles(sobre);
  // Only entering brings the controls up; leaving just informs the state.
  if (sobre) estado_->mostrarControles();
}

void TelaAoVivoCheia::atualizarVideo() {
  const auto& canal = estado_->canalAtual();
  auto endereco = opcoes_.enderecoDoCanal ? opcoes_.enderecoDoCanal(canal) : std::nullopt;
  const double volume = estado_->volumeTocado();
  // Guide, catalogue and window changes all lead here, mostly with the same stream. Only a new
  // address or volume reaches the player, so an unrelated refresh leaves playback undisturbed.
  if (endereco == enderecoAtual_ && volume == volumeTocado_) return;
  enderecoAtual_ = endereco;
  volumeTocado_ = volume;
  video_->update(playback::PlayerVideoViewInputs{endereco, volume, true, std::string(canal.displayName())});
}

void TelaAoVivoCheia::atualizar() {
  // d.reconstruir exists before estado_ is assigned, so a call from the state's own constructor
  // arrives here with a null pointer. A state that is not mounted is not drawn either.
  if (!estado_ || !estado_->montada()) return;
  auto& e = *estado_;
  const auto& t = e.textos();
  atualizarVideo();
  const bool mini = e.miniPlayer();
  // The top bar and the overlay name the pending channel while zapping.
  const auto& mostrado = e.canalMostrado();
  std::string subtitulo;
  // Channel number 12 in a category captioned News gives "Canal 12  ·  News" with the fallback
  // text; a channel without a number shows the category alone.
  if (mostrado.number())
    subtitulo = l10n::localizedOr(t, &M::channelLabel, "Canal") + " " + *mostrado.number() + "  ·  ";
  subtitulo += specialCategoryCaption(l10n::currentLocalizations().get(), mostrado.categoryDisplayName());
  barraSuperior_->setTitle(std::string(mostrado.displayName()), subtitulo);
  auto* guia = ui_kit::scopeOf(this).findOrNull<sources::EpgService>().get();
  const auto agora = std::chrono::system_clock::now();
  sobreposicao_->definirCanal(mostrado, programaAtualDoCanal(guia, mostrado), proximoProgramaDoCanal(guia, mostrado),
                              agora);
  // Mute, favourite and list marks describe what is playing now, so the favourite is looked up for
  // canalAtual() and not for the pending channel named above.
  sobreposicao_->definirEstado(e.mudo(), e.ehFavorito(e.canalAtual()), e.listaAberta(), e.telaCheia());
  const bool barras = e.barrasVisiveis();
  // They fade and drop the pointer; hidden they are out of the way.
  ocultarTopo_->setShown(barras);
  ocultarBase_->setShown(barras);
  // The number box: white when some channel has exactly that number.
  caixaDoNumero_.set_visible(!e.numeroDigitado().empty());
  digitos_.set_text(e.numeroDigitado());
  ui_kit::estiloProprio(digitos_, "color: " + ui_kit::branco(e.numeroExiste() ? 1.0 : 0.54).css() +
                                      "; font-weight: 800; font-feature-settings: \"tnum\"; font-size: " +
                                      ui_kit::cssPxDeTexto(44, core::currentUiScale()) + ";");
  painel_->definirAtual(e.indiceAtual());
  animarPainel(e.painelVisivel());
  caixaDoRestaurar_.set_visible(mini);
  // The pointer hides with the controls.
  if (auto w = get_window()) {
    if (e.cursorVisivel())
      w->set_cursor();
    else
      w->set_cursor(Gdk::Cursor::create(get_display(), Gdk::BLANK_CURSOR));
  }
}

// Tells the state whether the key belongs to text being typed: the focus must be on an entry
// inside the panel, and an entry anywhere else doesn't count. Outside a window nothing has the
// focus and the answer is no.
bool TelaAoVivoCheia::handlePlayerKey(guint keyval, unsigned modifiers) {
  auto* topo = dynamic_cast<Gtk::Window*>(get_toplevel());
  auto* focado = topo ? topo->get_focus() : nullptr;
  const bool emCampo = focado && dynamic_cast<Gtk::Entry*>(focado) && focado->is_ancestor(*painel_);
  return estado_->tratarTecla(keyval, modifiers, emCampo);
}

void TelaAoVivoCheia::releasePlayerKey(guint keyval) { estado_->soltarTecla(keyval); }
void TelaAoVivoCheia::releaseAllPlayerKeys() { estado_->soltarTodasAsTeclas(); }

bool TelaAoVivoCheia::rolar(GdkEventScroll* ev) {
  // A notched wheel counts as a whole step, -1 up and +1 down, while smooth scrolling passes its
  // fraction on, for instance 0.25.
  double dy = 0;
  switch (ev->direction) {
    case GDK_SCROLL_UP: dy = -1; break;
    case GDK_SCROLL_DOWN: dy = 1; break;
    case GDK_SCROLL_SMOOTH: dy = ev->delta_y; break;
    default: return false;  // sideways
  }
  // A smooth event without vertical movement is consumed but not passed on as a step.
  if (dy == 0) return true;
  estado_->aoRolar(dy);
  return true;
}

bool TelaAoVivoCheia::on_scroll_event(GdkEventScroll* ev) { return rolar(ev); }

void TelaAoVivoCheia::on_map() {
  Gtk::Overlay::on_map();
  // After the first frame: the watch period and full screen, then the focus. At the default
  // priority: an idle would wait behind the video's redraws for as long as it plays.
  Glib::signal_timeout().connect_once(sigc::track_obj(
                                          [this] {
                                            if (!estado_->montada()) return;
                                            // A page can be mapped more than once. The start-up
                                            // work is done on the first occasion only, while the
                                            // focus is taken again each time. track_obj drops the
                                            // call if the page is destroyed before the timer
                                            // fires.
                                            if (!primeiroQuadro_) {
                                              primeiroQuadro_ = true;
                                              estado_->aposOPrimeiroQuadro();
                                            }
                                            grab_focus();
                                          },
                                          *this),
                                      0);
}

bool TelaAoVivoCheia::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // A black ground goes under the children, so anything the picture leaves uncovered is black and
  // not the theme's colour.
  cr->set_source_rgb(0, 0, 0);
  cr->paint();
  return Gtk::Overlay::on_draw(cr);
}

// Opens the view as a page with a fade in and out and resumes when that page is closed. The
// navigator is checked before the page is constructed, so a missing one throws without starting a
// player.
core::Task<std::optional<ContentItem>> abrirTelaAoVivoCheia(std::vector<ContentItem> canais, int indiceInicial,
                                                            ui_kit::DesktopNavigator* raiz,
                                                            OpcoesDaTelaAoVivoCheia opcoes) {
  if (!raiz) raiz = ui_kit::DesktopNavigator::root();
  if (!raiz) throw std::runtime_error("no root navigator to show the live view on");
  ui_kit::PageOptions o;
  o.transition = ui_kit::PageTransition::fade;
  o.enterDurationMs = kEntradaDoAoVivoMs;
  o.exitTransition = ui_kit::PageTransition::fade;
  o.exitDurationMs = kSaidaDoAoVivoMs;
  auto pagina = std::make_unique<TelaAoVivoCheia>(std::move(canais), indiceInicial, std::move(opcoes));
  std::any valor = co_await raiz->openPage(kRotaAoVivo, std::move(pagina), std::move(o));
  // A page closed without a channel, or with a value of another type, gives nullopt.
  if (auto* canal = std::any_cast<ContentItem>(&valor)) co_return *canal;
  co_return std::nullopt;
}

namespace {

// Pointer crossings of a box, its children's own windows left out.
void seguirPonteiro(Gtk::EventBox& caixa, std::function<void(bool)> aoMudar) {
  caixa.add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
  caixa.signal_enter_notify_event().connect([aoMudar](GdkEventCrossing* ev) {
    // Moving onto a child's own window, such as the filter field's, is reported as a crossing with
    // this detail. Counting it would announce that the pointer had left while it is still inside
    // the box.
    if (ev->detail != GDK_NOTIFY_INFERIOR) aoMudar(true);
    return false;
  });
  caixa.signal_leave_notify_event().connect([aoMudar](GdkEventCrossing* ev) {
    if (ev->detail != GDK_NOTIFY_INFERIOR) aoMudar(false);
    return false;
  });
}

}  // namespace

PainelDeCanais::PainelDeCanais(const std::vector<ContentItem>& canais, const l10n::AppLocalizationsPtr& t, Acoes acoes)
    : canais_(canais), acoes_(std::move(acoes)), filtro_(Gtk::EntryBuffer::create()) {
  set_name("painel_de_canais");
  // Stops the event box from drawing its themed background, which would cover what on_draw()
  // paints before calling the base class.
  set_app_paintable(true);
  set_size_request(core::scaledPx(kLarguraDoPainelDeCanais), -1);
  seguirPonteiro(*this, [this](bool sobre) {
    if (acoes_.aoPonteiro) acoes_.aoPonteiro(sobre);
  });
  add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
  // The list scrolls under the pointer; the wheel never reaches the view's volume.
  signal_scroll_event().connect([](GdkEventScroll*) { return true; });
  coluna_.set_margin_top(core::scaledPx(16));
  auto* topo = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(8)));
  topo->set_margin_start(core::scaledPx(18));
  topo->set_margin_end(core::scaledPx(10));
  titulo_.set_text(l10n::localizedOr(t, &M::channelsTitle, "Canais"));
  titulo_.set_xalign(0);
  ui_kit::estiloDoTexto(titulo_, ui_kit::branco(1), 16, 600);
  // Counts the whole list and stays put while a filter is typed, as filtrar() doesn't touch it.
  contagem_.set_text(std::to_string(canais_.size()));
  ui_kit::estiloDoTexto(contagem_, ui_kit::paleta::textoApagado, 13);
  fechar_ = std::make_unique<playback::PlayerIconButton>(playback::PlayerIconButtonOptions{
      "close", l10n::localizedOr(t, &M::closeAction, "Fechar") + "   Esc", [this] { fechar(); }, 22});
  topo->pack_start(titulo_, Gtk::PACK_SHRINK);
  topo->pack_start(contagem_, Gtk::PACK_SHRINK);
  topo->pack_end(*fechar_, Gtk::PACK_SHRINK);
  coluna_.pack_start(*topo, Gtk::PACK_SHRINK);

  ui_kit::FieldOptions o;
  o.controller = filtro_;
  o.hint = l10n::localizedOr(t, &M::searchChannelsHint, "Pesquisar canais...");
  o.prefixIcon = "search";
  o.clearButton = true;
  o.onChanged = [this](const std::string&) { filtrar(); };
  o.onEscape = [this] { fechar(); };
  campo_ = std::make_unique<ui_kit::CampoDeTextoDesktop>(std::move(o));
  campo_->set_margin_start(core::scaledPx(14));
  campo_->set_margin_end(core::scaledPx(14));
  campo_->set_margin_top(core::scaledPx(12));
  campo_->set_margin_bottom(core::scaledPx(10));
  // Page Up and Page Down zap while typing; the field would keep them.
  campo_->entrada().signal_key_press_event().connect(
      [this](GdkEventKey* ev) {
        if (ev->keyval != GDK_KEY_Page_Up && ev->keyval != GDK_KEY_Page_Down) return false;
        // Up is the next channel and Down the previous one. Returning true, from a handler
        // connected ahead of the entry's own, keeps the key from the field.
        if (acoes_.aoZapar) acoes_.aoZapar(ev->keyval == GDK_KEY_Page_Up ? +1 : -1);
        return true;
      },
      false);
  coluna_.pack_start(*campo_, Gtk::PACK_SHRINK);

  ui_kit::VirtualGridDefinition d;
  d.layout = [](double largura) {
    // The gap is the row extent less the row height, so the distance from one row's top to the
    // next is exactly kExtensaoDaLinhaDoPainel.
    return ui_kit::singleColumnList(largura, 8, kAlturaDaLinhaDeCanal, kExtensaoDaLinhaDoPainel - kAlturaDaLinhaDeCanal);
  };
  // The first channel merely gives a new cell something to be built with until d.bind puts in the
  // real one. front() requires a list that is not empty.
  d.factory = [this]() -> Gtk::Widget* { return Gtk::manage(new LinhaDeCanal(canais_.front(), false, {})); };
  d.bind = [this](Gtk::Widget& celula, std::size_t i) {
    // Guards against a cell index beyond a list that has just become shorter.
    if (i >= lista_.size()) return;
    // Rows are positions in lista_, whose values are positions in canais_. With lista_ = {2, 7},
    // row 1 shows canais_[7] and is marked as current when atual_ is 7.
    const ContentItem& canal = canais_[lista_[i]];
    // The lambda holds its own copy of the channel, so a click still chooses the one shown even if
    // lista_ has been replaced since.
    static_cast<LinhaDeCanal&>(celula).definir(canal, lista_[i] == atual_, [this, canal] {
      if (acoes_.aoEscolher) acoes_.aoEscolher(canal);
    });
  };
  grade_ = std::make_unique<ui_kit::VirtualGrid>(std::move(d));
  grade_->set_vexpand(true);
  coluna_.pack_start(*grade_, Gtk::PACK_EXPAND_WIDGET);
  vazio_.set_text(l10n::localizedOr(t, &M::noResultsFound, "Nenhum resultado encontrado"));
  ui_kit::estiloDoTexto(vazio_, ui_kit::paleta::textoApagado, 13.5);
  vazio_.set_margin_top(core::scaledPx(40));
  vazio_.set_valign(Gtk::ALIGN_START);
  vazio_.set_no_show_all(true);
  coluna_.pack_start(vazio_, Gtk::PACK_EXPAND_WIDGET);
  add(coluna_);
  coluna_.show_all();
  // Fills the list for the first time. It has to follow show_all(), which would make the grid
  // visible again after an empty list had hidden it.
  filtrar();
}

// Waits one turn of the main loop before scrolling. A grid that is not realized yet is left where
// it is, and so is one whose filter hides the current channel.
void PainelDeCanais::rolarParaOAtual() {
  Glib::signal_timeout().connect_once(sigc::track_obj(
      [this] {
        if (!grade_->get_realized()) return;
        // The row wanted is the position within the filtered list: with lista_ = {2, 7, 9} and
        // atual_ = 7 it is row 1, not row 7.
        auto it = std::find(lista_.begin(), lista_.end(), atual_);
        if (it == lista_.end()) return;
        grade_->setOffset(deslocamentoDoPainel(std::size_t(it - lista_.begin()), grade_->maxOffset()));
      },
      *this), 0);
}

bool PainelDeCanais::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  // An almost opaque dark ground lets a little of the picture through, and a faint line marks the
  // left edge. Both come before the base class draws the children, which would otherwise be
  // covered.
  cr->set_source_rgba(0x0B / 255.0, 0x0B / 255.0, 0x0D / 255.0, 0.95);
  cr->rectangle(0, 0, w, h);
  cr->fill();
  cr->set_source_rgba(1, 1, 1, 0.08);
  cr->rectangle(0, 0, core::scaled(1), h);
  cr->fill();
  return Gtk::EventBox::on_draw(cr);
}

void PainelDeCanais::filtrar() {
  // lista_ is replaced before the count is set, because d.bind reads it for every row the grid
  // asks for. With no match the grid makes way for the "no results" label.
  lista_ = canaisDoFiltro(canais_, filtro_->get_text().raw());
  grade_->setCount(lista_.size());
  grade_->set_visible(!lista_.empty());
  vazio_.set_visible(lista_.empty());
}

}  // namespace narvo::browse
