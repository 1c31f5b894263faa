/*
 * Turns the state of a control into the colours, borders and scale it is drawn with. Each
 * appearance function fills a fresh struct and returns it by value, so whatever a branch leaves
 * alone keeps the default from the header, such as no border. Nested conditionals set the priority
 * of states: the first one that holds wins. The functions keep no state between calls, and the
 * same arguments give the same result.
 */
#include "app/ui_kit/cores.hpp"

#include <algorithm>
#include <cmath>

namespace narvo::ui_kit {

std::string nomeDaVariante(VarianteDoBotao v) {
  switch (v) {
    case VarianteDoBotao::primario: return "primario";
    case VarianteDoBotao::secundario: return "secundario";
    case VarianteDoBotao::claro: return "claro";
    case VarianteDoBotao::fantasma: return "fantasma";
    case VarianteDoBotao::perigo: return "perigo";
  }
  // Reached only by a value outside the enumerators, as the switch covers the named ones.
  return "primario";
}

std::string textoDaVariante(VarianteDoBotao v) { return "VarianteDoBotao." + nomeDaVariante(v); }

ButtonAppearance aparenciaDoBotao(VarianteDoBotao v, const EstadoDaInteracao& e) {
  ButtonAppearance a;
  // Returns before the variant is looked at, so a disabled secundario loses its border too.
  if (!e.enabled) {
    a.background = branco(0.06);
    a.foreground = branco(0.35);
    return a;
  }
  const bool p = e.pressed, h = e.hovered;
  switch (v) {
    case VarianteDoBotao::primario:
      a.background = p ? hex(0xB20710) : h ? hex(0xF6212B) : hex(0xE50914);
      a.foreground = branco(1);
      break;
    case VarianteDoBotao::secundario:
      a.background = branco(p ? 0.10 : h ? 0.22 : 0.14);
      a.foreground = branco(1);
      a.hasBorder = true;
      a.border = branco(0.10);
      break;
    case VarianteDoBotao::claro:
      a.background = p ? hex(0xD9D9DC) : h ? branco(1) : hex(0xEDEDF0);
      a.foreground = paleta::textoQuasePreto;
      break;
    case VarianteDoBotao::fantasma:
      a.background = p ? branco(0.10) : h ? branco(0.07) : transparente();
      a.foreground = branco(1);
      break;
    case VarianteDoBotao::perigo:
      // Only the alpha changes with the state; the tint lets what lies behind show through, under
      // opaque text.
      a.background = hex(0xFF453A, p ? 0.28 : h ? 0.20 : 0.12);
      a.foreground = paleta::vermelhoDePerigo;
      break;
  }
  return a;
}

IconButtonAppearance aparenciaDoBotaoDeIcone(const EstadoDaInteracao& e, bool sobreImagem,
                                                const Cor* corDoIcone) {
  IconButtonAppearance a;
  // Disabled comes first, so it overrides the caller's colour; that colour in turn overrides the
  // hover change.
  if (!e.enabled) a.icon = branco(0.30);
  else if (corDoIcone) a.icon = *corDoIcone;
  else a.icon = e.hovered ? branco(1) : paleta::textoSuave;
  // Over an image only hover changes the background; pressed has no look of its own here.
  if (sobreImagem) {
    a.background = preto(e.hovered ? 0.72 : 0.50);
    a.hasBorder = true;
    a.border = branco(0.18);
  } else {
    a.background = e.pressed ? branco(0.14) : e.hovered ? branco(0.09) : transparente();
  }
  return a;
}

ChipAppearance aparenciaDoChip(bool selecionado, const EstadoDaInteracao& e) {
  ChipAppearance a;
  // A selected chip ignores the interaction state and has no border.
  if (selecionado) {
    a.background = branco(1);
    a.foreground = paleta::textoQuasePreto;
    return a;
  }
  a.background = branco(e.pressed ? 0.16 : e.hovered ? 0.13 : 0.07);
  a.foreground = e.hovered ? branco(1) : paleta::textoSuave;
  a.hasBorder = true;
  a.border = branco(0.08);
  return a;
}

RoundButtonAppearance aparenciaDoBotaoRedondo(bool claro, bool hovered, const Cor* corDoIcone) {
  RoundButtonAppearance a;
  a.scale = hovered ? 1.1 : 1.0;
  // The light version ignores corDoIcone and keeps a dark icon on its white disc.
  if (claro) {
    a.background = branco(hovered ? 1.0 : 0.92);
    a.icon = paleta::textoQuasePreto;
  } else {
    a.background = preto(hovered ? 0.85 : 0.60);
    a.icon = corDoIcone ? *corDoIcone : branco(1);
    a.hasBorder = true;
    a.border = branco(0.25);
  }
  return a;
}

FieldAppearance aparenciaDoCampo(bool emErro, bool focado, bool hovered, bool habilitado) {
  FieldAppearance a;
  // Error beats focus and focus beats hover, so a focused field with an error keeps the red
  // border.
  a.border = emErro ? paleta::vermelhoDePerigo : focado ? branco(0.85) : hovered ? branco(0.28) : branco(0.18);
  a.borderWidth = (emErro || focado) ? 1.5 : 1.0;
  // Disabling changes only the background; the border still follows the other three flags.
  a.background = !habilitado ? branco(0.03) : focado ? branco(0.08) : branco(0.055);
  return a;
}

double valorDaBarra(double valor) {
  // std::clamp would pass NaN through, and converting NaN to long in textoDaPorcentagem() is
  // undefined.
  if (std::isnan(valor)) return 0;
  return std::clamp(valor, 0.0, 1.0);
}

// Clamped before scaling: 0.125 gives 12.5 and then "13%", while 1.4 gives "100%".
std::string textoDaPorcentagem(double valor) {
  // std::round rounds halves away from zero.
  return std::to_string(static_cast<long>(std::round(valorDaBarra(valor) * 100))) + "%";
}

}  // namespace narvo::ui_kit
