/*
 * Lays out a group of settings rows: an optional upper-case label, a bordered card and an optional
 * footer, stacked in that order. The constructor packs all three, so the card keeps its place
 * while addRow() fills it afterwards. linhas_ counts the rows added and decides where dividers go.
 */
#include "app/settings/ui/settings_group.hpp"

#include <glibmm/ustring.h>

#include <algorithm>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/settings/ui/blocos_das_configuracoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::settings {

namespace pal = ui_kit::paleta;
using core::scaledPx;

namespace {

// Goes through Glib::ustring because a byte-wise conversion would miss accented letters: "vídeo"
// becomes "VÍDEO".
std::string emMaiusculas(const std::string& texto) {
  auto maiusculo = Glib::ustring(texto).uppercase();
  return maiusculo.raw();
}

}  // namespace

SettingsGroup::SettingsGroup(std::optional<std::string> label, std::optional<std::string> footer)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), cartao_(Gtk::ORIENTATION_VERTICAL) {
  get_style_context()->add_class("grupo-de-configuracoes");
  if (label) {
    auto* rotulo = ui_kit::rotuloComEstilo(emMaiusculas(*label), pal::textoApagado, 12, 700);
    rotulo->set_name("rotulo_do_grupo");
    rotulo->set_width_chars(8);
    rotulo->set_margin_start(scaledPx(4));
    rotulo->set_margin_bottom(scaledPx(8));
    ui_kit::estiloProprio(*rotulo, "letter-spacing: " + ui_kit::cssLength(0.8) + ";");
    pack_start(*rotulo, Gtk::PACK_SHRINK);
  }
  cartao_.set_name("cartao_do_grupo");
  ui_kit::estiloProprio(cartao_, "background-color: " + ui_kit::branco(0.035).css() + "; border: " + ui_kit::cssLength(1) +
                                     " solid " + ui_kit::branco(0.08).css() + "; border-radius: " + ui_kit::cssLength(12) + ";");
  pack_start(cartao_, Gtk::PACK_SHRINK);
  if (footer) {
    auto* rodape = ui_kit::rotuloComEstilo(*footer, pal::textoApagado, 12);
    rodape->set_name("rodape_do_grupo");
    rodape->set_width_chars(8);
    rodape->set_margin_start(scaledPx(4));
    rodape->set_margin_top(scaledPx(8));
    pack_start(*rodape, Gtk::PACK_SHRINK);
  }
  show_all();
}

// A null row is ignored, with no divider and no count. Dividers go before each row but the first,
// so three rows get two. Returning the group allows chained calls.
SettingsGroup& SettingsGroup::addRow(Gtk::Widget* linha) {
  if (!linha) return *this;
  if (linhas_ > 0) {
    auto* divisor = Gtk::make_managed<Gtk::Box>();
    // Keeps the line at least one pixel high when a small scale rounds it down to zero.
    divisor->set_size_request(-1, std::max(1, scaledPx(1)));
    divisor->set_margin_start(scaledPx(16));
    ui_kit::estiloProprio(*divisor, "background-color: " + ui_kit::branco(0.07).css() + ";");
    cartao_.pack_start(*divisor, Gtk::PACK_SHRINK);
    divisor->show();
  }
  cartao_.pack_start(*linha, Gtk::PACK_SHRINK);
  // Shows only the row itself; a hidden child inside it stays hidden.
  linha->show();
  ++linhas_;
  return *this;
}

}  // namespace narvo::settings
