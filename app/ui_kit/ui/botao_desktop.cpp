/*
 * Builds a caption button with an optional icon and a spinner that takes the icon's place while
 * busy. Its state lives in b_: the setters change it there, and aplicar turns it into interaction
 * options and decides which of spinner and icon is visible.
 */
#include "app/ui_kit/ui/botao_desktop.hpp"

#include <gtkmm/stylecontext.h>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::ui_kit {

BotaoDesktop::BotaoDesktop(ButtonOptions opcoes) : b_(std::move(opcoes)), linha_(Gtk::ORIENTATION_HORIZONTAL) {
  addStyleClass(linha_, "nv-botao");
  addStyleClass(linha_, nomeDaVariante(b_.variant));
  if (b_.compact) addStyleClass(linha_, "compacto");
  linha_.set_spacing(core::scaledPx(b_.compact ? 6 : 8));
  linha_.set_halign(b_.expanded ? Gtk::ALIGN_FILL : Gtk::ALIGN_START);
  set_halign(b_.expanded ? Gtk::ALIGN_FILL : Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_CENTER);
  auto* centro = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(b_.compact ? 6 : 8)));
  // When expanded, the outer boxes fill the row while the content stays centred in it.
  centro->set_hexpand(b_.expanded);
  centro->set_halign(Gtk::ALIGN_CENTER);
  int tamIcone = b_.compact ? 16 : 18;
  spinner_.set_size_request(core::scaledPx(16), core::scaledPx(16));
  // The spinner and the icon are left out of show_all, which runs after aplicar in the constructor
  // and would otherwise show both.
  spinner_.set_no_show_all(true);
  centro->pack_start(spinner_, Gtk::PACK_SHRINK);
  if (!b_.icon.empty()) {
    icone_ = criarIcone(b_.icon, tamIcone);
    icone_->set_no_show_all(true);
    centro->pack_start(*icone_, Gtk::PACK_SHRINK);
  }
  rotulo_.set_text(b_.label);
  addStyleClass(rotulo_, "rotulo");
  rotulo_.set_ellipsize(Pango::ELLIPSIZE_END);
  rotulo_.set_single_line_mode(true);
  centro->pack_start(rotulo_, Gtk::PACK_SHRINK);
  linha_.pack_start(*centro, true, true);
  add(linha_);
  definirAnel(AnelDeFocoDesktop{8, 2, 2});
  aplicar();
  show_all();
}

void BotaoDesktop::aplicar() {
  // A busy button keeps its callback in b_, so ending the busy state enables it again without a
  // new definirAcao.
  bool habilitado = b_.onPressed && !b_.busy;
  // Built afresh from b_, not from the options in force, so an option to be kept must be set here.
  InteractiveAreaOptions o;
  if (habilitado) o.onTap = b_.onPressed;
  o.enabled = habilitado;
  o.autofocus = b_.autofocus;
  o.cursor = habilitado ? "pointer" : "default";
  o.semanticLabel = b_.label;
  definirOpcoes(std::move(o));
  if (b_.busy) {
    spinner_.show();
    spinner_.start();
    if (icone_) icone_->hide();
  } else {
    spinner_.stop();
    spinner_.hide();
    if (icone_) icone_->show();
  }
}

void BotaoDesktop::definirOcupado(bool ocupado) {
  b_.busy = ocupado;
  aplicar();
}

void BotaoDesktop::definirRotulo(const std::string& rotulo) {
  if (rotulo == b_.label) return;
  b_.label = rotulo;
  rotulo_.set_text(rotulo);
  aplicar();
}

void BotaoDesktop::definirRotuloEIcone(const std::string& rotulo, const std::string& icone) {
  definirRotulo(rotulo);
  // The icon label exists only if the button was built with an icon; otherwise only the caption
  // changes.
  if (icone_ && icone != b_.icon) {
    b_.icon = icone;
    mostrarIcone(*icone_, icone);
  }
}

void BotaoDesktop::definirAcao(std::function<void()> onPressed) {
  // An empty function disables the button.
  b_.onPressed = std::move(onPressed);
  aplicar();
}

}  // namespace narvo::ui_kit
