/*
 * Builds the centred page shown when the catalogue has nothing to list. Whether accounts exist
 * decides the message, the button's label and which of the two callbacks it runs. The page is
 * fixed once built, so the owner compares message() with the text it wants and makes a new page
 * when they differ.
 */
#include "app/browse/ui/home_empty_state.hpp"

#include <utility>

#include "app/browse/regras_do_inicio.hpp"
#include "app/browse/textos_do_inicio.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::browse {

HomeEmptyState::HomeEmptyState(bool temContas, const std::string& nomeDaConta, std::function<void()> recarregar,
                               std::function<void()> adicionarLista)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("inicio_vazio");
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  const TextosDoInicio t = textosDoInicio();
  auto* icone = ui_kit::criarIcone("movie_filter", 40);
  ui_kit::estiloProprio(*icone, "color: #7C7C88; font-size: " + std::to_string(core::scaledPx(56)) + "px;");
  pack_start(*icone, Gtk::PACK_SHRINK);
  auto* titulo = ui_kit::rotuloComEstilo(t.vazioTitulo, ui_kit::paleta::textoClaro, 20, 600);
  titulo->set_justify(Gtk::JUSTIFY_CENTER);
  titulo->set_xalign(0.5);
  titulo->set_margin_top(core::scaledPx(18));
  titulo->set_max_width_chars(40);
  pack_start(*titulo, Gtk::PACK_SHRINK);
  if (temContas) {
    // Stays empty without accounts; HomeScreen::mostrarVazio tells the two kinds of page apart by
    // that.
    mensagem_ = t.mensagemDaConta(nomeDaConta);
    auto* m = ui_kit::rotuloComEstilo(mensagem_, ui_kit::paleta::textoSuave, 13.5, 0);
    m->set_justify(Gtk::JUSTIFY_CENTER);
    m->set_xalign(0.5);
    m->set_max_width_chars(52);  // about 460 px
    m->set_margin_top(core::scaledPx(10));
    pack_start(*m, Gtk::PACK_SHRINK);
  }
  ui_kit::ButtonOptions b;
  b.variant = ui_kit::VarianteDoBotao::primario;
  if (temContas) {
    b.label = t.recarregar;
    b.icon = "refresh";
    // The callback that is not chosen is dropped with the constructor's arguments.
    b.onPressed = std::move(recarregar);
  } else {
    b.label = t.adicionarLista;
    b.icon = "add";
    b.onPressed = std::move(adicionarLista);
  }
  auto* botao = Gtk::manage(new ui_kit::BotaoDesktop(b));
  botao->set_halign(Gtk::ALIGN_CENTER);
  botao->set_margin_top(core::scaledPx(22));
  // A plain pointer for button(); the managed button belongs to this box once packed.
  botao_ = botao;
  pack_start(*botao, Gtk::PACK_SHRINK);
  show_all();
}

}  // namespace narvo::browse
