#pragma once
// A channel card's item, facts, programme and labels as the window tests reach them: test
// support, outside the product class.
#include <gtkmm/label.h>

#include <optional>

#include "app/browse/ui/channel_card.hpp"

namespace narvo::browse::test {

struct ChannelCardTestAccess {
  static const catalogue::ContentItem& item(const ChannelCard& c) { return c.item_; }
  static const FatosDoCartao& facts(const ChannelCard& c) { return c.fatos_.facts(); }
  static const std::optional<ProgramaDoCartao>& programme(const ChannelCard& c) { return c.programa_; }
  // Guide lookups so far (one per binding and per guide notification).
  static int guideLookups(const ChannelCard& c) { return c.consultas_; }
  static double elevation(const ChannelCard& c) { return c.elevacao_.valor(); }
  static bool showsStar(const ChannelCard& c) { return c.estrela_.get_visible(); }
  static const Gtk::Label& name(const ChannelCard& c) { return c.nome_; }
  static const Gtk::Label& programmeLine(const ChannelCard& c) { return c.programaRotulo_; }
  static const Gtk::Label& number(const ChannelCard& c) { return c.numero_; }
  static ui_kit::BarraDoProgramaAtual* bar(ChannelCard& c) { return c.barraDoPrograma_; }
};

}  // namespace narvo::browse::test
