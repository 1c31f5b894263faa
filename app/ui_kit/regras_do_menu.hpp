#pragma once
// The option list's measuring, placement inside the screen and arrow-key movement. Sizes are
// logical pixels; text widths come from the caller's measuring function.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/ui_kit/item_de_menu_desktop.hpp"

namespace narvo::ui_kit {

// Which text style a width is asked for.
enum class MenuTextStyle { item, atalho, secao };
using TextMeasurer = std::function<double(const std::string& texto, MenuTextStyle estilo)>;

double medirAltura(const std::vector<ItemDeMenuDesktop>& itens);
double medirLargura(const std::vector<ItemDeMenuDesktop>& itens, const TextMeasurer& medir);

struct Alinhamento {
  double x = -1;  // positive: the menu's right edge is at the anchor
  double y = -1;  // positive: its bottom edge is at the anchor
};

struct Retangulo {
  double esquerda = 0, topo = 0, largura = 0, altura = 0;
  bool operator==(const Retangulo&) const = default;
};

Retangulo posicionarMenu(double ancoraX, double ancoraY, double alturaMedida, double larguraMedida,
                         double larguraPedida, Alinhamento alinhamento, double larguraDaTela,
                         double alturaDaTela);

std::vector<int> indicesSelecionaveis(const std::vector<ItemDeMenuDesktop>& itens);
// The new highlight after an arrow step of +1 or -1 from `atual` (-1 = none), with wrap-around;
// nullopt when there is nothing selectable.
std::optional<int> moverDestaque(const std::vector<ItemDeMenuDesktop>& itens, int atual, int passo);

// Heights of rows, for scrolling an entry into view.
double alturaDoItem(const ItemDeMenuDesktop& item);

}  // namespace narvo::ui_kit
