#pragma once
// Which section each settings tab shows, and the tabs' icons and captions. A tab's section is
// registered in one line of the table in secoes_das_configuracoes.cpp; a tab without one shows
// an empty page titled with its caption. Main thread only.
#include <gtkmm/widget.h>

#include <array>
#include <memory>
#include <string>

#include "app/shell/navegacao_desktop.hpp"

namespace narvo::settings {

using shell::AbaDeConfiguracoes;

inline constexpr std::array<AbaDeConfiguracoes, 10> kAbasDeConfiguracoes = {
    AbaDeConfiguracoes::conta,      AbaDeConfiguracoes::listas,           AbaDeConfiguracoes::reproducao,
    AbaDeConfiguracoes::aparencia,  AbaDeConfiguracoes::idioma,           AbaDeConfiguracoes::downloads,
    AbaDeConfiguracoes::controleParental, AbaDeConfiguracoes::guia,       AbaDeConfiguracoes::computador,
    AbaDeConfiguracoes::sobre};

// Builds a tab's section. `contexto` is a widget in the window's tree (the scope the section's
// providers are found from); the section is placed inside the settings screen afterwards.
using ConstrutorDeSecao = std::unique_ptr<Gtk::Widget> (*)(Gtk::Widget& contexto);

// The caption of the tab in the current message set; also its section's page title.
std::string legendaDaAba(AbaDeConfiguracoes aba);
// The tab's Material icon name.
std::string iconeDaAba(AbaDeConfiguracoes aba);

// The registered section, or the empty titled page.
std::unique_ptr<Gtk::Widget> construirSecaoDaAba(AbaDeConfiguracoes aba, Gtk::Widget& contexto);
// "secao_conta", "secao_controleParental", ...: the widget name a tab's section carries.
std::string nomeDaSecao(AbaDeConfiguracoes aba);
// The page a tab shows while it has no section of its own.
std::unique_ptr<Gtk::Widget> paginaVaziaDaAba(AbaDeConfiguracoes aba);

}  // namespace narvo::settings
