/*
 * Shows one sidebar entry whose look follows two inputs, the interaction state and the selection.
 * A tap only calls onTap; the selection changes when the owner calls setSelected(). That restyles
 * the text and background at once through aplicarEstado(), while the bar's height glides in
 * alturaDaBarra_, which desenharBarra() reads at each redraw.
 */
#include "app/settings/ui/settings_tab_item.hpp"

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/settings/ui/blocos_das_configuracoes.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::settings {

namespace pal = ui_kit::paleta;
using core::scaledPx;

namespace {
constexpr double kAlturaDaBarra = 18;
}

// An entry created as selected starts with the bar at full height, without a glide.
SettingsTabItem::SettingsTabItem(std::string icon, std::string label, bool selected, std::function<void()> onTap)
    : selected_(selected), linha_(Gtk::ORIENTATION_HORIZONTAL, scaledPx(12)), alturaDaBarra_(selected ? kAlturaDaBarra : 0) {
  get_style_context()->add_class("aba-de-configuracoes");
  ui_kit::InteractiveAreaOptions a;
  a.onTap = std::move(onTap);
  a.semanticLabel = label;
  definirOpcoes(std::move(a));
  if (auto acc = get_accessible()) acc->set_role(Atk::ROLE_PAGE_TAB);
  // The full height is reserved even when the entry is not selected, so the icon and label stay in
  // place and the glide needs only redraws, no new layout.
  barra_.set_size_request(scaledPx(3), scaledPx(kAlturaDaBarra));
  barra_.set_valign(Gtk::ALIGN_CENTER);
  barra_.signal_draw().connect(sigc::mem_fun(*this, &SettingsTabItem::desenharBarra));
  linha_.pack_start(barra_, Gtk::PACK_SHRINK);
  icone_ = ui_kit::criarIcone(icon, 20);
  icone_->set_name("icone_da_aba");
  linha_.pack_start(*icone_, Gtk::PACK_SHRINK);
  rotulo_.set_text(label);
  rotulo_.set_name("rotulo_da_aba");
  rotulo_.set_xalign(0);
  rotulo_.set_ellipsize(Pango::ELLIPSIZE_END);
  rotulo_.set_single_line_mode(true);
  linha_.pack_start(rotulo_, Gtk::PACK_EXPAND_WIDGET);
  linha_.set_name("linha_da_aba");
  add(linha_);
  set_above_child(true);  // the bar's drawing area would take clicks on it
  definirAnel(ui_kit::AnelDeFocoDesktop{10, -1, 2});
  definirConstrutor([this](const ui_kit::EstadoDaInteracao& e) { aplicarEstado(e); });
  show_all();
}

void SettingsTabItem::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  // The selection is not part of the interaction state, so the style is applied again here with
  // the current state.
  aplicarEstado(estado());
  const double alvo = selected ? kAlturaDaBarra : 0;
  // Unmapped, the bar takes its final height directly, after stopping any glide that would still
  // write to it.
  if (!get_mapped()) {
    tique_.stop();
    alturaDaBarra_ = alvo;
    barra_.queue_draw();
    return;
  }
  // A change in mid-glide continues from the height reached so far.
  const double inicial = alturaDaBarra_;
  tique_.start([this, inicial, alvo](gint64 decorrido) {
    const double t = double(decorrido) / kDuracaoDosBlocosUs;
    alturaDaBarra_ = deslizar(inicial, alvo, t);
    barra_.queue_draw();
    return t < 1;
  });
}

void SettingsTabItem::aplicarEstado(const ui_kit::EstadoDaInteracao& e) {
  const auto frente = selected_ ? ui_kit::branco(1) : pal::textoSuave;
  ui_kit::estiloDoTexto(rotulo_, frente, 14, selected_ ? 700 : 500);
  ui_kit::estiloDoTexto(*icone_, frente);
  // Selected wins over hover and focus, so pointing at the selected entry does not change its
  // background.
  const auto fundo = selected_ ? ui_kit::branco(0.09) : e.hovered || e.focused ? ui_kit::branco(0.05)
                                                                                : ui_kit::transparente();
  // The padding runs top, right, bottom, left: the left side gets 6 against 12 on the right, as
  // the bar stands there.
  ui_kit::estiloProprio(linha_, "background-color: " + fundo.css() + "; border-radius: " + ui_kit::cssLength(10) + "; padding: " +
                                    ui_kit::cssLength(10) + " " + ui_kit::cssLength(12) + " " + ui_kit::cssLength(10) + " " + ui_kit::cssLength(6) + ";");
}

bool SettingsTabItem::desenharBarra(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = barra_.get_allocated_width();
  // alturaDaBarra_ is kept unscaled and converted only here, so the glide itself does not depend
  // on the zoom.
  const double h = core::scaled(alturaDaBarra_);
  if (h <= 0.01) return true;
  // Centres the bar, which thus grows and shrinks from its middle: 9 px high in an 18 px area
  // starts at 4.5.
  const double y = (barra_.get_allocated_height() - h) / 2;
  ui_kit::caminhoArredondado(cr, 0, y, w, h, w / 2);
  ui_kit::definirCor(cr, pal::vermelhoDaMarca, 1);
  cr->fill();
  return true;
}

}  // namespace narvo::settings
