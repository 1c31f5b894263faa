#include "app/ui_kit/ui/virtual_grid.hpp"

#include "app/ui_kit/ui/virtual_grid_view.hpp"

namespace narvo::ui_kit {

VirtualGrid::VirtualGrid(VirtualGridDefinition definicao) {
  bool h = definicao.eixo == GridAxis::horizontal;
  double fator = definicao.fatorDeVelocidade;
  visao_ = Gtk::manage(new VirtualGridView(std::move(definicao)));
  // A strip scrolls without a bar (its arrows and the wheel move it); a grid keeps its bar.
  set_policy(h ? Gtk::POLICY_EXTERNAL : Gtk::POLICY_NEVER, h ? Gtk::POLICY_NEVER : Gtk::POLICY_AUTOMATIC);
  set_shadow_type(Gtk::SHADOW_NONE);
  add(*visao_);
  visao_->show();
  rolagem_ = std::make_unique<RolagemSuaveDesktop>(*this, h ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL,
                                                   fator);
}

VirtualGrid::~VirtualGrid() { rolagem_.reset(); }

void VirtualGrid::definirQuantidade(std::size_t n) { visao_->definirQuantidade(n); }
std::size_t VirtualGrid::quantidade() const { return visao_->quantidade(); }
void VirtualGrid::recarregar() { visao_->recarregar(); }
void VirtualGrid::descartarCelulas() { visao_->descartarCelulas(); }
void VirtualGrid::definirInicio(Gtk::Widget* w) { visao_->definirInicio(w); }
void VirtualGrid::definirFim(Gtk::Widget* w) { visao_->definirFim(w); }
void VirtualGrid::scrollToIndex(std::size_t i, double folga) { visao_->scrollToIndex(i, folga); }
void VirtualGrid::focarIndice(std::size_t i, bool focar) { visao_->focarIndice(i, focar); }
std::optional<std::size_t> VirtualGrid::indiceFocado() const { return visao_->indiceFocado(); }
double VirtualGrid::deslocamento() const { return visao_->deslocamento(); }
double VirtualGrid::extensaoVisivel() const { return visao_->extensaoVisivel(); }
double VirtualGrid::extensaoMaxima() const { return visao_->extensaoMaxima(); }
void VirtualGrid::definirDeslocamento(double v) { visao_->definirDeslocamento(v); }
std::size_t VirtualGrid::celulasVivas() const { return visao_->celulasVivas(); }
Gtk::Widget* VirtualGrid::celulaDe(std::size_t i) const { return visao_->celulaDe(i); }
std::vector<std::size_t> VirtualGrid::indicesLigados() const { return visao_->indicesLigados(); }
std::size_t VirtualGrid::ligacoes() const { return visao_->ligacoes(); }
const GridGeometry& VirtualGrid::geometria() const { return visao_->geometria(); }
Glib::RefPtr<Gtk::Adjustment> VirtualGrid::ajusteDoEixo() const { return visao_->ajusteDoEixo(); }

}  // namespace narvo::ui_kit
