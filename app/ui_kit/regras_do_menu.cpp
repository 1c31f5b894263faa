/*
 * Measures a menu from its rows, places it near an anchor within the screen, and moves the
 * highlight. The two measuring functions supply the sizes that posicionarMenu caps and positions,
 * while moverDestaque steps through the list from indicesSelecionaveis and returns an index into
 * the full item list.
 */
#include "app/ui_kit/regras_do_menu.hpp"

#include <algorithm>

namespace narvo::ui_kit {

// A divider wins over a section label when both are set.
double alturaDoItem(const ItemDeMenuDesktop& i) { return i.divisor ? 9 : i.rotuloDeSecao ? 30 : 34; }

double medirAltura(const std::vector<ItemDeMenuDesktop>& itens) {
  double h = 12;
  for (const auto& i : itens) h += alturaDoItem(i);
  return h;
}

double medirLargura(const std::vector<ItemDeMenuDesktop>& itens, const TextMeasurer& medir) {
  double maior = 0;
  for (const auto& i : itens) {
    if (i.divisor) continue;
    double w;
    if (i.rotuloDeSecao) {
      w = medir(i.rotulo, MenuTextStyle::secao) + 32;
    } else {
      w = medir(i.rotulo, MenuTextStyle::item) + 62;
      if (!i.dicaDeAtalho.empty()) w += medir(i.dicaDeAtalho, MenuTextStyle::atalho) + 12;
    }
    maior = std::max(maior, w);
  }
  return 10 + maior;
}

Retangulo posicionarMenu(double ax, double ay, double alturaMedida, double larguraMedida, double larguraPedida,
                         Alinhamento al, double W, double H) {
  Retangulo r;
  r.altura = std::min(alturaMedida, H - 16);
  r.largura = std::min(std::max(larguraPedida, larguraMedida), std::min(460.0, W - 16));
  r.esquerda = al.x > 0 ? ax - r.largura : ax;
  r.topo = al.y > 0 ? ay - r.altura : ay;
  if (r.esquerda + r.largura > W - 8) r.esquerda = W - r.largura - 8;
  // A menu that would overflow the bottom flips above the anchor: with H 600, ay 500 and height
  // 200, the top becomes 300.
  if (r.topo + r.altura > H - 8) r.topo = std::max(8.0, ay - r.altura);
  // These come last, so on a tight screen the left and top margins win.
  r.esquerda = std::max(8.0, r.esquerda);
  r.topo = std::max(8.0, r.topo);
  return r;
}

std::vector<int> indicesSelecionaveis(const std::vector<ItemDeMenuDesktop>& itens) {
  std::vector<int> out;
  for (int i = 0; i < int(itens.size()); ++i)
    if (itens[i].selecionavel()) out.push_back(i);
  return out;
}

std::optional<int> moverDestaque(const std::vector<ItemDeMenuDesktop>& itens, int atual, int passo) {
  auto sel = indicesSelecionaveis(itens);
  if (sel.empty()) return std::nullopt;
  auto it = std::find(sel.begin(), sel.end(), atual);
  if (it == sel.end()) return passo < 0 ? sel.back() : sel.front();
  int n = int(sel.size());
  int pos = int(it - sel.begin());
  // The second modulo handles negative remainders: from position 0 of 3, a step of -1 gives 2.
  return sel[((pos + passo) % n + n) % n];
}

}  // namespace narvo::ui_kit
