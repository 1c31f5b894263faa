/*
 * Runs the live TV page: a side panel with either the folder list or the channels of one folder,
 * next to a column with the video, the selected channel's details and its guide card. The state
 * that matters is the current folder, the filter text, the selected channel and whether it plays;
 * methods change these first and then call reconstruir(), which refreshes lists, column and rules
 * from them. Channel requests, zapping and the user's choice of a folder enter through separate
 * methods, and those that wait for a PIN, gate or full-screen route check that the page still
 * exists before touching it. Watch tracking and the screen lock follow from aplicarRegras().
 */
#include "app/browse/regras_do_catalogo.hpp"
#include "app/browse/ui/tela_ao_vivo.hpp"
#include "app/browse/ui/textos_do_ao_vivo.hpp"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>

#include "app/browse/live_watch_tracker.hpp"
#include "app/browse/ui/barra_do_player_ao_vivo.hpp"
#include "app/browse/ui/cartao_do_guia.hpp"
#include "app/browse/ui/content_actions.hpp"
#include "app/browse/ui/cabecalho_da_pasta.hpp"
#include "app/browse/ui/linhas_ao_vivo.hpp"
#include "app/browse/ui/tela_ao_vivo_cheia.hpp"
#include "app/catalogue/key_set.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/sources/epg_service.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/settings/settings_provider.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/library/content_progress_provider.hpp"
#include "app/playback/screen_awake_lock.hpp"
#include "app/settings/parental_control_provider.hpp"
#include "app/settings/ui/portao_parental.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/ui_kit/ui/foco_de_reserva.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/ui/campo_de_texto_desktop.hpp"
#include "app/ui_kit/ui/descarte_de_filhos.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/logo_do_canal_desktop.hpp"
#include "app/ui_kit/ui/virtual_grid.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::browse {

using catalogue::CategorySection;
using catalogue::ContentItem;
using catalogue::TipoDeItem;

namespace {

// A null focus gives false. The answer goes to acaoDaTeclaAoVivo(), since a letter such as F can
// be typed text when an editable widget has the focus.
bool focoEmTexto(Gtk::Widget* foco) { return foco && GTK_IS_EDITABLE(foco->gobj()); }

// Folds keypad variants and both letter cases into one key, so Caps Lock or Shift does not change
// which key the rules see.
TeclaAoVivo teclaDe(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up: return TeclaAoVivo::pageUp;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down: return TeclaAoVivo::pageDown;
    case GDK_KEY_Escape: return TeclaAoVivo::escape;
    case GDK_KEY_f:
    case GDK_KEY_F: return TeclaAoVivo::f;
    case GDK_KEY_m:
    case GDK_KEY_M: return TeclaAoVivo::m;
    default: return TeclaAoVivo::outra;
  }
}

// Builds a text that is equal for equal guide answers, for the comparison in atualizarGuia(). A
// current "News" starting at count 100 followed by "Film" at 200 gives "News|100;#Film|200;"; with
// no programmes it is just "#". The '#' keeps a current programme distinct from a following one.
std::string rotuloDoPrograma(const std::optional<sources::EpgProgramme>& p, const std::vector<sources::EpgProgramme>& s) {
  std::string out;
  const auto um = [&out](const sources::EpgProgramme& x) {
    out += x.title.view();
    out += '|';
    out += std::to_string(x.start.time_since_epoch().count());
    out += ';';
  };
  if (p) um(*p);
  out += '#';
  for (const auto& x : s) um(x);
  return out;
}

}  // namespace

// Collects what the scope of `contexto` offers; an absent provider stays null and the page works
// without it. The function fields are left empty here, and the TelaAoVivo constructor gives them
// their defaults.
FontesDoAoVivo fontesDoAoVivoDe(Gtk::Widget& contexto) {
  auto& e = ui_kit::scopeOf(&contexto);
  FontesDoAoVivo f;
  f.indice = e.findOrNull<catalogue::CatalogIndex>();
  f.provedor = e.findOrNull<catalogue::XtreamProvider>();
  f.parental = e.findOrNull<settings::ParentalControlProvider>();
  f.navegacao = e.findOrNull<shell::NavegacaoDesktop>();
  f.preferencias = e.findOrNull<shell::PreferenciasDesktop>();
  f.guia = e.findOrNull<sources::EpgService>();
  f.progresso = e.findOrNull<library::ContentProgressProvider>();
  f.ajustes = e.findOrNull<core::SettingsProvider>();
  return f;
}

// Each missing source or function gets a default, while one supplied by the caller is kept. The
// widgets are built before the listeners are connected, because the listeners and the first
// reconstruir() write to them.
TelaAoVivo::TelaAoVivo(FontesDoAoVivo fontes) : fontes_(std::move(fontes)) {
  set_name("secaoAoVivo");
  ui_kit::usarFocoDeReserva(*this);
  set_visible_window(false);
  // An empty index stands in for a missing one, so secoes() and the list code can dereference it
  // without a test.
  if (!fontes_.indice) fontes_.indice = std::make_shared<catalogue::CatalogIndex>(nullptr);
  if (!fontes_.pedirPin) fontes_.pedirPin = [](Gtk::Widget* w) { return settings::askParentalPin(w); };
  if (!fontes_.portao)
    fontes_.portao = [](Gtk::Widget* w, ContentItem c) { return passarPeloPortao(w, std::move(c)); };
  if (!fontes_.telaCheia)
    fontes_.telaCheia = [](std::vector<ContentItem> lista, int inicio) {
      return abrirTelaAoVivoCheia(std::move(lista), inicio);
    };
  if (!fontes_.enderecoDoCanal) {
    // The lambda holds its own shared pointers instead of reaching through the page. Without
    // either provider there is no address, and the video view is given none.
    auto provedor = fontes_.provedor;
    auto ajustes = fontes_.ajustes;
    fontes_.enderecoDoCanal = [provedor, ajustes](const ContentItem& c) -> std::optional<std::string> {
      if (!provedor || !ajustes) return std::nullopt;
      return catalogue::liveStreamUrl(*provedor, *ajustes, std::string(c.id()));
    };
  }
  if (!fontes_.telaAcesa)
    fontes_.telaAcesa = [](bool manter) {
      if (manter)
        playback::ScreenAwakeLock::instance().manterTelaAcesa();
      else
        playback::ScreenAwakeLock::instance().liberarTelaAcesa();
    };
  // Starts as an empty list and not as null, because the key handler dereferences it.
  canaisVisiveis_ = std::make_shared<const std::vector<ContentItem>>();
  rastreador_ = std::make_unique<LiveWatchTracker>(fontes_.progresso);
  adultos_.definirEstado(estadoParentalDe(fontes_.parental.get()));

  const TextosDoAoVivo t = textosDoAoVivo();
  semCanais_.set_text(t.semCanais);
  ui_kit::estiloDoTexto(semCanais_, ui_kit::paleta::textoSuave, 16, 500);
  semCanais_.set_halign(Gtk::ALIGN_CENTER);
  semCanais_.set_valign(Gtk::ALIGN_CENTER);
  pilha_.add(semCanais_, "vazio");
  montarLateral();
  montarColuna();
  lateral_.set_hexpand(false);  // the filter field's expansion must not widen the panel
  linha_.pack_start(lateral_, Gtk::PACK_SHRINK);
  linha_.pack_start(rolagemDaColuna_, Gtk::PACK_EXPAND_WIDGET);
  pilha_.add(linha_, "conteudo");
  add(pilha_);
  show_all();
  revelador_.set_reveal_child(false);

  // Listeners: the index, parental control, the preferences and the guide card; the provider only
  // through the favourite count and the selected channel's mark; the navigation state through
  // the visible test and its two requests.
  if (auto& i = *fontes_.indice; true) ligacaoDoIndice_ = ui_kit::NotifierConnection(i, i.addListener([this] { reconstruir(); }));
  // The adult filter has to take the new parental state before the rebuild, which reads it for the
  // folders and channels.
  if (auto p = fontes_.parental)
    ligacaoDoParental_ = ui_kit::NotifierConnection(*p, p->addListener([this] {
      adultos_.definirEstado(estadoParentalDe(fontes_.parental.get()));
      reconstruir();
    }));
  if (auto p = fontes_.provedor) ligacaoDoProvedor_ = ui_kit::NotifierConnection(*p, p->addListener([this] { aoMudarOProvedor(); }));
  if (auto p = fontes_.preferencias) ligacaoDasPreferencias_ = ui_kit::NotifierConnection(*p, p->addListener([this] { atualizarVideo(); }));
  if (auto g = fontes_.guia) ligacaoDoGuia_ = ui_kit::NotifierConnection(*g, g->addListener([this] { atualizarGuia(); }));
  if (auto n = fontes_.navegacao) {
    ligacaoDaNavegacao_ = ui_kit::NotifierConnection(*n, n->addListener([this] {
      // The navigation state also changes for reasons that do not concern this page, so the rules
      // run only when the result of visivel() differs from the last one applied.
      if (visivel() != visivel_) aplicarRegras();
    }));
    ligacaoDoCanal_ = ui_kit::NotifierConnection(n->canalParaTocar, n->canalParaTocar.addListener([this] { pedidoDeCanal(); }));
    ligacaoDoFoco_ = ui_kit::NotifierConnection(n->focoPendente, n->focoPendente.addListener([this] { pedidoDeFoco(); }));
  }
  // Sets the baseline that aoMudarOProvedor() compares with, before the first rebuild.
  favoritasVistas_ = favoritas();
  reconstruir();
  // Requests already waiting in the navigation state are handled after the first frame, when the
  // page has been laid out.
  depoisDoQuadro([this] { primeiroQuadro(); });
}

// The key handlers hang on the window, which can outlive the page, so they are cut first. The
// interceptor registered under `this` is withdrawn, the tracked viewing is ended and the screen
// lock released. The video leaves its container while both still exist and is then destroyed here,
// not in member order.
TelaAoVivo::~TelaAoVivo() {
  teclas_.disconnect();
  soltas_.disconnect();
  if (fontes_.navegacao) fontes_.navegacao->soltarInterceptador(this);
  rastreador_->end();
  fontes_.telaAcesa(false);
  static_cast<Gtk::Container&>(sobreposicao_).remove(*video_);
  video_.reset();
}

// ---- building -----------------------------------------------------------------------------------

// ---- state --------------------------------------------------------------------------------------

const std::vector<CategorySection>& TelaAoVivo::secoes() const { return fontes_.indice->channelSections(); }

// Without a navigation state the page counts as visible. Otherwise the selected section, the
// absence of pages on top and the number of open players decide.
bool TelaAoVivo::visivel() const {
  const auto* n = fontes_.navegacao.get();
  if (!n) return true;
  return paginaAoVivoVisivel(n->secao() == shell::SecaoDesktop::aoVivo, n->semPaginas(), n->playersAbertos());
}

bool TelaAoVivo::naRaiz() const { return pastaAtual_ == kPastaRaiz; }

std::size_t TelaAoVivo::favoritas() const {
  if (!fontes_.provedor) return 0;
  return favoritesCountOf(*fontes_.indice, TipoDeItem::canal, catalogue::KeySet{}, fontes_.provedor->favoriteChannelIds());
}

bool TelaAoVivo::ehFavorita(const ContentItem& canal) const {
  return fontes_.provedor && fontes_.provedor->isFavoriteChannel(canal.id());
}

std::string TelaAoVivo::filtro() const { return textoDoFiltro_->get_text(); }
void TelaAoVivo::definirFiltro(const std::string& texto) { textoDoFiltro_->set_text(texto); }
Gtk::Entry& TelaAoVivo::campoDoFiltro() { return campo_->entrada(); }
bool TelaAoVivo::mostraPastas() const {
  return mostraListaDePastas(pastaEfetiva(pastaAtual_, secoes()), filtro());
}
bool TelaAoVivo::barraVisivel() const { return revelador_.get_reveal_child(); }

std::string TelaAoVivo::pastaDoCanal(const ContentItem& canal) {
  return browse::pastaDoCanal(canal, secoes(), adultos_, pastasDesbloqueadas_);
}
bool TelaAoVivo::pastaBloqueada(const std::string& nome) {
  return browse::pastaBloqueada(adultos_, nome, pastasDesbloqueadas_);
}
ListaDeCanais TelaAoVivo::canaisDaPasta(const std::string& chave) {
  // The reference below needs something to bind to when there is no provider; being static, the
  // empty set outlives the call.
  static const catalogue::KeySet nenhuma;
  const catalogue::KeySet& favoritas = fontes_.provedor ? fontes_.provedor->favoriteChannelIds() : nenhuma;
  return canaisDaPasta_.canais(*fontes_.indice, chave, filtro(), favoritas, adultos_,
                               pastasDesbloqueadas_);
}

// Runs the work after a frame, unless the page has been destroyed by then. Work passed in may
// therefore capture `this`.
void TelaAoVivo::depoisDoQuadro(std::function<void()> trabalho) {
  auto viva = vivo_.token();
  ui_kit::afterFrame(*this, [viva, trabalho = std::move(trabalho)] {
    if (viva) trabalho();
  });
}

// The provider notifies about more than favourites, so a rebuild happens only if the count or the
// selected channel's mark changed. Both are needed: removing the selected channel while adding
// another leaves the count equal but changes the mark.
void TelaAoVivo::aoMudarOProvedor() {
  const std::size_t n = favoritas();
  const bool marcada = canalSelecionado_ && ehFavorita(*canalSelecionado_);
  if (n == favoritasVistas_ && marcada == selecionadaFavorita_) return;
  favoritasVistas_ = n;
  reconstruir();
}

// The central refresh. Callers set folder, filter, selection and playing state beforehand; calling
// it again with the same state is fine, since the lists keep their scroll position and the rules
// act only on changes.
void TelaAoVivo::reconstruir() {
  const bool temCanais = !fontes_.indice->channels().empty();
  pilha_.set_visible_child(temCanais ? "conteudo" : "vazio");
  atualizarListas();
  atualizarColuna();
  aplicarRegras();
}

void TelaAoVivo::atualizarListas() {
  const TextosDoAoVivo t = textosDoAoVivo();
  // The stored folder is first resolved against the present sections. The resolved key chooses
  // between folders and channels, the title and the scroll key.
  const std::string_view efetiva = pastaEfetiva(pastaAtual_, secoes());
  const std::string texto = filtro();
  canaisVisiveis_ = canaisDaPasta(pastaAtual_);
  const bool pastas = mostraListaDePastas(efetiva, texto);
  if (pastas) {
    const bool marcada = canalSelecionado_ && ehFavorita(*canalSelecionado_);
    entradas_ = entradasDasPastas(l10n::currentLocalizations().get(), secoes(), favoritas(),
                                  canalSelecionado_ ? &*canalSelecionado_ : nullptr, marcada, adultos_,
                                  pastasDesbloqueadas_);
    pastas_->setCount(entradas_.size());
    listas_.set_visible_child(entradas_.empty() ? "vazia" : "pastas");
    cabecalho_->definir(t.pastas, static_cast<int>(fontes_.indice->channels().size()), false);
  } else {
    const std::string chave = "canais_ao_vivo_" + std::string(efetiva);
    // The scroll position returns to the top only when another folder is shown. A filter edit or a
    // favourite change within the same folder keeps the key and so the offset.
    if (chave != chaveDaLista_) {
      chaveDaLista_ = chave;
      canais_->setOffset(0);
    }
    canais_->setCount(canaisVisiveis_->size());
    listas_.set_visible_child(canaisVisiveis_->empty() ? "vazia" : "canais");
    std::string titulo = t.canais;
    if (efetiva == kPastaFavoritas) {
      titulo = t.favoritas;
    } else if (const CategorySection* s = secaoDaPasta(secoes(), efetiva)) {
      titulo = specialCategoryCaption(l10n::currentLocalizations().get(), s->title);
    }
    cabecalho_->definir(titulo, static_cast<int>(canaisVisiveis_->size()), efetiva != kPastaRaiz,
                        efetiva == kPastaFavoritas);
  }
  if (!pastas || chaveDaLista_.empty()) return;
  chaveDaLista_.clear();  // back at the folder list: the next folder starts at its top
}

// Rebuilds the details of the selected channel, and refreshes video and guide as the last step
// because both read the selection. Without a channel the details, the guide card and the player
// bar are hidden, but the video is still updated so that it loses its address.
void TelaAoVivo::atualizarColuna() {
  const TextosDoAoVivo t = textosDoAoVivo();
  selecionadaFavorita_ = canalSelecionado_ && ehFavorita(*canalSelecionado_);
  if (!canalSelecionado_) {
    // Keeps a later show_all() on a parent from bringing the empty details back; it is lifted
    // again once there is a channel.
    informacoes_.set_no_show_all(true);
    informacoes_.hide();
    lugarDoCartao_.hide();
    revelador_.set_reveal_child(false);
    atualizarVideo();
    return;
  }
  const ContentItem& c = *canalSelecionado_;
  ui_kit::discardChildren(lugarDoLogo_);
  auto* logo = Gtk::manage(new ui_kit::LogoDoCanalDesktop(std::string(c.displayName()), c.posterUrl().value_or(""), 56, 10));
  lugarDoLogo_.pack_start(*logo, Gtk::PACK_SHRINK);
  lugarDoLogo_.show_all();
  nome_.set_text(std::string(c.displayName()));
  std::string linha = specialCategoryCaption(l10n::currentLocalizations().get(), c.categoryDisplayName());
  if (c.number() && !c.number()->empty()) linha += "  ·  " + t.canal + " " + *c.number();
  detalhes_.set_text(linha);
  favorito_->definirRotuloEIcone(selecionadaFavorita_ ? t.remover : t.adicionar,
                                 selecionadaFavorita_ ? "star" : "star_border");
  informacoes_.set_no_show_all(false);
  informacoes_.show_all();
  lugarDoCartao_.show();
  // The player bar appears only while the pointer is over the video, so a rebuild must not open it
  // by itself.
  revelador_.set_reveal_child(ponteiroNoVideo_);
  atualizarVideo();
  atualizarGuia();
}

// Passes the video view its full input each time. The address stays empty unless a channel is both
// selected and playing. When muted at volume 0.6, the video gets 0.0 while the bar still gets 0.6,
// so the level survives the mute.
void TelaAoVivo::atualizarVideo() {
  const bool mudo = fontes_.preferencias && fontes_.preferencias->mudo();
  const double volume = fontes_.preferencias ? fontes_.preferencias->volume() : 1.0;
  playback::PlayerVideoViewInputs in;
  if (canalSelecionado_ && tocando_) in.address = fontes_.enderecoDoCanal(*canalSelecionado_);
  in.volume = mudo ? 0.0 : volume;
  in.active = assistindo_;
  if (canalSelecionado_) in.title = std::string(canalSelecionado_->displayName());
  video_->update(std::move(in));
  barra_->definir(mudo, volume, tocando_);
}

void TelaAoVivo::atualizarGuia() {
  if (!canalSelecionado_) return;
  std::optional<sources::EpgProgramme> atual;
  std::vector<sources::EpgProgramme> seguintes;
  if (auto g = fontes_.guia) {
    const ContentItem& c = *canalSelecionado_;
    // A guide lookup that throws counts as no guide data, and both results are cleared so that a
    // half-finished answer is not shown.
    try {
      atual = g->currentProgrammeFor(c.name(), c.epgChannelId());
      seguintes = g->programmesFor(c.name(), c.epgChannelId(), kProgramasSeguintesNoCartao);
    } catch (...) {
      atual.reset();
      seguintes.clear();
    }
  }
  // A guide notification with the same answer keeps the card as it is.
  std::string marca = std::string(canalSelecionado_->id()) + "@" + rotuloDoPrograma(atual, seguintes);
  if (cartao_ && marca == programaDoCartao_) return;
  programaDoCartao_ = std::move(marca);
  // The card is created with plain new and without Gtk::manage, so this method owns it: it is
  // taken out of its box and then deleted before the next one is made.
  if (cartao_) lugarDoCartao_.remove(*cartao_);
  delete cartao_;
  cartao_ = new CartaoDoGuia(std::move(atual), std::move(seguintes));
  lugarDoCartao_.pack_start(*cartao_, Gtk::PACK_SHRINK);
  cartao_->show_all();
}

// Derives from the current state whether the page is being watched and whether it takes over
// "back". Each consequence is triggered only when its answer flips, which makes the method cheap
// to call after every change.
void TelaAoVivo::aplicarRegras() {
  visivel_ = visivel();
  const bool agora = assistindoAoVivo(static_cast<bool>(canalSelecionado_), tocando_, visivel_);
  if (agora != assistindo_) {
    assistindo_ = agora;
    atualizarVideo();
    // The job reads assistindo_ again when it runs. If watching starts and stops within one frame,
    // both queued jobs see the final value and end up with the tracker stopped and the screen
    // released.
    depoisDoQuadro([this] {
      if (assistindo_ && canalSelecionado_) {
        rastreador_->start(*canalSelecionado_);
        fontes_.telaAcesa(true);
      } else if (!assistindo_) {
        rastreador_->end();
        fontes_.telaAcesa(false);
      }
    });
  }
  // Works like the watching rule: the registration happens after the frame and follows the latest
  // value, with an empty handler when "back" should no longer come here.
  const bool voltar = interceptaVoltarAoVivo(visivel_, pastaEfetiva(pastaAtual_, secoes()));
  if (voltar != interceptandoVoltar_) {
    interceptandoVoltar_ = voltar;
    depoisDoQuadro([this] {
      auto* n = fontes_.navegacao.get();
      if (!n) return;
      if (interceptandoVoltar_)
        n->registrarInterceptador(this, [this] { voltarParaRaiz(); });
      else
        n->registrarInterceptador(this, {});
    });
  }
}

// ---- requests -----------------------------------------------------------------------------------

void TelaAoVivo::primeiroQuadro() {
  // Until this flag is set, both request methods leave their request waiting. Focus goes first
  // because it returns to the root folder, while a channel request may then move on to the
  // channel's own folder. The pre-selection is used only if no channel has been selected by then.
  mostrado_ = true;
  pedidoDeFoco();
  pedidoDeCanal();
  if (!canalSelecionado_) preSelecionar();
}

// Takes the first recent channel that the index still knows; entries whose channel has gone are
// skipped, and with none left the page stays without a selection.
void TelaAoVivo::preSelecionar() {
  if (!fontes_.progresso) return;
  for (const auto& r : fontes_.progresso->recentChannels()) {
    if (auto c = fontes_.indice->itemById(TipoDeItem::canal, r.id)) {
      // The channel shown with its guide plays: a selected channel whose picture asks the user
      // to pick a channel looks dead (after a rebuilt page, a new profile or a restart).
      canalSelecionado_ = *c;
      tocando_ = true;
      reconstruir();
      return;
    }
  }
}

void TelaAoVivo::pedidoDeCanal() {
  if (!mostrado_ || !fontes_.navegacao) return;
  auto& pedido = fontes_.navegacao->canalParaTocar;
  if (!pedido.value()) return;
  // The value is copied before the request is cleared, as clearing destroys it. Clearing before
  // playing means that a request is used once, and a notification caused by the clearing stops at
  // the empty test above.
  ContentItem canal = *pedido.value();
  pedido.setValue(std::nullopt);
  core::detach(tocarCanal(std::move(canal), true), "TelaAoVivo.pedido");
}

void TelaAoVivo::pedidoDeFoco() {
  if (!mostrado_ || !fontes_.navegacao) return;
  auto& pedido = fontes_.navegacao->focoPendente;
  // A focus request for another section is left untouched for its own page to take.
  if (!pedido.value() || pedido.value()->secao != shell::SecaoDesktop::aoVivo) return;
  const std::string alvo = pedido.value()->alvo;
  pedido.setValue(std::nullopt);
  pastaAtual_ = std::string(kPastaRaiz);
  // Setting the text the field already has would cause no change and so no rebuild, although the
  // folder has just changed; that case rebuilds directly.
  if (filtro() != alvo)
    textoDoFiltro_->set_text(alvo);  // rebuilds through the field
  else
    reconstruir();
}

// ---- actions ------------------------------------------------------------------------------------

core::Task<void> TelaAoVivo::tocarCanal(ContentItem canal, bool revelarCanal) {
  // The token is taken before the first wait, since the page can be destroyed while the parental
  // gate is open. Until the gate has been passed nothing is changed, so a refusal leaves the
  // present channel playing.
  auto viva = vivo_.token();
  core::Task<bool> portao = fontes_.portao(this, canal);
  const bool passou = co_await portao;
  if (!passou || !viva) co_return;
  std::optional<std::string> pasta;
  if (revelarCanal) pasta = pastaDoCanal(canal);
  // Remembered before the rebuild, which can change assistindo_ through aplicarRegras().
  const bool estavaAssistindo = assistindo_;
  canalSelecionado_ = canal;
  tocando_ = true;
  if (pasta) {
    pastaAtual_ = *pasta;
    if (!filtro().empty()) textoDoFiltro_->set_text("");
  }
  reconstruir();
  // The list has to be laid out with its new count before its visible extent and maximum offset
  // can be used for scrolling.
  if (pasta) depoisDoQuadro([this, canal] { revelar(canal); });
  // aplicarRegras() starts the tracker only when watching begins. Zapping from one playing channel
  // to another leaves assistindo_ true throughout, so the new channel has to be reported here.
  if (estavaAssistindo && assistindo_) rastreador_->start(canal);
}

// Does nothing when the folder list is showing, when the channel list is not on screen, or when
// the filter has removed the channel from the list.
void TelaAoVivo::revelar(const ContentItem& canal) {
  if (mostraPastas() || !canais_->get_mapped()) return;
  const auto i = posicaoDoCanal(*canaisVisiveis_, canal);
  if (!i) return;
  canais_->setOffset(liveListScrollOffset(*i, canais_->visibleExtent(), canais_->maxOffset()));
}

void TelaAoVivo::zaparCanal(const std::vector<ContentItem>& lista, int passo) {
  const auto alvo = alvoDoZap(lista, canalSelecionado_ ? &*canalSelecionado_ : nullptr, passo);
  if (!alvo) return;
  // tocarCanal() takes the channel by value. That matters because the list can be the page's
  // visible one, which a rebuild replaces while the task is still under way.
  core::detach(tocarCanal(lista[*alvo]), "TelaAoVivo.zap");
}

// The folder is stored before the filter is cleared, because clearing the field triggers a rebuild
// of its own, which should already show the new folder.
void TelaAoVivo::abrirPasta(const std::string& chave) {
  pastaAtual_ = chave;
  if (!filtro().empty()) textoDoFiltro_->set_text("");
  reconstruir();
  ui_kit::tomarFocoDeReserva(*this);
}

// A locked folder asks for the PIN, and a refusal leaves the page as it was. An accepted title is
// remembered in this page, so the same folder opens without asking next time. Locking goes by
// title, opening by key.
core::Task<void> TelaAoVivo::abrirPastaProtegida(CategorySection secao) {
  auto viva = vivo_.token();
  if (pastaBloqueada(secao.title)) {
    core::Task<bool> pin = fontes_.pedirPin(this);
    const bool aceito = co_await pin;
    if (!aceito || !viva) co_return;
    pastasDesbloqueadas_.insert(secao.title);
  }
  if (!viva) co_return;
  abrirPasta(secao.key);
}

void TelaAoVivo::voltarParaRaiz() {
  // Already at the root without a filter there is nothing to undo, so focus and lists are left
  // alone. At the root with a filter, the call just clears the filter.
  if (naRaiz() && filtro().empty()) return;
  pastaAtual_ = std::string(kPastaRaiz);
  if (!filtro().empty()) textoDoFiltro_->set_text("");
  reconstruir();
  ui_kit::tomarFocoDeReserva(*this);
}

// Opens the full-screen player on the given channels and, when it closes, selects the channel it
// ended on. If inicioDaTelaCheia() finds no starting point, nothing opens.
core::Task<void> TelaAoVivo::abrirTelaCheia(std::vector<ContentItem> lista) {
  auto viva = vivo_.token();
  auto inicio = inicioDaTelaCheia(lista, canalSelecionado_ ? &*canalSelecionado_ : nullptr);
  if (!inicio) co_return;
  // A separate shared pointer, so that playerFechou() can still balance playerAbriu() if the page
  // is destroyed while the player is open.
  auto navegacao = fontes_.navegacao;
  if (navegacao) navegacao->playerAbriu();
  std::optional<ContentItem> ultimo;
  try {
    core::Task<std::optional<ContentItem>> rota = fontes_.telaCheia(std::move(inicio->canais), static_cast<int>(inicio->indice));
    ultimo = co_await rota;
  } catch (...) {
    // A failing route is treated as one without a result. The exception must not skip
    // playerFechou(), or the count of open players that visivel() uses would stay too high.
    ultimo.reset();
  }
  if (navegacao) navegacao->playerFechou();
  if (!viva || !ultimo) co_return;
  // Returning on the same channel changes nothing, so the rebuild is spared.
  if (!canalSelecionado_ || !(*ultimo == *canalSelecionado_)) {
    canalSelecionado_ = *ultimo;
    reconstruir();
  }
}

// ---- keys and layout ----------------------------------------------------------------------------

bool TelaAoVivo::tratarTecla(GdkEventKey* ev) {
  // GTK 3 marks no repeats: a press of the key already held down is one.
  const bool soltura = ev->type == GDK_KEY_RELEASE;
  // Holding F down sends several presses: the first finds 0 stored and is no repeat, the following
  // ones find F and are. The release stores 0 again, so the next press counts as new.
  const bool repeticao = !soltura && teclaPressionada_ == ev->keyval;
  // Updated before the early returns, so the held key stays known even when the event itself is
  // not for this page.
  teclaPressionada_ = soltura ? 0 : ev->keyval;
  auto* janela = dynamic_cast<Gtk::Window*>(get_toplevel());
  Gtk::Widget* foco = janela ? janela->get_focus() : nullptr;
  // The handler sees each key of the whole window, so only those pressed while the focus is on
  // this page or inside it are taken.
  if (!foco || (foco != this && !foco->is_ancestor(*this))) return false;
  // Combinations with Ctrl, Alt or Super are left to other handlers. Shift is not tested, so a
  // capital F still works.
  if (ev->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK)) return false;
  const AcaoAoVivo acao = acaoDaTeclaAoVivo(teclaDe(ev->keyval), soltura, repeticao, focoEmTexto(foco), naRaiz());
  // Returning true ends the handling of the event, so the focused widget does not react as well;
  // false passes it on.
  switch (acao) {
    case AcaoAoVivo::nada: return false;
    case AcaoAoVivo::zaparMais: zaparCanal(*canaisVisiveis_, +1); return true;
    case AcaoAoVivo::zaparMenos: zaparCanal(*canaisVisiveis_, -1); return true;
    case AcaoAoVivo::voltarParaRaiz: voltarParaRaiz(); return true;
    case AcaoAoVivo::telaCheia: core::detach(abrirTelaCheia(*canaisVisiveis_), "TelaAoVivo.telaCheia"); return true;
    case AcaoAoVivo::alternarMudo:
      if (fontes_.preferencias) core::detach(fontes_.preferencias->definirMudo(!fontes_.preferencias->mudo()), "TelaAoVivo.mudo");
      return true;
  }
  return false;
}

// The page can move to another window or to none. The old connections are cut first, otherwise a
// key would be handled twice or arrive from a window the page has left.
void TelaAoVivo::on_hierarchy_changed(Gtk::Widget* anterior) {
  Gtk::EventBox::on_hierarchy_changed(anterior);
  teclas_.disconnect();
  soltas_.disconnect();
  // Ahead of the focused widget (the channel list would take Page Up and Down for itself).
  if (auto* janela = dynamic_cast<Gtk::Window*>(get_toplevel()))
  {
    teclas_ = janela->signal_key_press_event().connect([this](GdkEventKey* ev) { return tratarTecla(ev); }, false);
    soltas_ = janela->signal_key_release_event().connect([this](GdkEventKey* ev) { return tratarTecla(ev); }, false);
  }
}

// The column widths are set from the new size before the base class distributes it to the
// children.
void TelaAoVivo::on_size_allocate(Gtk::Allocation& a) {
  larguraLogica_ = core::logicalWidthFor(a.get_width());
  alturaLogica_ = core::logicalWidthFor(a.get_height());
  aplicarLarguras();
  Gtk::EventBox::on_size_allocate(a);
}

// The columns' widths come from this page's own allocation; as its minimum they would keep the
// window from ever getting narrower again (back from full screen, say). The narrowest layout's
// instead: a narrower allocation sets narrower columns.
void TelaAoVivo::get_preferred_width_vfunc(int& minimo, int& natural) const {
  Gtk::EventBox::get_preferred_width_vfunc(minimo, natural);
  minimo = std::min(minimo, core::scaledPx(larguraDoPainelAoVivo(0) + kMargemDaColunaAoVivo));
}

// Runs on each allocation, and a size request queues another layout. Unchanged widths must
// therefore return early, or layouts would keep causing each other.
void TelaAoVivo::aplicarLarguras() {
  const double lateral = larguraDoPainelAoVivo(larguraLogica_);
  const double coluna = larguraDaColunaAoVivo(larguraLogica_, alturaLogica_, lateral);
  if (lateral == lateralAplicada_ && coluna == colunaAplicada_) return;
  lateralAplicada_ = lateral;
  colunaAplicada_ = coluna;
  lateral_.set_size_request(core::scaledPx(lateral), -1);
  coluna_.set_size_request(core::scaledPx(coluna), -1);
  // Keeps the video area at 16:9: a column of 960 logical pixels gives a height of 540.
  areaDoVideo_.set_size_request(core::scaledPx(coluna), core::scaledPx(coluna * 9 / 16));
}

// Providers are looked up from `contexto` once, at construction; the page then keeps its own
// shared pointers to them.
std::unique_ptr<Gtk::Widget> construirTelaAoVivo(Gtk::Widget& contexto) {
  return std::make_unique<TelaAoVivo>(fontesDoAoVivoDe(contexto));
}

}  // namespace narvo::browse
