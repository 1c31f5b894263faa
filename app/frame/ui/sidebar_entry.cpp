/*
 * Builds one clickable sidebar row from stacked layers: a tinted background, a selection bar at
 * the left edge, then the row with icon, badge, label and hint. Two inputs drive its look:
 * setState stores selection and expansion, and the interaction state brings hover and press. Both
 * end in redraw, which derives the colours and the hint's visibility from them together. The bar's
 * fade and the badge's count are kept apart from redraw.
 */
#include "app/frame/ui/sidebar_entry.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/frame/ui/barra_lateral_desktop.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::frame {

SidebarEntry::SidebarEntry(const shell::ItemDaBarraLateral& item, std::function<void()> onPick)
    : item_(item), label_(shell::rotuloDaSecao(item.secao)), row_(Gtk::ORIENTATION_HORIZONTAL) {
  set_name(std::string("lateral_") + std::string(shell::name(item.secao)));
  ui_kit::InteractiveAreaOptions o;
  o.onTap = std::move(onPick);
  o.cursor = "pointer";
  o.semanticLabel = label_;
  definirOpcoes(std::move(o));
  definirAnel(ui_kit::AnelDeFocoDesktop{10, 1, 2});
  set_size_request(-1, core::scaledPx(42));
  set_margin_start(core::scaledPx(10));
  set_margin_end(core::scaledPx(10));

  background_.set_hexpand(true);
  overlay_.add(background_);
  bar_.set_size_request(core::scaledPx(3), core::scaledPx(20));
  bar_.set_halign(Gtk::ALIGN_START);
  bar_.set_valign(Gtk::ALIGN_CENTER);
  ui_kit::fundoArredondado(bar_, ui_kit::paleta::vermelhoDaMarca, 2);
  bar_.set_opacity(0);
  overlay_.add_overlay(bar_);

  icon_ = ui_kit::criarIcone(item.iconeVazado, 22);
  iconBox_.add(*icon_);
  iconBox_.set_size_request(core::scaledPx(48), -1);
  // Keeps the show_all below from revealing an empty badge; setCount decides when it shows.
  badge_.set_no_show_all(true);
  badge_.set_halign(Gtk::ALIGN_END);
  badge_.set_valign(Gtk::ALIGN_START);
  badge_.set_margin_top(core::scaledPx(4));
  badge_.set_margin_end(core::scaledPx(6));
  badge_.set_size_request(core::scaledPx(16), core::scaledPx(16));
  ui_kit::estiloProprio(badge_, "background-color: " + ui_kit::paleta::vermelhoDaMarca.css() +
                                    "; border-radius: " + std::to_string(core::scaledPx(8)) + "px; color: white; "
                                   "padding: 0 " + std::to_string(core::scaledPx(4)) + "px; font-weight: 700; font-size: " +
                                   std::to_string(core::scaledPx(10)) + "px;");
  iconBox_.add_overlay(badge_);
  badge_.set_name("selo_de_downloads");
  row_.pack_start(iconBox_, Gtk::PACK_SHRINK);
  text_.set_text(label_);
  text_.set_xalign(0);
  text_.set_ellipsize(Pango::ELLIPSIZE_END);
  text_.set_single_line_mode(true);
  text_.set_hexpand(true);
  row_.pack_start(text_, true, true);
  hint_.set_text(item.dica);
  hint_.set_margin_end(core::scaledPx(12));
  ui_kit::estiloDoTexto(hint_, ui_kit::paleta::textoApagado, 11.5, 500);
  row_.pack_start(hint_, Gtk::PACK_SHRINK);
  row_.set_valign(Gtk::ALIGN_CENTER);
  overlay_.add_overlay(row_);
  // The row covers the background, so pointer events must pass through it to what lies beneath.
  overlay_.set_overlay_pass_through(row_, true);
  add(overlay_);
  overlay_.show_all();
  definirConstrutor([this](const ui_kit::EstadoDaInteracao& e) { redraw(e); });
}

bool SidebarEntry::showsLabel() const { return text_.get_visible(); }

void SidebarEntry::setState(bool selected, bool expanded) {
  // Compared before selected_ is overwritten, so a call that changes only the expansion does not
  // start the fade again.
  const bool barChanged = selected != selected_;
  selected_ = selected;
  expanded_ = expanded;
  text_.set_visible(expanded);
  // Starts from the current options, so the tap handler, cursor and label set in the constructor
  // survive; only the tooltip differs. It is filled only when collapsed, when the label is hidden.
  auto o = opcoes();
  o.tooltip = expanded ? "" : dicaDoItemRecolhido(label_, item_);
  definirOpcoes(o);
  set_tooltip_text(o.tooltip);
  ui_kit::mostrarIcone(*icon_, selected ? item_.iconeCheio : item_.iconeVazado);
  if (selected) get_style_context()->add_class("selecionado");
  else get_style_context()->remove_class("selecionado");
  if (barChanged) {
    // Starts from the opacity reached so far: deselected at 0.4 in mid-fade, the bar goes from 0.4
    // to 0 without a jump.
    const double from = barOpacity_, to = selected ? 1.0 : 0.0;
    if (!get_mapped()) {
      barOpacity_ = to;
      bar_.set_opacity(to);
    } else {
      barTicker_.start([this, from, to](gint64 us) {
        // Elapsed microseconds over the duration in milliseconds times 1000, held at 1: halfway
        // through, a fade from 0 to 1 stands at 0.5. At t = 1 the target is set exactly and false
        // ends the ticker.
        const double t = std::min(1.0, us / (kDuracaoDaLateralMs * 1000.0));
        barOpacity_ = from + (to - from) * t;
        bar_.set_opacity(barOpacity_);
        return t < 1;
      });
    }
  }
  // Selection and expansion can change with no pointer event, so the colours and hint are
  // refreshed here.
  redraw(estado());
}

void SidebarEntry::setCount(int count) {
  count_ = count;
  badge_.set_text(std::to_string(count));
  badge_.set_visible(count > 0);
}

// The background tint is picked in order: selected gives 0.08, hover raises it to at least 0.06,
// so a selected row under the pointer stays at 0.08, and a press overrides both with 0.12.
void SidebarEntry::redraw(const ui_kit::EstadoDaInteracao& e) {
  double alpha = 0;
  if (selected_) alpha = 0.08;
  if (e.hovered) alpha = std::max(alpha, 0.06);
  if (e.pressed) alpha = 0.12;
  ui_kit::fundoArredondado(background_, ui_kit::branco(alpha), 10);
  const bool bright = selected_ || e.hovered;
  ui_kit::estiloDoTexto(*icon_, bright ? ui_kit::paleta::textoClaro : ui_kit::branco(0.55));
  ui_kit::estiloDoTexto(text_, bright ? ui_kit::paleta::textoClaro : ui_kit::paleta::textoSuave, 14,
                        selected_ ? 600 : 500);
  hint_.set_visible(expanded_ && (e.hovered || selected_));
}

}  // namespace narvo::frame
