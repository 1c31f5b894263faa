/*
 * Builds the chip in its constructor: the options and focus ring go to the interactive area, then
 * the badge, name and game count are packed into one row. The tap callback is handed over with the
 * options, so nothing here keeps it.
 */
#include "app/browse/ui/competition_chip.hpp"

#include <gtkmm/label.h>

#include <string>
#include <utility>

#include "app/browse/ui/pecas_da_agenda.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/ui/imagem_do_conteudo.hpp"

namespace narvo::browse {

using detail::escudo;

CompetitionChip::CompetitionChip(const CompetitionEntry& e, bool selecionado, std::function<void()> aoTocar)
    : leagueId_(e.leagueId), selecionado_(selecionado) {
  ui_kit::InteractiveAreaOptions o;
  o.tooltip = e.name;
  o.semanticLabel = e.name;
  o.onTap = std::move(aoTocar);
  definirOpcoes(std::move(o));
  definirAnel({18, 2, 2});
  // Zero because each label brings its own scaled start margin, 8 before the name and 6 before the
  // count.
  pilula_.set_spacing(0);
  pilula_.get_style_context()->add_class("nv-chip-da-competicao");
  // Set only at construction: a change of selection needs a new chip.
  if (selecionado) pilula_.get_style_context()->add_class("selecionado");
  pilula_.pack_start(*escudo(e.logo, 18, "emoji_events"), Gtk::PACK_SHRINK);
  auto* nome = Gtk::manage(new Gtk::Label(e.name));
  nome->get_style_context()->add_class("nome");
  nome->set_margin_start(core::scaledPx(8));
  pilula_.pack_start(*nome, Gtk::PACK_SHRINK);
  auto* n = Gtk::manage(new Gtk::Label(std::to_string(e.games)));
  n->get_style_context()->add_class("contagem");
  n->set_margin_start(core::scaledPx(6));
  pilula_.pack_start(*n, Gtk::PACK_SHRINK);
  add(pilula_);
  show_all();
}

}  // namespace narvo::browse
