#pragma once
// What the downloads screen and its tiles share: the card style, their buttons and labels, and
// running a click's task once the click's own handler has returned. Main thread only.
#include <gtkmm/label.h>
#include <gtkmm/widget.h>

#include <functional>
#include <string>

#include "app/core/async/task.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"

namespace narvo::library::detail {

// The card of tiles and rows: 12 px corners, a 1 px border, a background that lightens on hover.
void estiloDoCartao(Gtk::Widget& cartao, bool hover, const ui_kit::Cor& borda, double padding);

ui_kit::BotaoDeIconeDesktop* botaoDeIcone(const std::string& icone, const std::string& dica, std::function<void()> acao);
ui_kit::BotaoDesktop* botaoSecundario(const std::string& rotulo, const std::string& icone, std::function<void()> acao,
                                      ui_kit::VarianteDoBotao variante = ui_kit::VarianteDoBotao::secundario,
                                      bool compacto = false);

Gtk::Label* linhaCinza(const std::string& texto);
Gtk::Label* tituloDeUmaLinha(const std::string& texto, double tamanho);

// A task that runs after the click's own handler has returned.
void depois(Gtk::Widget& dono, std::function<core::Task<void>()> tarefa);

}  // namespace narvo::library::detail
