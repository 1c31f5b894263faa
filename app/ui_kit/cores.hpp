#pragma once
// The kit's palette and the colour tables of its controls, as plain values: the widgets and the
// generated stylesheet both read these, so what is tested here is what is drawn.
#include <string>

#include "app/ui_kit/cor.hpp"

namespace narvo::ui_kit {

constexpr Cor hex(unsigned rgb, double alfa = 1.0) {
  return Cor{int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF), alfa};
}
constexpr Cor branco(double alfa) { return Cor{255, 255, 255, alfa}; }
constexpr Cor preto(double alfa) { return Cor{0, 0, 0, alfa}; }
constexpr Cor transparente() { return Cor{0, 0, 0, 0}; }

namespace paleta {
constexpr Cor vermelhoDaMarca = hex(0xE50914);
constexpr Cor vermelhoDePerigo = hex(0xFF453A);
constexpr Cor verdeDeSucesso = hex(0x34C759);
constexpr Cor textoQuasePreto = hex(0x0B0B0D);
constexpr Cor textoClaro = hex(0xF5F5F7);
constexpr Cor textoSuave = hex(0xB4B4BD);
constexpr Cor textoApagado = hex(0x7C7C88);
constexpr Cor superficie = hex(0x1B1B22);  // dialogs and menus
constexpr Cor fundoDoAviso = hex(0x25252E);
constexpr Cor fundoDaTela = hex(0x0B0B0D);
}  // namespace paleta

// What a tap target hands to whoever draws it.
struct EstadoDaInteracao {
  bool hovered = false;
  bool focused = false;
  bool pressed = false;
  bool enabled = true;
  bool operator==(const EstadoDaInteracao&) const = default;
};

enum class VarianteDoBotao { primario, secundario, claro, fantasma, perigo };
// "VarianteDoBotao.primario", ...
std::string textoDaVariante(VarianteDoBotao variante);
// "primario", ... (the stylesheet class)
std::string nomeDaVariante(VarianteDoBotao variante);

struct ButtonAppearance {
  Cor background;
  Cor foreground;
  bool hasBorder = false;  // 1 px, in `border`
  Cor border;
};

// BotaoDesktop: pressed wins over hovered; disabled is white 6 % with 35 % foreground.
ButtonAppearance aparenciaDoBotao(VarianteDoBotao variante, const EstadoDaInteracao& estado);

struct IconButtonAppearance {
  Cor background;
  Cor icon;
  bool hasBorder = false;
  Cor border;
};
// corDoIcone: the caller's colour, when given.
IconButtonAppearance aparenciaDoBotaoDeIcone(const EstadoDaInteracao& estado, bool sobreImagem,
                                                const Cor* corDoIcone = nullptr);

struct ChipAppearance {
  Cor background;
  Cor foreground;
  bool hasBorder = false;
  Cor border;
};
ChipAppearance aparenciaDoChip(bool selecionado, const EstadoDaInteracao& estado);

struct RoundButtonAppearance {
  Cor background;
  Cor icon;
  bool hasBorder = false;
  Cor border;
  double scale = 1.0;
};
RoundButtonAppearance aparenciaDoBotaoRedondo(bool claro, bool hovered, const Cor* corDoIcone = nullptr);

struct FieldAppearance {
  Cor border;
  double borderWidth = 1;
  Cor background;
};
FieldAppearance aparenciaDoCampo(bool emErro, bool focado, bool hovered, bool habilitado);

// BarraDeProgressoDesktop: the value clamped to 0..1, and its label ("13%"), halves away from zero.
double valorDaBarra(double valor);
std::string textoDaPorcentagem(double valor);

}  // namespace narvo::ui_kit
