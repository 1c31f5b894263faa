/*
 * Makes the named rows, switches and head card of the settings tabs as Gtk-managed widgets: the
 * container each one is added to owns it, so callers may keep the plain pointer but must not
 * delete it.
 */
#include "app/settings/ui/partes_das_abas.hpp"

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/settings/ui/blocos_das_configuracoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::settings {

SettingsRow* linhaDasAbas(const std::string& nome, SettingsRowOptions o) {
  auto* linha = Gtk::make_managed<SettingsRow>(std::move(o));
  linha->set_name(nome);
  return linha;
}

SettingsSwitch* interruptorDasAbas(const std::string& nome, bool valor, std::function<void(bool)> mudar,
                                   std::string rotulo) {
  auto* s = Gtk::make_managed<SettingsSwitch>(valor, std::move(mudar), std::move(rotulo));
  s->set_name(nome);
  return s;
}

Gtk::Box* cartaoDasAbas(const std::string& nome, int espaco) {
  auto* c = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(espaco));
  c->set_name(nome);
  // The fill is white at 4 % and the border white at 6 %, so the card tints the background it lies
  // on.
  ui_kit::estiloProprio(*c, "background-color: " + ui_kit::branco(0.04).css() + "; border: " + ui_kit::cssLength(1) +
                                " solid " + ui_kit::branco(0.06).css() + "; border-radius: " + ui_kit::cssLength(14) +
                                "; padding: " + ui_kit::cssLength(18) + ";");
  return c;
}

}  // namespace narvo::settings
