/*
 * Shows the live view's channels in a recycled list that narrows as the user types. filtrar turns
 * the field's text into lista_, which holds indices into canais_, and the grid binds its rows
 * through both. Choosing, closing, zapping and pointer crossings leave through acoes_, where an
 * unset callback is skipped. canais_ is a reference, so the caller's vector must outlive the
 * panel, and atual_ counts in that vector, not in the filtered list.
 */
#include "app/browse/ui/painel_de_canais.hpp"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>

#include <algorithm>

#include "app/browse/estado_da_tela_ao_vivo_cheia.hpp"
#include "app/browse/ui/linha_de_canal.hpp"
#include "app/browse/ui/linhas_ao_vivo.hpp"
#include "app/browse/ui/tela_ao_vivo_cheia.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/playback/ui/player_icon_button.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"

namespace narvo::browse {

namespace {

// Pointer crossings of a box, its children's own windows left out.
void seguirPonteiro(Gtk::EventBox& caixa, std::function<void(bool)> aoMudar) {
  caixa.add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
  caixa.signal_enter_notify_event().connect([aoMudar](GdkEventCrossing* ev) {
    // Passing onto a child's window also raises a crossing, marked as inferior, though the pointer
    // is still inside. Without the test, reaching a row would be reported as leaving the panel.
    if (ev->detail != GDK_NOTIFY_INFERIOR) aoMudar(true);
    return false;
  });
  caixa.signal_leave_notify_event().connect([aoMudar](GdkEventCrossing* ev) {
    if (ev->detail != GDK_NOTIFY_INFERIOR) aoMudar(false);
    return false;
  });
}

}  // namespace

PainelDeCanais::PainelDeCanais(const std::vector<ContentItem>& canais, const l10n::AppLocalizations& t, Acoes acoes)
    : canais_(canais), acoes_(std::move(acoes)), filtro_(Gtk::EntryBuffer::create()) {
  set_name("painel_de_canais");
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
  titulo_.set_text(t.channelsTitle());
  titulo_.set_xalign(0);
  ui_kit::estiloDoTexto(titulo_, ui_kit::branco(1), 16, 600);
  contagem_.set_text(std::to_string(canais_.size()));
  ui_kit::estiloDoTexto(contagem_, ui_kit::paleta::textoApagado, 13);
  fechar_ = std::make_unique<playback::PlayerIconButton>(
      playback::PlayerIconButtonOptions{"close", t.closeAction() + "   Esc", [this] { fechar(); }, 22});
  topo->pack_start(titulo_, Gtk::PACK_SHRINK);
  topo->pack_start(contagem_, Gtk::PACK_SHRINK);
  topo->pack_end(*fechar_, Gtk::PACK_SHRINK);
  coluna_.pack_start(*topo, Gtk::PACK_SHRINK);

  ui_kit::FieldOptions o;
  o.controller = filtro_;
  o.hint = t.searchChannelsHint();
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
        // Connected to run before the entry's own handler: true stops the key there, false lets
        // ordinary typing through.
        if (ev->keyval != GDK_KEY_Page_Up && ev->keyval != GDK_KEY_Page_Down) return false;
        if (acoes_.aoZapar) acoes_.aoZapar(ev->keyval == GDK_KEY_Page_Up ? +1 : -1);
        return true;
      },
      false);
  coluna_.pack_start(*campo_, Gtk::PACK_SHRINK);

  ui_kit::VirtualGridDefinition d;
  d.layout = [](double largura) {
    ui_kit::VirtualGridLayout l;
    l.columns = 1;
    l.leadingMargin = 8;
    l.trailingMargin = 8;
    // A width of 300 leaves 284 between the two margins; the lower bound keeps the cell positive
    // while the grid is 16 px wide or less.
    l.cellWidth = std::max(1.0, largura - 16);
    l.cellHeight = kAlturaDaLinhaDeCanal;
    // The gap makes up the rest of the row extent: 66 − 64 = 2.
    l.rowGap = kExtensaoDaLinhaDoPainel - kAlturaDaLinhaDeCanal;
    return l;
  };
  // The first channel only satisfies the constructor, and bind sets the real one. front() needs
  // canais_ to be non-empty.
  d.factory = [this]() -> Gtk::Widget* { return Gtk::manage(new LinhaDeCanal(canais_.front(), false, {})); };
  d.bind = [this](Gtk::Widget& celula, std::size_t i) {
    if (i >= lista_.size()) return;
    const ContentItem& canal = canais_[lista_[i]];
    // Compares the channel's index, not the row's: with lista_ = {4, 9} and atual_ = 9, row 1 is
    // marked. The callback holds its own copy of the channel, so a later change of filter cannot
    // alter what a click chooses.
    static_cast<LinhaDeCanal&>(celula).definir(canal, lista_[i] == atual_, [this, canal] {
      if (acoes_.aoEscolher) acoes_.aoEscolher(canal);
    });
  };
  grade_ = std::make_unique<ui_kit::VirtualGrid>(std::move(d));
  grade_->set_vexpand(true);
  coluna_.pack_start(*grade_, Gtk::PACK_EXPAND_WIDGET);
  vazio_.set_text(t.noResultsFound());
  ui_kit::estiloDoTexto(vazio_, ui_kit::paleta::textoApagado, 13.5);
  vazio_.set_margin_top(core::scaledPx(40));
  vazio_.set_valign(Gtk::ALIGN_START);
  vazio_.set_no_show_all(true);
  coluna_.pack_start(vazio_, Gtk::PACK_EXPAND_WIDGET);
  add(coluna_);
  coluna_.show_all();
  // Last, since it sets the count and visibility of the grid and the empty message built above.
  filtrar();
}

void PainelDeCanais::rolarParaOAtual() {
  // track_obj drops the queued call if the panel is destroyed first.
  Glib::signal_timeout().connect_once(sigc::track_obj(
      [this] {
        if (!grade_->get_realized()) return;
        // The offset depends on the place in the filtered list: place 10 gives 66 × 10 − 160 =
        // 500. A channel that is filtered out causes no scrolling.
        auto it = std::find(lista_.begin(), lista_.end(), atual_);
        if (it == lista_.end()) return;
        grade_->setOffset(deslocamentoDoPainel(std::size_t(it - lista_.begin()), grade_->maxOffset()));
      },
      *this), 0);
}

bool PainelDeCanais::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width(), h = get_allocated_height();
  // Painted before the base class draws, so the children appear on top of the background.
  cr->set_source_rgba(0x0B / 255.0, 0x0B / 255.0, 0x0D / 255.0, 0.95);
  cr->rectangle(0, 0, w, h);
  cr->fill();
  cr->set_source_rgba(1, 1, 1, 0.08);
  cr->rectangle(0, 0, core::scaled(1), h);
  cr->fill();
  return Gtk::EventBox::on_draw(cr);
}

void PainelDeCanais::filtrar() {
  lista_ = canaisDoFiltro(canais_, filtro_->get_text().raw());
  // The grid's count must follow lista_ at once, as bind looks rows up there. Either the grid or
  // the empty message is visible, never both.
  grade_->setCount(lista_.size());
  grade_->set_visible(!lista_.empty());
  vazio_.set_visible(lista_.empty());
}

}  // namespace narvo::browse
