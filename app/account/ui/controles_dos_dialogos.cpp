/*
 * Builds buttons and error labels with one common setup, and switches them between their states
 * when a dialog redraws.
 */
#include "app/account/ui/controles_dos_dialogos.hpp"

#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"

namespace narvo::account {

using ui_kit::BotaoDesktop;
using ui_kit::ButtonOptions;
using ui_kit::VarianteDoBotao;

BotaoDesktop* botaoDoDialogo(const std::string& nome, const std::string& rotulo, VarianteDoBotao variante) {
  ButtonOptions o;
  o.label = rotulo;
  o.variant = variante;
  auto* b = Gtk::manage(new BotaoDesktop(o));
  b->set_name(nome);
  return b;
}

// A null action is what disables the button, so the caller hands the action over again each time
// it enables it.
void habilitar(BotaoDesktop& b, bool sim, std::function<void()> acao) { b.definirAcao(sim ? std::move(acao) : nullptr); }

Gtk::Label& rotuloDeErro(Gtk::Label& r, const std::string& nome) {
  r.set_name(nome);
  r.set_xalign(0);
  r.set_line_wrap(true);
  r.set_max_width_chars(1);
  // Keeps the dialog's show_all from revealing an empty error line.
  r.set_no_show_all(true);
  ui_kit::estiloDoTexto(r, ui_kit::paleta::vermelhoDePerigo, 12.5);
  return r;
}

void mostrarErro(Gtk::Label& r, const std::optional<std::string>& erro) {
  // Without an error the text is cleared too, so no old message stays in the hidden label.
  r.set_text(erro.value_or(""));
  r.set_visible(erro.has_value());
}

}  // namespace narvo::account
