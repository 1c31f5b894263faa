/*
 * Builds and refreshes one channel row: the number, the logo, the name above the current
 * programme, then an equaliser mark and a favourite star. The constructor lays out the fixed
 * widgets and ends in definir, the same call that later points the row at another channel, so both
 * paths fill it alike. After that, definirSelecionado changes the highlight, the facts listener
 * the star, and the guide listener connected in on_map the programme text. The click handlers read
 * the stored channel and actions when they run.
 */
#include "app/browse/ui/linha_de_canal.hpp"

#include <atkmm/object.h>

#include <utility>

#include "app/browse/programa_ao_vivo.hpp"
#include "app/browse/ui/content_actions.hpp"
#include "app/browse/ui/linhas_ao_vivo.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/sources/epg_service.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/descarte_de_filhos.hpp"

namespace narvo::browse {

using M = l10n::GeneratedMessages;

using catalogue::ContentItem;
using detail::iconeColorido;
using detail::kBrancoDoNome;
using detail::kDourado;
using detail::kVermelhoDaLinha;
using detail::umaLinha;
using ui_kit::hex;

namespace {

// Number colour while the row is not selected; a selected row turns it white.
constexpr ui_kit::Cor kCinzaDoNumero = hex(0x7C7C88);

// Finds the guide through the provider scope of the given widget and gives null when the scope has
// none. The raw pointer carries no ownership.
sources::EpgService* guiaDaLinha(Gtk::Widget* contexto) {
  if (auto guia = ui_kit::scopeOf(contexto).findOrNull<sources::EpgService>()) return guia.get();
  return nullptr;
}

}  // namespace

// canal is copied into canal_ because the body still moves the parameter into definir at the end.
// The star callback covers favourite changes that come between two calls of definir.
LinhaDeCanal::LinhaDeCanal(ContentItem canal, bool selecionado, Acao aoAtivar, Acao aoDuploClique)
    : canal_(canal), fatos_(*this, [this](const FatosDoCartao& f) { estrela_.set_visible(f.favorito); }) {
  get_style_context()->add_class("nv-linha-de-canal");
  set_size_request(-1, core::scaledPx(kAlturaDaLinhaDeCanal));
  linha_.set_margin_start(core::scaledPx(6));
  linha_.set_margin_end(core::scaledPx(12));

  numero_.set_size_request(core::scaledPx(34), -1);
  numero_.set_xalign(0.5);
  numero_.set_valign(Gtk::ALIGN_CENTER);
  // Tabular digits share one width, so centred numbers line up from row to row.
  ui_kit::estiloProprio(numero_, "font-weight: 700; font-feature-settings: \"tnum\"; font-size: " +
                                     ui_kit::cssPxDeTexto(12.5, core::currentUiScale()) + ";");
  linha_.pack_start(numero_, Gtk::PACK_SHRINK);
  lugarDoLogo_.set_valign(Gtk::ALIGN_CENTER);
  linha_.pack_start(lugarDoLogo_, Gtk::PACK_SHRINK);

  umaLinha(nome_);
  umaLinha(programaRotulo_);
  ui_kit::estiloDoTexto(programaRotulo_, ui_kit::paleta::textoApagado, 12);
  textos_.set_valign(Gtk::ALIGN_CENTER);
  textos_.set_spacing(core::scaledPx(2));
  textos_.set_margin_start(core::scaledPx(12));
  textos_.pack_start(nome_, Gtk::PACK_SHRINK);
  textos_.pack_start(programaRotulo_, Gtk::PACK_SHRINK);
  // The text column takes the spare width, which pushes the equaliser and the star to the right
  // edge. While those two are hidden they use no room and the text gets it.
  linha_.pack_start(textos_, Gtk::PACK_EXPAND_WIDGET);

  iconeColorido(equalizador_, "equalizer", 18, kVermelhoDaLinha);
  equalizador_.set_margin_start(core::scaledPx(8));
  // Keeps the show_all below from revealing the mark; its visibility follows the selection alone.
  // The star does the same for the favourite state.
  equalizador_.set_no_show_all(true);
  linha_.pack_start(equalizador_, Gtk::PACK_SHRINK);
  iconeColorido(estrela_, "star", 17, kDourado);
  estrela_.set_margin_start(core::scaledPx(6));
  estrela_.set_no_show_all(true);
  linha_.pack_start(estrela_, Gtk::PACK_SHRINK);

  add(linha_);
  linha_.show_all();
  definir(std::move(canal), selecionado, std::move(aoAtivar), std::move(aoDuploClique));
}

LinhaDeCanal::~LinhaDeCanal() = default;

// The comparison has to come before canal_ is overwritten, or old and new would be equal. On the
// constructor's call they are equal, and the null logo_ is what gets the first logo made. The
// actions are stored before aplicarOpcoes, which checks whether there is a double-click action.
void LinhaDeCanal::definir(ContentItem canal, bool selecionado, Acao aoAtivar, Acao aoDuploClique) {
  // The logo is made again only for another picture or name.
  const bool outro = !logo_ || canal.posterUrl() != canal_.posterUrl() || canal.displayName() != canal_.displayName();
  canal_ = std::move(canal);
  aoAtivar_ = std::move(aoAtivar);
  aoDuploClique_ = std::move(aoDuploClique);
  aplicarOpcoes();
  if (outro) {
    if (logo_) ui_kit::discardChild(lugarDoLogo_, *logo_);
    logo_ = Gtk::manage(new ui_kit::LogoDoCanalDesktop(std::string(canal_.displayName()),
                                                       canal_.posterUrl().value_or(""), 42, 8));
    lugarDoLogo_.pack_start(*logo_, Gtk::PACK_SHRINK);
    logo_->show_all();
  }
  numero_.set_text(canal_.number().value_or(""));
  nome_.set_text(std::string(canal_.displayName()));
  fatos_.setItem(canal_);
  // Reads the facts straight after setItem, so a reused row doesn't keep the previous channel's
  // star.
  estrela_.set_visible(fatos_.facts().favorito);
  definirSelecionada(selecionado);
  aplicarSelecao();
  consultarGuia();
}

void LinhaDeCanal::definirSelecionado(bool selecionado) {
  // Spares the restyling when nothing changes; definir restyles without this test because its
  // other contents may be new.
  if (selecionado == selecionada()) return;
  definirSelecionada(selecionado);
  aplicarSelecao();
}

void LinhaDeCanal::aplicarOpcoes() {
  ui_kit::InteractiveAreaOptions o;
  o.onTap = [this] {
    if (aoAtivar_) aoAtivar_();
  };
  // Without an action the double-tap option stays unset, so a row bound with only aoAtivar reports
  // single taps alone.
  if (aoDuploClique_) o.onDoubleTap = [this] {
      if (aoDuploClique_) aoDuploClique_();
    };
  o.onSecondaryTap = [this](ui_kit::Ponto p) {
    core::detach(ContentActions::menuEntries(this, canal_, p), "ContentActions");
  };
  o.semanticLabel = std::string(canal_.displayName());
  definirOpcoes(std::move(o));
}

void LinhaDeCanal::aplicarSelecao() {
  const bool s = selecionada();
  ui_kit::estiloDoTexto(nome_, s ? ui_kit::branco(1) : kBrancoDoNome, 13.5, 600);
  // Weight, digit style and size repeat the constructor's string with the colour added, so a
  // change to one belongs in the other too.
  ui_kit::estiloProprio(numero_, "font-weight: 700; font-feature-settings: \"tnum\"; color: " +
                                     (s ? ui_kit::branco(1) : kCinzaDoNumero).css() +
                                     "; font-size: " + ui_kit::cssPxDeTexto(12.5, core::currentUiScale()) + ";");
  equalizador_.set_visible(s);
}

// Clears the pending flag first, since this lookup already covers what the guide announced while
// the row was unmapped. Without a programme the label shows the localised "no guide" text instead
// of staying empty.
void LinhaDeCanal::consultarGuia() {
  ++consultas_;
  guiaMudouFora_ = false;
  programa_ = programaAtualDoCanal(guiaDaLinha(this), canal_);
  programaRotulo_.set_text(programa_ ? programa_->title.str()
                                     : l10n::localizedOr(&M::noGuideInformation, "Sem informações do guia"));
}

void LinhaDeCanal::on_map() {
  FundoDaLinhaAoVivo::on_map();
  fatos_.connect();
  // Connects once: later maps find the connection in place and add no second listener. If the
  // scope had no guide, the next map tries again.
  if (!guia_.connected())
    if (auto* guia = guiaDaLinha(this))
      guia_ = ui_kit::NotifierConnection(*guia, guia->addListener([this] {
        if (get_mapped())
          consultarGuia();
        else
          guiaMudouFora_ = true;  // looked up again when it shows
      }));
  // Catches up on missed notifications with a single lookup: three while the row was unmapped set
  // the same flag and cost one call here.
  if (guiaMudouFora_) consultarGuia();
}

}  // namespace narvo::browse
