/*
 * Makes a clickable tile with a plus sign in a rounded frame and a label beneath. The constructor
 * builds the widgets once and registers a function that restyles them from the interaction state,
 * treating hover and keyboard focus alike.
 */
#include "app/settings/ui/add_profile_tile.hpp"

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/settings/ui/partes_das_fontes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::settings {

AddProfileTile::AddProfileTile(const std::string& rotulo, std::function<void()> onTap) {
  set_name("bloco-de-adicionar");
  ui_kit::InteractiveAreaOptions o;
  o.onTap = std::move(onTap);
  o.semanticLabel = rotulo;
  definirOpcoes(o);
  auto* coluna = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, core::scaledPx(10)));
  coluna->set_size_request(core::scaledPx(150), -1);
  auto* quadro = Gtk::manage(new Gtk::Box());
  quadro->set_halign(Gtk::ALIGN_CENTER);
  auto* mais = iconeDasFontes("add", 56, ui_kit::branco(0.8));
  mais->set_hexpand(true);
  quadro->add(*mais);
  coluna->pack_start(*quadro, Gtk::PACK_SHRINK);
  auto* nome = Gtk::manage(new Gtk::Label(rotulo));
  nome->set_ellipsize(Pango::ELLIPSIZE_END);
  // Keeps the label's natural width tiny, so a long text is ellipsized within the column instead
  // of widening the tile.
  nome->set_max_width_chars(1);
  coluna->pack_start(*nome, Gtk::PACK_SHRINK);
  add(*coluna);
  ui_kit::AnelDeFocoDesktop anel;
  // The ring gets no width because the frame's white border already marks focus.
  anel.largura = 0;
  definirAnel(anel);
  definirConstrutor([quadro, nome](const ui_kit::EstadoDaInteracao& e) {
    const bool ativo = e.hovered || e.focused;
    // Grows from 138 to 146, still within the column's 150, so highlighting doesn't widen the
    // tile.
    const int lado = core::scaledPx(ativo ? 146 : 138);
    quadro->set_size_request(lado, lado);
    ui_kit::estiloProprio(*quadro, std::string("border-radius: ") + std::to_string(core::scaledPx(28)) + "px; border: 2.5px solid " +
                                       (ativo ? "#FFFFFF" : "rgba(255,255,255,0.35)") + ";");
    ui_kit::estiloDoTexto(*nome, ativo ? ui_kit::branco(1) : ui_kit::paleta::textoApagado, 15, 600);
  });
}

}  // namespace narvo::settings
