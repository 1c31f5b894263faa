/*
 * Keeps the content in a stack and lays a second page over it while a build is demanded. Each
 * notification runs aoMudar, which compares the demand with the one the page was made for.
 */
#include "app/frame/ui/portao_de_atualizacao_obrigatoria.hpp"

#include <gtkmm/box.h>

namespace narvo::frame {

PortaoDeAtualizacaoObrigatoria::PortaoDeAtualizacaoObrigatoria(Gtk::Widget& conteudo,
                                                               ConstrutorDaTelaObrigatoria construtor,
                                                               BuildExigido& exigida)
    : conteudo_(conteudo), construtor_(std::move(construtor)), exigida_(exigida) {
  set_name("portao-de-atualizacao-obrigatoria");
  set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  add(conteudo_, "conteudo");
  conteudo_.show();
  ligacao_ = ui_kit::NotifierConnection(exigida_, exigida_.addListener([this] { aoMudar(); }));
  // The listener reports later changes; this call handles a demand already set.
  aoMudar();
}

void PortaoDeAtualizacaoObrigatoria::reconstruirTela() {
  if (tela_) aoMudar(true);
}

void PortaoDeAtualizacaoObrigatoria::aoMudar(bool mesmoIgual) {
  const auto exigida = exigida_.value();
  // With 120 shown, another 120 returns here, while 121 goes on to a fresh screen.
  if (!mesmoIgual && exigida == buildDaTela_ && (tela_ != nullptr) == exigida.has_value()) return;
  if (tela_) {
    remove(*tela_);
    tela_.reset();
    buildDaTela_.reset();
  }
  if (!exigida) {
    set_visible_child(conteudo_);
    return;
  }
  tela_ = std::make_unique<ui_kit::DesktopNavigator>();
  std::unique_ptr<Gtk::Widget> pagina = construtor_ ? construtor_() : nullptr;
  // An empty builder or a null page still gives the navigator a first page.
  if (!pagina) pagina = std::make_unique<Gtk::Box>();
  tela_->push("atualizacao-obrigatoria", std::move(pagina), ui_kit::PageTransition::none);
  buildDaTela_ = exigida;
  add(*tela_, "tela");
  // Shown first, because GtkStack won't switch to a hidden child.
  tela_->show_all();
  set_visible_child(*tela_);
}

}  // namespace narvo::frame
