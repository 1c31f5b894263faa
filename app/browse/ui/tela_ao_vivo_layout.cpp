// The live page's layout: the folder side and the channel column with the video and the guide.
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
#include "app/browse/ui/linha_de_canal.hpp"
#include "app/browse/ui/linha_de_pasta.hpp"
#include "app/browse/ui/tela_ao_vivo_cheia.hpp"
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
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/campo_de_texto_desktop.hpp"
#include "app/ui_kit/ui/descarte_de_filhos.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/virtual_grid.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::browse {

using catalogue::CategorySection;
using catalogue::ContentItem;
using catalogue::TipoDeItem;

// Builds the side in three layers from top to bottom: the folder header, the filter field and a
// stack holding the two lists and the empty text. The lists are only declared here; their rows are
// filled later, when the grid calls the bind functions below. The widgets go into member
// containers, so a second call would try to add children that already have a parent.
void TelaAoVivo::montarLateral() {
  const TextosDoAoVivo t = textosDoAoVivo();
  lateral_.set_name("painel_ao_vivo");
  ui_kit::estiloProprio(lateral_, "background-color: rgba(255,255,255,0.025); border-right: 1px solid rgba(255,255,255,0.06);");
  cabecalho_ = Gtk::manage(new CabecalhoDaPasta(t.pastas, 0, false));
  cabecalho_->set_margin_start(core::scaledPx(16));
  cabecalho_->set_margin_end(core::scaledPx(16));
  cabecalho_->set_margin_top(core::scaledPx(18));
  lateral_.pack_start(*cabecalho_, Gtk::PACK_SHRINK);

  textoDoFiltro_ = Gtk::EntryBuffer::create();
  ui_kit::FieldOptions campo;
  campo.controller = textoDoFiltro_;
  campo.hint = t.busca;
  campo.prefixIcon = "search";
  campo.clearButton = true;
  campo.height = 38;
  campo.onChanged = [this](const std::string&) { reconstruir(); };
  // The Escape handler holds its own reference to the buffer, so it needs neither this nor the
  // field to clear the text.
  auto texto = textoDoFiltro_;
  campo.onEscape = [texto] { texto->set_text(""); };
  campo_ = Gtk::manage(new ui_kit::CampoDeTextoDesktop(campo));
  campo_->set_margin_start(core::scaledPx(16));
  campo_->set_margin_end(core::scaledPx(16));
  campo_->set_margin_top(core::scaledPx(14));
  campo_->set_margin_bottom(core::scaledPx(10));
  lateral_.pack_start(*campo_, Gtk::PACK_SHRINK);

  const auto layout = [](double alturaDaLinha) {
    // The 2 given here is the same 2 the callers take off their extent, so row height and 2 add up
    // to the extent again: an extent of 66 would give 64 and 2. Change both together.
    return [alturaDaLinha](double largura) { return ui_kit::singleColumnList(largura, 10, alturaDaLinha, 2); };
  };
  ui_kit::VirtualGridDefinition pastas;
  pastas.layout = layout(kExtensaoDaPasta - 2);
  // Rows are created blank; the bind below sets title, count, action and flags together, so
  // nothing from a previous folder stays on a reused row.
  pastas.factory = [] { return Gtk::manage(new LinhaDePasta("", 0, {})); };
  pastas.bind = [this](Gtk::Widget& celula, std::size_t i) {
    // An index past the end of entradas_ leaves the cell as it was instead of reading outside the
    // vector.
    if (i >= entradas_.size()) return;
    const EntradaDaPasta& e = entradas_[i];
    const std::string titulo = e.favoritas ? textosDoAoVivo().favoritas : e.titulo;
    std::function<void()> abrir;
    if (e.favoritas) {
      abrir = [this] { abrirPasta(std::string(kPastaFavoritas)); };
    } else {
      // The action keeps a copy of the key, not the reference e, because entradas_ may have
      // changed by the time of the click. The section is looked up again then, and a folder that
      // is gone makes the click do nothing.
      const std::string chave = e.chave;
      abrir = [this, chave] {
        if (const CategorySection* s = secaoDaPasta(secoes(), chave)) core::detach(abrirPastaProtegida(*s), "TelaAoVivo.pasta");
      };
    }
    static_cast<LinhaDePasta&>(celula).definir(titulo, static_cast<int>(e.contagem), std::move(abrir), e.favoritas,
                                               e.bloqueada, e.tocandoAqui);
  };
  pastas_ = Gtk::manage(new ui_kit::VirtualGrid(pastas));
  pastas_->set_name("pastas_ao_vivo");

  ui_kit::VirtualGridDefinition canais;
  canais.layout = layout(kExtensaoDoCanal - 2);
  canais.factory = [this]() -> Gtk::Widget* {
    // A channel row can't be built without a channel, so the first visible one stands in until the
    // bind replaces it. With an empty list there is none to borrow and no row is made.
    if (canaisVisiveis_->empty()) return nullptr;
    return Gtk::manage(new LinhaDeCanal(canaisVisiveis_->front(), false, {}));
  };
  canais.bind = [this](Gtk::Widget& celula, std::size_t i) {
    // The bounds check and the reads below go through this one local copy of the pointer, so they
    // agree on the same list.
    auto lista = canaisVisiveis_;
    if (i >= lista->size()) return;
    // A view of the row of its own: the fields the line reads go with it, not with the list.
    const ContentItem canal((*lista)[i].kind(), (*lista)[i].rows(), (*lista)[i].rowIndex());
    // Selection is matched by id rather than by position, so the mark follows the channel when
    // filtering moves it to another row.
    const bool selecionado = canalSelecionado_ && canalSelecionado_->id() == canal.id();
    auto tocar = [this, canal] { core::detach(tocarCanal(canal), "TelaAoVivo.linha"); };
    auto duplo = [this, canal] {
      auto viva = vivo_.token();
      // The coroutine lambda captures nothing and takes all it needs as parameters. Parameters are
      // copied into the coroutine's frame, while captures would live in the lambda object, which
      // is destroyed when this click handler returns, possibly with the coroutine still suspended.
      auto depois = [](TelaAoVivo* tela, ContentItem c, core::LifetimeToken v) -> core::Task<void> {
        co_await tela->tocarCanal(c);
        // The page may be destroyed while the channel is starting; the token, taken before the
        // wait, tells so, and tela must not be touched after that.
        if (!v) co_return;
        // The list is read after the wait, so the full screen gets the channels visible at that
        // moment, not those at the double click.
        co_await tela->abrirTelaCheia(*tela->canaisVisiveis_);
      };
      core::detach(depois(this, canal, viva), "TelaAoVivo.duploClique");
    };
    static_cast<LinhaDeCanal&>(celula).definir(canal, selecionado, std::move(tocar), std::move(duplo));
  };
  canais_ = Gtk::manage(new ui_kit::VirtualGrid(canais));
  canais_->set_name("canais_ao_vivo");

  ui_kit::estiloDoTexto(listaVazia_, ui_kit::paleta::textoApagado, 13.5, 500);
  listaVazia_.set_text(t.semCanais);
  listaVazia_.set_valign(Gtk::ALIGN_START);
  listaVazia_.set_margin_top(core::scaledPx(32));
  // The names given to the three pages are the keys for switching the stack, so they must match
  // wherever the visible page is chosen.
  listas_.add(*pastas_, "pastas");
  listas_.add(*canais_, "canais");
  listas_.add(listaVazia_, "vazia");
  listas_.set_vexpand(true);
  lateral_.pack_start(listas_, Gtk::PACK_EXPAND_WIDGET);
}

// Builds the channel column inside its scroller: the video with the player bar over it, the
// information row, then the place for the guide card. The controls hold no playback logic; each
// one hands over to preferences, zapping, the full screen or a rebuild.
void TelaAoVivo::montarColuna() {
  const TextosDoAoVivo t = textosDoAoVivo();
  rolagemDaColuna_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  coluna_.set_halign(Gtk::ALIGN_START);
  coluna_.set_valign(Gtk::ALIGN_START);
  coluna_.set_margin_start(core::scaledPx(28));
  coluna_.set_margin_end(core::scaledPx(28));
  coluna_.set_margin_top(core::scaledPx(24));
  coluna_.set_margin_bottom(core::scaledPx(28));
  coluna_.set_spacing(core::scaledPx(18));

  // The video: the live view, its player bar fading in at the bottom while the pointer is over it.
  playback::PlayerVideoViewOptions opcoes = fontes_.video;
  const std::string escolha = t.escolha;
  opcoes.placeholder = [escolha]() -> Gtk::Widget* {
    auto* caixa = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(10)));
    caixa->set_name("dica_escolha_um_canal");
    caixa->set_halign(Gtk::ALIGN_CENTER);
    caixa->set_valign(Gtk::ALIGN_CENTER);
    auto* icone = ui_kit::criarIcone("live_tv", 48);
    ui_kit::estiloDoTexto(*icone, ui_kit::paleta::textoApagado);
    caixa->pack_start(*icone, Gtk::PACK_SHRINK);
    auto* rotulo = ui_kit::rotuloComEstilo(escolha, ui_kit::paleta::textoSuave, 15, 500);
    rotulo->set_line_wrap(true);
    rotulo->set_justify(Gtk::JUSTIFY_CENTER);
    // Justify only centres the wrapped lines against each other; xalign centres the block inside
    // the label.
    rotulo->set_xalign(0.5);
    rotulo->set_max_width_chars(48);
    caixa->pack_start(*rotulo, Gtk::PACK_SHRINK);
    caixa->show_all();
    return caixa;
  };
  video_ = std::make_unique<playback::PlayerVideoView>(playback::PlayerVideoViewInputs{std::nullopt, 1.0, false, {}}, opcoes);
  // The video is the overlay's main child and sets its size; the bar added over it later takes no
  // room of its own.
  sobreposicao_.add(*video_);
  AcoesDaBarraAoVivo acoes;
  // Volume and mute are written to the preferences, not to the video view, and without preferences
  // both controls do nothing.
  acoes.aoMudarVolume = [this](double v) {
    if (fontes_.preferencias) core::detach(fontes_.preferencias->definirVolume(v), "TelaAoVivo.volume");
  };
  acoes.aoAlternarMudo = [this] {
    if (fontes_.preferencias) core::detach(fontes_.preferencias->definirMudo(!fontes_.preferencias->mudo()), "TelaAoVivo.mudo");
  };
  acoes.aoAnterior = [this] { zaparCanal(*canaisVisiveis_, -1); };
  acoes.aoProximo = [this] { zaparCanal(*canaisVisiveis_, +1); };
  acoes.aoTelaCheia = [this] { core::detach(abrirTelaCheia(*canaisVisiveis_), "TelaAoVivo.telaCheia"); };
  acoes.aoTocarOuPausar = [this] {
    // Only the flag flips here; the rebuild that follows is what applies it to the page.
    tocando_ = !tocando_;
    reconstruir();
  };
  barra_ = Gtk::manage(new BarraDoPlayerAoVivo(false, 1.0, false, acoes));
  revelador_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_CROSSFADE);
  revelador_.set_transition_duration(200);
  revelador_.add(*barra_);
  revelador_.set_valign(Gtk::ALIGN_END);
  sobreposicao_.add_overlay(revelador_);
  // The overlay draws no background of its own: a box behind it does.
  ui_kit::estiloProprio(molduraDoVideo_, "background-color: #000000; border-radius: 14px;");
  molduraDoVideo_.pack_start(sobreposicao_, Gtk::PACK_EXPAND_WIDGET);
  areaDoVideo_.add(molduraDoVideo_);
  areaDoVideo_.set_visible_window(false);
  areaDoVideo_.set_name("video_ao_vivo");
  // Keeps the box's event window below its children, so the bar's buttons get their clicks first
  // and only unhandled presses reach the double-click handler.
  areaDoVideo_.set_above_child(false);
  areaDoVideo_.add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::BUTTON_PRESS_MASK);
  areaDoVideo_.signal_enter_notify_event().connect([this](GdkEventCrossing*) {
    ponteiroNoVideo_ = true;
    // The pointer's presence is recorded even with no channel selected, but the bar appears only
    // when there is one to control.
    revelador_.set_reveal_child(static_cast<bool>(canalSelecionado_));
    return false;
  });
  areaDoVideo_.signal_leave_notify_event().connect([this](GdkEventCrossing* ev) {
    // Moving onto a child window, such as a bar button, also sends a leave event, with the detail
    // INFERIOR. Ignoring it keeps the bar from fading out under the pointer.
    if (ev->detail == GDK_NOTIFY_INFERIOR) return false;
    ponteiroNoVideo_ = false;
    revelador_.set_reveal_child(false);
    return false;
  });
  areaDoVideo_.signal_button_press_event().connect([this](GdkEventButton* ev) {
    // GDK sends the two plain presses as well as the double one; the plain ones return false and
    // travel on, so only a double press of the primary button opens the full screen.
    if (ev->type == GDK_2BUTTON_PRESS && ev->button == 1) {
      core::detach(abrirTelaCheia(*canaisVisiveis_), "TelaAoVivo.telaCheia");
      return true;
    }
    return false;
  });
  coluna_.pack_start(areaDoVideo_, Gtk::PACK_SHRINK);

  // The information row.
  informacoes_.set_spacing(core::scaledPx(14));
  informacoes_.pack_start(lugarDoLogo_, Gtk::PACK_SHRINK);
  ui_kit::estiloDoTexto(nome_, ui_kit::paleta::textoClaro, 20, 700);
  nome_.set_xalign(0);
  nome_.set_line_wrap(true);
  // The two-line limit takes effect only together with wrapping and ellipsizing; a longer name is
  // cut at the end of the second line.
  nome_.set_lines(2);
  nome_.set_ellipsize(Pango::ELLIPSIZE_END);
  ui_kit::estiloDoTexto(detalhes_, ui_kit::paleta::textoApagado, 13, 500);
  detalhes_.set_xalign(0);
  detalhes_.set_ellipsize(Pango::ELLIPSIZE_END);
  textos_.set_valign(Gtk::ALIGN_CENTER);
  textos_.set_spacing(core::scaledPx(4));
  textos_.pack_start(nome_, Gtk::PACK_SHRINK);
  textos_.pack_start(detalhes_, Gtk::PACK_SHRINK);
  informacoes_.pack_start(textos_, Gtk::PACK_EXPAND_WIDGET);
  ui_kit::ButtonOptions fav;
  fav.label = t.adicionar;
  fav.icon = "star_border";
  fav.variant = ui_kit::VarianteDoBotao::secundario;
  fav.onPressed = [this] {
    if (canalSelecionado_) core::detach(ContentActions::toggleFavorite(this, *canalSelecionado_), "TelaAoVivo.favorito");
  };
  favorito_ = Gtk::manage(new ui_kit::BotaoDesktop(fav));
  favorito_->set_valign(Gtk::ALIGN_CENTER);
  informacoes_.pack_start(*favorito_, Gtk::PACK_SHRINK);
  ui_kit::ButtonOptions cheia;
  cheia.label = t.telaCheia;
  cheia.icon = "fullscreen";
  cheia.onPressed = [this] { core::detach(abrirTelaCheia(*canaisVisiveis_), "TelaAoVivo.telaCheia"); };
  telaCheiaBotao_ = Gtk::manage(new ui_kit::BotaoDesktop(cheia));
  telaCheiaBotao_->set_valign(Gtk::ALIGN_CENTER);
  informacoes_.pack_start(*telaCheiaBotao_, Gtk::PACK_SHRINK);
  // A show_all from a parent skips this row and everything in it, so it stays hidden until shown
  // explicitly.
  informacoes_.set_no_show_all(true);
  coluna_.pack_start(informacoes_, Gtk::PACK_SHRINK);
  lugarDoCartao_.set_no_show_all(true);
  coluna_.pack_start(lugarDoCartao_, Gtk::PACK_SHRINK);
  // A plain box can't scroll by itself; GTK puts it in a viewport when it is added here.
  rolagemDaColuna_.add(coluna_);
}

}  // namespace narvo::browse
