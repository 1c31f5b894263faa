/*
 * Builds the card CSS, the buttons and the one-line labels as plain functions that keep no state
 * between calls. Buttons come back wrapped in Gtk::manage, so the container they are added to owns
 * them and callers must not delete them. The last function moves a coroutine out of a signal
 * handler: it waits for an idle callback and then starts the task detached, so its caller gets no
 * result.
 */
#include "app/library/ui/downloads_screen_parts.hpp"

#include <glibmm/main.h>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/library/download_controls.hpp"
#include "app/library/ui/download_actions.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::library::detail {


// The card of tiles and rows: 12 px corners, a 1 px border, a background that lightens on hover.
void estiloDoCartao(Gtk::Widget& cartao, bool hover, const ui_kit::Cor& borda, double padding) {
  // No :hover rule is written, so the style must be applied again when the pointer enters or
  // leaves; hover raises the white overlay from 3.5% to 7% alpha.
  ui_kit::estiloProprio(cartao, std::string("background-color: rgba(255,255,255,") + (hover ? "0.07" : "0.035") +
                                    "); border: 1px solid " + borda.css() + "; border-radius: " + ui_kit::cssLength(12) +
                                    "; padding: " + ui_kit::cssLength(padding) + "; transition: background-color 120ms linear;");
}

ui_kit::BotaoDeIconeDesktop* botaoDeIcone(const std::string& icone, const std::string& dica, std::function<void()> acao) {
  ui_kit::IconButtonOptions o;
  o.icon = icone;
  o.tooltip = dica;
  o.onPressed = std::move(acao);
  return Gtk::manage(new ui_kit::BotaoDeIconeDesktop(o));
}

ui_kit::BotaoDesktop* botaoSecundario(const std::string& rotulo, const std::string& icone, std::function<void()> acao,
                                      ui_kit::VarianteDoBotao variante, bool compacto) {
  ui_kit::ButtonOptions o;
  o.label = rotulo;
  o.icon = icone;
  o.variant = variante;
  o.compact = compacto;
  o.onPressed = std::move(acao);
  return Gtk::manage(new ui_kit::BotaoDesktop(o));
}

Gtk::Label* linhaCinza(const std::string& texto) {
  auto* l = ui_kit::rotuloComEstilo(texto, ui_kit::hex(kCorSecundaria), 12);
  // Ellipsizing lets the label shrink below its text's width, so a long line does not force its
  // row wider.
  l->set_line_wrap(false);
  l->set_ellipsize(Pango::ELLIPSIZE_END);
  return l;
}

Gtk::Label* tituloDeUmaLinha(const std::string& texto, double tamanho) {
  auto* l = ui_kit::rotuloComEstilo(texto, ui_kit::paleta::textoClaro, tamanho, 700);
  l->set_line_wrap(false);
  l->set_ellipsize(Pango::ELLIPSIZE_END);
  return l;
}

// A task that runs after the click's own handler has returned.
void depois(Gtk::Widget& dono, std::function<core::Task<void>()> tarefa) {
  // track_obj drops the pending callback if dono is destroyed first; it has no hold on the task
  // once that has started.
  Glib::signal_idle().connect_once(sigc::track_obj([tarefa] { detachDownloadAction(tarefa()); }, dono),
                                   ui_kit::kAfterEventPriority);
}

}  // namespace narvo::library::detail
