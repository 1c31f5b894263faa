/*
 * Builds one account's tile for the profile picker: the avatar in a frame, the name, and the
 * expiry date where it applies. The constructor sets up the whole widget tree from the account and
 * the options; afterwards only the function given to definirConstrutor restyles it, from the hover
 * and focus state. A change in the account or in manage mode therefore needs a new tile.
 */
#include "app/settings/ui/profile_tile.hpp"

#include <gtkmm/overlay.h>

#include <chrono>
#include <ctime>

#include "app/catalogue/expiration_date.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/settings/regras_das_fontes.hpp"
#include "app/settings/ui/partes_das_fontes.hpp"
#include "app/settings/ui/profile_avatar.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::settings {

using catalogue::XtreamAccount;

namespace {

// Gives the date in the computer's time zone and in the C locale's own date form, or an empty
// string when the account's date cannot be parsed, in which case the tile has no date line.
std::string dataDeValidade(const XtreamAccount& c) {
  auto data = catalogue::parseExpirationDate(c.expirationDate());
  if (!data) return {};
  const std::time_t s = std::chrono::system_clock::to_time_t(*data);
  std::tm tm{};
  localtime_r(&s, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%x", &tm);
  return buf;
}

}  // namespace

ProfileTile::ProfileTile(XtreamAccount account, ProfileTileOptions options) : account_(std::move(account)) {
  set_name("bloco-do-perfil");
  ui_kit::InteractiveAreaOptions o;
  o.onTap = std::move(options.onTap);
  o.onSecondaryTap = std::move(options.onSecondaryTap);
  o.autofocus = options.autofocus;
  o.semanticLabel = accountDisplayName(account_);
  definirOpcoes(o);
  // Tested once, so an account that expires while the tile is shown keeps its look until the tile
  // is built again.
  const bool expirada = contaVencida(account_);
  auto* coluna = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(10)));
  coluna->set_size_request(core::scaledPx(150), -1);
  auto* sobre = Gtk::manage(new Gtk::Overlay());
  sobre->set_halign(Gtk::ALIGN_CENTER);
  auto* moldura = Gtk::manage(new Gtk::Box());
  moldura->set_name("moldura");
  moldura->property_margin() = core::scaledPx(8);  // room for the glow, which is clipped to the tile
  auto* avatar = Gtk::manage(new settings::ProfileAvatar(account_.avatarIndex(), paletaDoAvatar(account_.profileColor()), 138));
  avatar->set_opacity(expirada ? 0.45 : 1.0);
  moldura->add(*avatar);
  sobre->add(*moldura);
  // The veil takes precedence over the expired badge. In manage mode an expired account shows only
  // the dimmed avatar beneath the veil.
  if (options.manageMode) {
    auto* veu = Gtk::manage(new Gtk::Box());
    veu->set_name("veu-de-gestao");
    ui_kit::estiloProprio(*veu, "background-color: rgba(0,0,0,0.55); border-radius: " + std::to_string(core::scaledPx(28)) + "px;");
    auto* lapis = iconeDasFontes("edit", 44, ui_kit::branco(0.95));
    lapis->set_hexpand(true);
    lapis->set_vexpand(true);
    veu->add(*lapis);
    sobre->add_overlay(*veu);
    sobre->set_overlay_pass_through(*veu, true);  // overlay children have windows of their own
  } else if (expirada) {
    // Glib::ustring upper-cases by Unicode character, so accented letters in a translation are
    // converted as well.
    auto* selo = Gtk::manage(new Gtk::Label(Glib::ustring(textosDasFontes().seloVencida).uppercase()));
    selo->set_name("selo-vencida");
    selo->set_halign(Gtk::ALIGN_CENTER);
    selo->set_valign(Gtk::ALIGN_END);
    selo->set_margin_bottom(core::scaledPx(10));
    ui_kit::estiloDoTexto(*selo, ui_kit::branco(1), 11, 800);
    ui_kit::estiloProprio(*selo, "background-color: #FF453A; border-radius: 6px; padding: 2px 8px;");
    sobre->add_overlay(*selo);
    sobre->set_overlay_pass_through(*selo, true);
  }
  coluna->pack_start(*sobre, Gtk::PACK_SHRINK);
  auto* nome = Gtk::manage(new Gtk::Label(accountDisplayName(account_)));
  nome->set_name("nome-do-perfil");
  nome->set_ellipsize(Pango::ELLIPSIZE_END);
  // With ellipsizing on, a width of one character keeps a long name from widening the column;
  // hexpand then lets the label use the width that is there, and the rest is cut with an ellipsis.
  nome->set_max_width_chars(1);
  nome->set_hexpand(true);
  coluna->pack_start(*nome, Gtk::PACK_SHRINK);
  const std::string data = expirada ? std::string() : dataDeValidade(account_);
  if (!data.empty()) {
    auto* validade = Gtk::manage(new Gtk::Label(data));
    validade->set_name("validade");
    ui_kit::estiloDoTexto(*validade, ui_kit::paleta::textoApagado, 12);
    coluna->pack_start(*validade, Gtk::PACK_SHRINK);
  }
  add(*coluna);
  ui_kit::AnelDeFocoDesktop anel;
  // The area's own focus ring gets no width, because the frame's white border below marks focus as
  // well as hover.
  anel.largura = 0;
  definirAnel(anel);
  // The captured pointers are to children of this tile, so the function must not outlive it.
  definirConstrutor([avatar, moldura, nome](const ui_kit::EstadoDaInteracao& e) {
    const bool ativo = e.hovered || e.focused;
    avatar->setSize(ativo ? 146 : 138);  // 1.06 of the side
    // The resting border is transparent but just as wide as the active one, so the border does not
    // shift the layout when it appears; only the avatar's growth from 138 to 146 does.
    ui_kit::estiloProprio(*moldura, std::string("border-radius: ") + std::to_string(core::scaledPx(30)) + "px; border: " +
                                        (ativo ? "2.5px solid #FFFFFF; box-shadow: 0 0 8px rgba(255,255,255,0.30);"
                                               : "2.5px solid transparent;"));
    ui_kit::estiloDoTexto(*nome, ativo ? ui_kit::branco(1) : ui_kit::paleta::textoApagado, 15, 600);
  });
}

}  // namespace narvo::settings
