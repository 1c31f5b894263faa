/*
 * Shared styling for the rows of the live lists: coloured icon labels, one-line text, the channel
 * count text and the square icon box. The functions keep no state and set properties on widgets
 * the caller owns, so a row may call them again to restyle itself.
 */
#include "app/browse/ui/linhas_ao_vivo.hpp"

#include "app/browse/programa_ao_vivo.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/logo_do_canal_desktop.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"

namespace narvo::browse::detail {

using M = l10n::GeneratedMessages;

// A Material icon label in a colour at a logical size.
void iconeColorido(Gtk::Label& rotulo, const std::string& nome, int tamanho, ui_kit::Cor cor) {
  // The text is the icon's name, which the Material Icons font draws as a single glyph through its
  // ligatures.
  rotulo.set_text(nome);
  rotulo.get_style_context()->add_class("icone");
  ui_kit::estiloProprio(rotulo, "font-family: \"Material Icons\"; color: " + cor.css() +
                                    "; font-size: " + ui_kit::cssPx(tamanho, core::currentUiScale()) + ";");
  rotulo.set_valign(Gtk::ALIGN_CENTER);
}

void umaLinha(Gtk::Label& rotulo) {
  rotulo.set_xalign(0);
  // An ellipsised label can shrink below its text width, so a long name is cut at the end instead
  // of widening the row.
  rotulo.set_ellipsize(Pango::ELLIPSIZE_END);
  rotulo.set_single_line_mode(true);
}

std::string contagemDeCanais(int n) {
  // The fallback has its own singular: 1 gives "1 canal", 0 gives "0 canais".
  return l10n::localizedOr([n](const l10n::AppLocalizations& m) { return m.channelCount(n); },
                           n == 1 ? std::string("1 canal") : std::to_string(n) + " canais");
}

// A square icon box of `lado` px, radius `raio`, the icon in `cor` on `fundo`.
void caixaDeIcone(Gtk::Box& caixa, Gtk::Label& icone, int lado, double raio, const std::string& nome, int tamanho,
                  ui_kit::Cor cor, ui_kit::Cor fundo) {
  caixa.set_size_request(core::scaledPx(lado), core::scaledPx(lado));
  caixa.set_valign(Gtk::ALIGN_CENTER);
  ui_kit::fundoArredondado(caixa, fundo, raio);
  iconeColorido(icone, nome, tamanho, cor);
  icone.set_halign(Gtk::ALIGN_CENTER);
  // An explicit false stops expansion set on a child from spreading to the box, which keeps it
  // square.
  caixa.set_hexpand(false);
  // The icon is placed on the first call only; later calls find its parent set and just restyle.
  if (!icone.get_parent()) caixa.set_center_widget(icone);
}

}  // namespace narvo::browse::detail
