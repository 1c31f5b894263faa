/*
 * Builds a clickable row of avatar, name and arrow once, then refills it in place. A provider
 * notification and a change between wide and narrow both end in atualizar(), which reads the
 * active account afresh, so no copy of it is held here. The menu is opened by the callback given
 * at construction; this code only supplies the point to open it at.
 */
#include "app/frame/ui/botao_da_conta.hpp"

#include <string>
#include <utility>

#include "app/catalogue/xtream_provider.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/frame/regras_da_casca.hpp"
#include "app/settings/regras_das_fontes.hpp"
#include "app/settings/ui/profile_avatar.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::frame {

BotaoDaConta::BotaoDaConta(std::shared_ptr<catalogue::XtreamProvider> provedor, std::function<void(ui_kit::Ponto)> abrirMenu)
    : provedor_(std::move(provedor)), linha_(Gtk::ORIENTATION_HORIZONTAL, core::scaledPx(8)) {
  set_name("botao_da_conta");
  ui_kit::InteractiveAreaOptions o;
  // A primary tap anchors the menu to the button and a secondary tap to the pointer. The anchor is
  // worked out at tap time because it depends on the button's current allocation.
  o.onTap = [this, abrirMenu] { abrirMenu(ancoraDoMenu()); };
  o.onSecondaryTap = [abrirMenu](ui_kit::Ponto p) { abrirMenu(p); };
  o.cursor = "pointer";
  definirOpcoes(std::move(o));
  definirAnel(ui_kit::AnelDeFocoDesktop{10, 2, 2});
  set_size_request(-1, core::scaledPx(40));
  set_valign(Gtk::ALIGN_CENTER);
  avatar_ = Gtk::manage(new settings::ProfileAvatar(0, std::nullopt, 32));
  avatar_->set_valign(Gtk::ALIGN_CENTER);
  linha_.set_margin_start(core::scaledPx(4));
  linha_.set_margin_end(core::scaledPx(4));
  linha_.pack_start(*avatar_, Gtk::PACK_SHRINK);
  nome_.set_ellipsize(Pango::ELLIPSIZE_END);
  nome_.set_max_width_chars(16);
  nome_.set_single_line_mode(true);
  nome_.set_name("nome_da_conta");
  ui_kit::estiloDoTexto(nome_, ui_kit::paleta::textoClaro, 13.5, 600);
  linha_.pack_start(nome_, Gtk::PACK_SHRINK);
  seta_ = ui_kit::criarIcone("expand_more", 18);
  ui_kit::estiloDoTexto(*seta_, ui_kit::paleta::textoSuave);
  linha_.pack_start(*seta_, Gtk::PACK_SHRINK);
  add(linha_);
  linha_.show_all();
  if (provedor_) ligacao_ = ui_kit::NotifierConnection(*provedor_, provedor_->addListener([this] { atualizar(); }));
  // Needed even without a provider: it puts the row in its no-account state, with avatar index 0
  // and the name hidden.
  atualizar();
}

void BotaoDaConta::definirLargura(double larguraLogica) {
  const bool largo = botaoDaContaLargo(larguraLogica);
  // Only crossing the threshold refills the row. largo_ starts true, matching what the constructor
  // filled, so a first wide call changes nothing.
  if (largo == largo_) return;
  largo_ = largo;
  atualizar();
}

void BotaoDaConta::atualizar() {
  const catalogue::XtreamAccount* ativa = provedor_ ? provedor_->activeAccount() : nullptr;
  const std::string nome = ativa ? settings::accountDisplayName(*ativa) : std::string();
  if (ativa) avatar_->setAvatar(ativa->avatarIndex(), settings::paletaDoAvatar(ativa->profileColor()));
  else avatar_->setAvatar(0, std::nullopt);
  nome_.set_text(nome);
  // Hidden rather than left empty: a Gtk::Box spaces only its visible children, so no gap stays
  // beside the avatar.
  nome_.set_visible(largo_ && !nome.empty());
  seta_->set_visible(largo_);
  // The options are read, changed and set back whole, so the tap handlers and cursor from the
  // constructor stay. The label carries the name even when the narrow form hides it.
  auto o = opcoes();
  o.semanticLabel = nome;
  definirOpcoes(o);
}

ui_kit::Ponto BotaoDaConta::ancoraDoMenu() {
  int x = 0, y = 0;
  // Without a parent, get_toplevel() returns the button itself and the point stays (0, 0).
  if (auto* topo = get_toplevel(); topo && topo != this)
    translate_coordinates(*topo, get_allocated_width(), get_allocated_height() + core::scaledPx(6), x, y);
  return {double(x), double(y)};
}

}  // namespace narvo::frame
