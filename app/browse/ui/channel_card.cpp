/*
 * Shows a channel with its logo, name, number, favourite star and current programme. setItem fills
 * the card, both at the end of construction and when the card is given another channel, and then
 * asks the guide, whose answer aplicarPrograma turns into a label and a bar. Hover and focus drive
 * an animated elevation that the inner box reads on each draw. Mapping the card connects it to its
 * facts and to the guide, so later guide changes repeat the lookup.
 */
#include "app/browse/ui/channel_card.hpp"

#include <algorithm>
#include <cmath>

#include "app/browse/ui/content_actions.hpp"
#include "app/browse/ui/poster_card.hpp"
#include "app/sources/epg_service.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/ui_kit/ui/barra_do_programa_atual.hpp"
#include "app/ui_kit/ui/descarte_de_filhos.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/logo_do_canal_desktop.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::browse {

using catalogue::ContentItem;
using ui_kit::hex;

namespace {

constexpr double kRaio = 12;
// Used by both the drawing and the clip, which must agree or the raised card would be cut off.
constexpr double kCrescimentoDoCanal = 0.03;

std::string legendaAoVivo() {
  return l10n::localizedOr(&l10n::GeneratedMessages::liveBadge, "AO VIVO");
}

std::string legendaSemPrograma() {
  return l10n::localizedOr(&l10n::GeneratedMessages::noGuideInformation, "Sem informações do guia");
}

// The local shared pointer ends with this call, so the raw pointer relies on another owner keeping
// the service alive. Callers look it up afresh each time instead of storing it.
sources::EpgService* guiaDe(Gtk::Widget* contexto) {
  if (auto guia = ui_kit::scopeOf(contexto).findOrNull<sources::EpgService>()) return guia.get();
  return nullptr;
}

}  // namespace

// The card's box: background, border, the 1.03 growth and the ring, drawn around its children.
class ChannelCard::Caixa : public Gtk::Box {
 public:
  explicit Caixa(ChannelCard& cartao) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), cartao_(cartao) {}

 protected:
  void on_size_allocate(Gtk::Allocation& a) override {
    Gtk::Box::on_size_allocate(a);
    // The card grows about its centre, so each side needs half the growth, plus 6 px for the ring.
    // At scale 1 a 300 x 100 box gives 300 * 0.03 / 2 + 6 = 10.5, rounded up to 11, and a clip of
    // 322 x 122. This follows the base call, which sets a clip of its own.
    const int e = int(std::ceil(std::max(a.get_width(), a.get_height()) * kCrescimentoDoCanal / 2 + core::scaled(6)));
    set_clip(Gtk::Allocation(a.get_x() - e, a.get_y() - e, a.get_width() + 2 * e, a.get_height() + 2 * e));
  }
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width(), h = get_allocated_height();
    const double e = cartao_.elevacao_.valor();
    const double s = 1 + kCrescimentoDoCanal * e;
    const double r = core::scaled(kRaio);
    cr->save();
    // Moving the origin to the centre and back makes the scaling symmetric: fully raised, a 300 px
    // wide card spans -4.5 to 304.5. The allocation stays the same, so neighbours do not move.
    cr->translate(w / 2, h / 2);
    cr->scale(s, s);
    cr->translate(-w / 2, -h / 2);
    // Rest #1B1B22 to raised #25252E, border white 7.8 % to 18 %.
    const double fundo = (0x1B + (0x25 - 0x1B) * e) / 255.0, azul = (0x22 + (0x2E - 0x22) * e) / 255.0;
    ui_kit::caminhoArredondado(cr, 0, 0, w, h, r);
    cr->set_source_rgb(fundo, fundo, azul);
    cr->fill();
    const double borda = core::scaled(1);
    // A stroke is centred on its path, so insetting by half the line width keeps the border inside
    // the background.
    ui_kit::caminhoArredondado(cr, borda / 2, borda / 2, w - borda, h - borda, r - borda / 2);
    cr->set_source_rgba(1, 1, 1, 0.078 + (0.18 - 0.078) * e);
    cr->set_line_width(borda);
    cr->stroke();
    // The children are drawn under the same transform, so they grow with the card, and before the
    // ring, which therefore lies on top.
    Gtk::Box::on_draw(cr);
    if (cartao_.focado_) desenharAnelDeFoco(cr, w, h, r, core::scaled(2), core::scaled(2), 1);
    cr->restore();
    return true;
  }

 private:
  ChannelCard& cartao_;
};

// The item is copied into item_, not moved, because setItem at the end still needs the parameter.
// That first call thus compares equal values and sees neither a new item nor a new width.
ChannelCard::ChannelCard(ContentItem item, double largura)
    : item_(item),
      largura_(largura),
      caixa_(*Gtk::manage(new Caixa(*this))),
      elevacao_(caixa_, [this] { caixa_.queue_draw(); }),
      fatos_(*this, [this](const FatosDoCartao& f) {
        estrela_.set_visible(f.favorito);
        caixa_.queue_draw();
      }) {
  get_style_context()->add_class("nv-channel-card");
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_START);
  set_hexpand(false);  // the programme bar inside expands; the card keeps its width
  const int p = core::scaledPx(14);
  caixa_.set_border_width(0);
  caixa_.set_margin_start(0);
  linha_.set_spacing(core::scaledPx(12));
  linha_.set_margin_start(p);
  linha_.set_margin_end(p);
  linha_.set_margin_top(p);

  lugarDoLogo_.set_valign(Gtk::ALIGN_CENTER);
  linha_.pack_start(lugarDoLogo_, Gtk::PACK_SHRINK);

  ui_kit::estiloDoTexto(nome_, ui_kit::branco(1), 13.5, 700);
  aoVivo_.set_text(legendaAoVivo());
  ui_kit::estiloProprio(aoVivo_, "color: white; background-color: " + ui_kit::paleta::vermelhoDaMarca.css() +
                                     "; border-radius: " + std::to_string(core::scaledPx(4)) + "px; padding: 0 " +
                                     std::to_string(core::scaledPx(5)) + "px; font-weight: 800; font-size: " +
                                     ui_kit::cssPxDeTexto(9.5, core::currentUiScale()) + ";");
  aoVivo_.set_valign(Gtk::ALIGN_CENTER);
  numero_.set_xalign(0);
  ui_kit::estiloDoTexto(numero_, ui_kit::paleta::textoApagado, 12);
  selos_.set_spacing(core::scaledPx(6));
  selos_.pack_start(aoVivo_, Gtk::PACK_SHRINK);
  selos_.pack_start(numero_, Gtk::PACK_SHRINK);
  // Excluded from show_all, as are the star and the bar's place, so that the show_all below does
  // not reveal them; their visibility follows the data.
  numero_.set_no_show_all(true);
  textos_.set_spacing(core::scaledPx(3));
  textos_.set_valign(Gtk::ALIGN_CENTER);
  textos_.pack_start(nome_, Gtk::PACK_SHRINK);
  textos_.pack_start(selos_, Gtk::PACK_SHRINK);
  linha_.pack_start(textos_, Gtk::PACK_EXPAND_WIDGET);

  estrela_.set_text("star");
  estrela_.get_style_context()->add_class("icone");
  ui_kit::estiloProprio(estrela_, "font-family: \"Material Icons\"; color: " + hex(0xE5B84B).css() +
                                      "; font-size: " + ui_kit::cssPx(17, core::currentUiScale()) + ";");
  estrela_.set_valign(Gtk::ALIGN_CENTER);
  estrela_.set_no_show_all(true);
  linha_.pack_end(estrela_, Gtk::PACK_SHRINK);

  programaRotulo_.set_margin_start(p);
  programaRotulo_.set_margin_end(p);
  programaRotulo_.set_margin_top(core::scaledPx(12));
  lugarDaBarra_.set_margin_start(p);
  lugarDaBarra_.set_margin_end(p);
  lugarDaBarra_.set_margin_top(core::scaledPx(8));
  lugarDaBarra_.set_no_show_all(true);

  auto* fim = Gtk::manage(new Gtk::Box());  // the bottom padding
  fim->set_size_request(-1, p);
  caixa_.pack_start(linha_, Gtk::PACK_SHRINK);
  caixa_.pack_start(programaRotulo_, Gtk::PACK_SHRINK);
  caixa_.pack_start(lugarDaBarra_, Gtk::PACK_SHRINK);
  caixa_.pack_start(*fim, Gtk::PACK_SHRINK);
  add(caixa_);
  caixa_.show_all();

  definirConstrutor([this](const ui_kit::EstadoDaInteracao& e) { aoMudarEstado(e); });
  setItem(std::move(item), largura);
}

ChannelCard::~ChannelCard() = default;

void ChannelCard::setItem(ContentItem item, double largura) {
  // An equal item still counts as another one when its rowIndex or rows differ.
  const bool outroItem = !(item == item_) || item.rowIndex() != item_.rowIndex() || item.rows() != item_.rows();
  const bool outraLargura = largura != largura_;
  item_ = std::move(item);
  largura_ = largura;
  // A raise under way belongs to the channel the card showed before: it ends where it was going.
  if (outroItem) elevacao_.saltar();
  ui_kit::InteractiveAreaOptions opcoes;
  // The handlers read item_ when the tap happens, so they act on the channel then shown.
  opcoes.onTap = [this] { core::detach(ContentActions::openContent(this, item_), "ContentActions"); };
  opcoes.onSecondaryTap = [this](ui_kit::Ponto p) {
    core::detach(ContentActions::menuEntries(this, item_, p), "ContentActions");
  };
  opcoes.semanticLabel = std::string(item_.displayName());
  definirOpcoes(std::move(opcoes));

  // The logo takes its name and image address at construction, so it is rebuilt on each call; the
  // old one goes first to leave a single child.
  if (logo_) ui_kit::discardChild(lugarDoLogo_, *logo_);
  logo_ = Gtk::manage(new ui_kit::LogoDoCanalDesktop(std::string(item_.displayName()), item_.posterUrl().value_or(""),
                                                     52, 10));
  desenharNaJanelaDoPai(*logo_);
  lugarDoLogo_.pack_start(*logo_, Gtk::PACK_SHRINK);
  logo_->show_all();
  nome_.set_text(std::string(item_.displayName()));
  // Without a number the previous text stays in the label, which the next line hides.
  if (item_.number()) numero_.set_text("#" + *item_.number());
  numero_.set_visible(item_.number().has_value());
  fatos_.setItem(item_);
  // Read after fatos_ has received the new item, so the star does not keep the previous channel's
  // state.
  estrela_.set_visible(fatos_.facts().favorito);
  consultarGuia();
  // The natural width comes from largura_, so GTK has to measure the card again.
  if (outraLargura) queue_resize();
}

void ChannelCard::consultarGuia() {
  ++consultas_;
  // Cleared before the lookup, so a missing guide or an empty answer leads to the fallback text
  // instead of the last channel's programme.
  programa_.reset();
  if (auto* guia = guiaDe(this)) {
    try {
      auto agora = guia->currentProgrammeFor(item_.name(), item_.epgChannelId());
      if (agora) programa_ = ProgramaDoCartao{agora->title.str(), {agora->start, agora->stop}};
    } catch (const std::exception&) {
      programa_.reset();  // a failing lookup counts as no programme
    }
  }
  aplicarPrograma();
}

void ChannelCard::aplicarPrograma() {
  if (barraDoPrograma_) {
    ui_kit::discardChild(lugarDaBarra_, *barraDoPrograma_);
    // Cleared because the branch without a programme makes no new bar, and the next call would
    // otherwise discard the old one twice.
    barraDoPrograma_ = nullptr;
  }
  if (programa_) {
    programaRotulo_.set_text(programa_->titulo);
    ui_kit::estiloDoTexto(programaRotulo_, ui_kit::paleta::textoSuave, 12.5);
    barraDoPrograma_ = Gtk::manage(new ui_kit::BarraDoProgramaAtual(programa_->horario));
    desenharNaJanelaDoPai(*barraDoPrograma_);
    lugarDaBarra_.pack_start(*barraDoPrograma_, Gtk::PACK_SHRINK);
    barraDoPrograma_->show();
    // The place is excluded from show_all, so it needs an explicit show, as does the bar inside
    // it.
    lugarDaBarra_.show();
  } else {
    programaRotulo_.set_text(legendaSemPrograma());
    ui_kit::estiloDoTexto(programaRotulo_, ui_kit::paleta::textoApagado, 12.5);
    lugarDaBarra_.hide();
  }
}

void ChannelCard::get_preferred_width_vfunc(int& minimo, int& natural) const {
  minimo = core::scaledPx(120);
  natural = core::scaledPx(largura_);
}

void ChannelCard::on_map() {
  AreaInterativaDesktop::on_map();
  fatos_.connect();
  // A card can be mapped repeatedly; the check keeps a single guide listener. If no guide was
  // found, the next mapping tries again.
  if (!guia_.connected())
    if (auto* guia = guiaDe(this)) guia_ = ui_kit::NotifierConnection(*guia, guia->addListener([this] { consultarGuia(); }));
}

void ChannelCard::aoMudarEstado(const ui_kit::EstadoDaInteracao& e) {
  focado_ = e.focused;
  // Either state is enough: a focused card stays raised when the pointer leaves it.
  elevacao_.elevar(e.hovered || e.focused);
  // Focus can change while the elevation stays put, as on a card already hovered, so the ring
  // needs its own redraw.
  caixa_.queue_draw();
}

}  // namespace narvo::browse
