/*
 * Builds the drop-down button of a settings row and opens its menu. The constructor fixes the
 * labels, the marked position and the chooser, and no method here changes them later. A tap runs
 * abrirMenu(), which has itensDoMenu() build fresh entries each time. A choice goes straight to
 * the chooser while the button keeps the label it was built with, so showing a new value takes a
 * new selector.
 */
#include "app/settings/ui/seletor_de_ajuste.hpp"

#include "app/core/async/task.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/settings/ui/blocos_das_configuracoes.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/lista_de_opcoes_desktop.hpp"

namespace narvo::settings {

namespace pal = ui_kit::paleta;
using core::scaledPx;

namespace {

// About 180 px of label at the row text size.
constexpr int kCaracteresDoSeletor = 22;

}  // namespace

// The range check on marcado reads rotulos_, not the moved-from argument, and relies on rotulos_
// being declared first. With three labels, a position of 3 becomes no mark at all.
SeletorDeAjuste::SeletorDeAjuste(std::vector<std::string> rotulos, std::optional<std::size_t> marcado,
                                 std::function<void(std::size_t)> escolher)
    : rotulos_(std::move(rotulos)),
      marcado_(marcado && *marcado < rotulos_.size() ? marcado : std::nullopt),
      escolher_(std::move(escolher)),
      caixa_(Gtk::ORIENTATION_HORIZONTAL, scaledPx(6)) {
  get_style_context()->add_class("seletor-de-configuracoes");
  ui_kit::InteractiveAreaOptions a;
  a.onTap = [this] { abrirMenu(); };
  a.semanticLabel = rotuloMostrado();
  definirOpcoes(std::move(a));
  rotulo_.set_text(rotuloMostrado());
  rotulo_.set_name("rotulo_do_seletor");
  rotulo_.set_ellipsize(Pango::ELLIPSIZE_END);
  rotulo_.set_single_line_mode(true);
  rotulo_.set_xalign(0);
  rotulo_.set_max_width_chars(kCaracteresDoSeletor);
  ui_kit::estiloDoTexto(rotulo_, pal::textoClaro, 14, 500);
  caixa_.pack_start(rotulo_, Gtk::PACK_EXPAND_WIDGET);
  auto* icone = ui_kit::criarIcone("unfold_more", 18);
  ui_kit::estiloDoTexto(*icone, pal::textoSuave);
  caixa_.pack_start(*icone, Gtk::PACK_SHRINK);
  caixa_.set_name("caixa_do_seletor");
  add(caixa_);
  set_valign(Gtk::ALIGN_CENTER);
  set_halign(Gtk::ALIGN_END);
  definirAnel(ui_kit::AnelDeFocoDesktop{8, 2, 2});
  definirConstrutor([this](const ui_kit::EstadoDaInteracao& e) { aplicarEstado(e); });
  show_all();
}

// Indexing needs no check because the constructor drops positions outside the list. Without a mark
// the first label shows although no menu entry is checked.
std::string SeletorDeAjuste::rotuloMostrado() const {
  if (marcado_) return rotulos_[*marcado_];
  return rotulos_.empty() ? std::string() : rotulos_.front();
}

std::vector<ui_kit::ItemDeMenuDesktop> SeletorDeAjuste::itensDoMenu() const {
  std::vector<ui_kit::ItemDeMenuDesktop> itens;
  for (std::size_t i = 0; i < rotulos_.size(); ++i) {
    ui_kit::ItemDeMenuDesktop item;
    item.rotulo = rotulos_[i];
    // An empty marcado_ equals no position, so nothing is checked then.
    item.marcado = marcado_ == i;
    // The entry keeps its own copy of the chooser and does not reach back into the selector when
    // chosen.
    auto escolher = escolher_;
    item.acao = [escolher, i] {
      if (escolher) escolher(i);
    };
    itens.push_back(std::move(item));
  }
  return itens;
}

void SeletorDeAjuste::abrirMenu() {
  int x = 0, y = 0;
  // Finds the button's lower-right corner in window coordinates: a 200 by 36 button at (500, 100)
  // gives (700, 136), and at scale 1 the menu is anchored at (700, 142).
  if (auto* topo = get_toplevel())
    translate_coordinates(*topo, get_allocated_width(), get_allocated_height(), x, y);
  ui_kit::Alinhamento alinhamento;
  alinhamento.x = 1;  // right-aligned with the button
  alinhamento.y = -1;  // opening downwards
  core::detach(ui_kit::showContextMenu(this, itensDoMenu(), ui_kit::Ponto{double(x), double(y) + core::scaled(6)},
                                       kLarguraDoMenuDoSeletor, alinhamento),
               "SettingsDropdown.menu");
}

void SeletorDeAjuste::aplicarEstado(const ui_kit::EstadoDaInteracao& e) {
  const auto fundo = e.pressed ? ui_kit::branco(0.16) : e.hovered ? ui_kit::branco(0.11) : ui_kit::branco(0.07);
  ui_kit::estiloProprio(caixa_, "background-color: " + fundo.css() + "; border: " + ui_kit::cssLength(1) + " solid " +
                                    ui_kit::branco(0.1).css() + "; border-radius: " + ui_kit::cssLength(8) + "; padding: " + ui_kit::cssLength(7) +
                                    " " + ui_kit::cssLength(10) + " " + ui_kit::cssLength(7) + " " + ui_kit::cssLength(12) + ";");
}

}  // namespace narvo::settings
