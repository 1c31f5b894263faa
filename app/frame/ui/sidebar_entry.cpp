#include "app/frame/ui/sidebar_entry.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/frame/ui/barra_lateral_desktop.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::frame {

SidebarEntry::SidebarEntry(const ItemDaBarraLateral& item, std::function<void()> aoEscolher)
    : item_(item), rotulo_(rotuloDaSecao(item.secao)), linha_(Gtk::ORIENTATION_HORIZONTAL) {
  set_name(std::string("lateral_") + std::string(shell::name(item.secao)));
  ui_kit::InteractiveAreaOptions o;
  o.onTap = std::move(aoEscolher);
  o.cursor = "pointer";
  o.semanticLabel = rotulo_;
  definirOpcoes(std::move(o));
  definirAnel(ui_kit::AnelDeFocoDesktop{10, 1, 2});
  set_size_request(-1, core::scaledPx(42));
  set_margin_start(core::scaledPx(10));
  set_margin_end(core::scaledPx(10));

  fundo_.set_hexpand(true);
  sobreposicao_.add(fundo_);
  barra_.set_size_request(core::scaledPx(3), core::scaledPx(20));
  barra_.set_halign(Gtk::ALIGN_START);
  barra_.set_valign(Gtk::ALIGN_CENTER);
  ui_kit::fundoArredondado(barra_, ui_kit::paleta::vermelhoDaMarca, 2);
  barra_.set_opacity(0);
  sobreposicao_.add_overlay(barra_);

  icone_ = ui_kit::criarIcone(item.iconeVazado, 22);
  caixaDoIcone_.add(*icone_);
  caixaDoIcone_.set_size_request(core::scaledPx(48), -1);
  selo_.set_no_show_all(true);
  selo_.set_halign(Gtk::ALIGN_END);
  selo_.set_valign(Gtk::ALIGN_START);
  selo_.set_margin_top(core::scaledPx(4));
  selo_.set_margin_end(core::scaledPx(6));
  selo_.set_size_request(core::scaledPx(16), core::scaledPx(16));
  ui_kit::estiloProprio(selo_, "background-color: " + ui_kit::paleta::vermelhoDaMarca.css() +
                                   "; border-radius: " + std::to_string(core::scaledPx(8)) + "px; color: white; "
                                   "padding: 0 " + std::to_string(core::scaledPx(4)) + "px; font-weight: 700; font-size: " +
                                   std::to_string(core::scaledPx(10)) + "px;");
  caixaDoIcone_.add_overlay(selo_);
  selo_.set_name("selo_de_downloads");
  linha_.pack_start(caixaDoIcone_, Gtk::PACK_SHRINK);
  texto_.set_text(rotulo_);
  texto_.set_xalign(0);
  texto_.set_ellipsize(Pango::ELLIPSIZE_END);
  texto_.set_single_line_mode(true);
  texto_.set_hexpand(true);
  linha_.pack_start(texto_, true, true);
  dica_.set_text(item.dica);
  dica_.set_margin_end(core::scaledPx(12));
  ui_kit::estiloDoTexto(dica_, ui_kit::paleta::textoApagado, 11.5, 500);
  linha_.pack_start(dica_, Gtk::PACK_SHRINK);
  linha_.set_valign(Gtk::ALIGN_CENTER);
  sobreposicao_.add_overlay(linha_);
  sobreposicao_.set_overlay_pass_through(linha_, true);
  add(sobreposicao_);
  sobreposicao_.show_all();
  definirConstrutor([this](const ui_kit::EstadoDaInteracao& e) { redesenhar(e); });
}

bool SidebarEntry::mostraRotulo() const { return texto_.get_visible(); }

void SidebarEntry::definir(bool selecionada, bool expandida) {
  const bool barraMudou = selecionada != selecionada_;
  selecionada_ = selecionada;
  expandida_ = expandida;
  texto_.set_visible(expandida);
  auto o = opcoes();
  o.tooltip = expandida ? "" : dicaDoItemRecolhido(rotulo_, item_);
  definirOpcoes(o);
  set_tooltip_text(o.tooltip);
  ui_kit::mostrarIcone(*icone_, selecionada ? item_.iconeCheio : item_.iconeVazado);
  if (selecionada) get_style_context()->add_class("selecionado");
  else get_style_context()->remove_class("selecionado");
  if (barraMudou) {
    const double de = opacidadeDaBarra_, para = selecionada ? 1.0 : 0.0;
    if (!get_mapped()) {
      opacidadeDaBarra_ = para;
      barra_.set_opacity(para);
    } else {
      tiqueDaBarra_.start([this, de, para](gint64 us) {
        const double t = std::min(1.0, us / (kDuracaoDaLateralMs * 1000.0));
        opacidadeDaBarra_ = de + (para - de) * t;
        barra_.set_opacity(opacidadeDaBarra_);
        return t < 1;
      });
    }
  }
  redesenhar(estado());
}

void SidebarEntry::definirContagem(int quantidade) {
  contagem_ = quantidade;
  selo_.set_text(std::to_string(quantidade));
  selo_.set_visible(quantidade > 0);
}

void SidebarEntry::redesenhar(const ui_kit::EstadoDaInteracao& e) {
  double alfa = 0;
  if (selecionada_) alfa = 0.08;
  if (e.hovered) alfa = std::max(alfa, 0.06);
  if (e.pressed) alfa = 0.12;
  ui_kit::fundoArredondado(fundo_, ui_kit::branco(alfa), 10);
  const bool clara = selecionada_ || e.hovered;
  ui_kit::estiloDoTexto(*icone_, clara ? ui_kit::paleta::textoClaro : ui_kit::branco(0.55));
  ui_kit::estiloDoTexto(texto_, clara ? ui_kit::paleta::textoClaro : ui_kit::paleta::textoSuave, 14,
                        selecionada_ ? 600 : 500);
  dica_.set_visible(expandida_ && (e.hovered || selecionada_));
}

}  // namespace narvo::frame
