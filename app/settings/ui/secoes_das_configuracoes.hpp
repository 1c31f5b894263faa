#pragma once
// The settings tabs' table (secoes_das_configuracoes.cpp): per tab its key, caption, icon and
// section builder, one row each, checked at build time against AbaDeConfiguracoes. A tab is its
// section's own files plus that row; a row without a builder shows an empty page titled with
// its caption. Main thread only.
#include <gtkmm/widget.h>

#include <array>
#include <memory>
#include <string>

#include "app/shell/enum_count.hpp"
#include "app/shell/navegacao_desktop.hpp"

namespace narvo::settings {

using shell::AbaDeConfiguracoes;

// Every tab in enum order (the sidebar's order).
inline constexpr auto kAbasDeConfiguracoes = [] {
  std::array<AbaDeConfiguracoes, shell::enumCount<AbaDeConfiguracoes>()> abas{};
  for (std::size_t i = 0; i < abas.size(); ++i) abas[i] = static_cast<AbaDeConfiguracoes>(i);
  return abas;
}();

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
