#pragma once
// One widget's own look, for the few colours and sizes a screen fixes itself (the kit's
// stylesheet covers the rest). Sizes are logical pixels at the zoom in effect now. Main thread.
#include <gtkmm/label.h>

#include <optional>
#include <string>

#include "app/ui_kit/cores.hpp"

namespace narvo::ui_kit {

// The widget's own CSS declarations ("* { ... }" is added around them); each call replaces what
// the previous one set on that widget.
void estiloProprio(Gtk::Widget& widget, const std::string& declaracoes);
// A label's colour, text size (logical px, with the desktop text scale) and weight (0: kept).
void estiloDoTexto(Gtk::Label& rotulo, std::optional<Cor> cor, double tamanho = 0, int peso = 0);
// A new managed label in that style, left-aligned and wrapping.
Gtk::Label* rotuloComEstilo(const std::string& texto, std::optional<Cor> cor, double tamanho = 0, int peso = 0);
// The widget's background with rounded corners (logical radius).
void fundoArredondado(Gtk::Widget& widget, const Cor& cor, double raio);
// A logical length at the zoom in effect, as a whole-pixel CSS length ("12px").
std::string cssLength(double logico);
// Adds a class of the kit's stylesheet to the widget.
void addStyleClass(Gtk::Widget& widget, const std::string& name);

}  // namespace narvo::ui_kit
