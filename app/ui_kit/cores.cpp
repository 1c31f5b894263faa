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
  return "primario";
}

std::string textoDaVariante(VarianteDoBotao v) { return "VarianteDoBotao." + nomeDaVariante(v); }

ButtonAppearance aparenciaDoBotao(VarianteDoBotao v, const EstadoDaInteracao& e) {
  ButtonAppearance a;
  if (!e.enabled) {
    a.fundo = branco(0.06);
    a.frente = branco(0.35);
    return a;
  }
  const bool p = e.pressed, h = e.hovered;
  switch (v) {
    case VarianteDoBotao::primario:
      a.fundo = p ? hex(0xB20710) : h ? hex(0xF6212B) : hex(0xE50914);
      a.frente = branco(1);
      break;
    case VarianteDoBotao::secundario:
      a.fundo = branco(p ? 0.10 : h ? 0.22 : 0.14);
      a.frente = branco(1);
      a.temBorda = true;
      a.borda = branco(0.10);
      break;
    case VarianteDoBotao::claro:
      a.fundo = p ? hex(0xD9D9DC) : h ? branco(1) : hex(0xEDEDF0);
      a.frente = paleta::textoQuasePreto;
      break;
    case VarianteDoBotao::fantasma:
      a.fundo = p ? branco(0.10) : h ? branco(0.07) : transparente();
      a.frente = branco(1);
      break;
    case VarianteDoBotao::perigo:
      a.fundo = hex(0xFF453A, p ? 0.28 : h ? 0.20 : 0.12);
      a.frente = paleta::vermelhoDePerigo;
      break;
  }
  return a;
}

IconButtonAppearance aparenciaDoBotaoDeIcone(const EstadoDaInteracao& e, bool sobreImagem,
                                                const Cor* corDoIcone) {
  IconButtonAppearance a;
  if (!e.enabled) a.icone = branco(0.30);
  else if (corDoIcone) a.icone = *corDoIcone;
  else a.icone = e.hovered ? branco(1) : paleta::textoSuave;
  if (sobreImagem) {
    a.fundo = preto(e.hovered ? 0.72 : 0.50);
    a.temBorda = true;
    a.borda = branco(0.18);
  } else {
    a.fundo = e.pressed ? branco(0.14) : e.hovered ? branco(0.09) : transparente();
  }
  return a;
}

ChipAppearance aparenciaDoChip(bool selecionado, const EstadoDaInteracao& e) {
  ChipAppearance a;
  if (selecionado) {
    a.fundo = branco(1);
    a.frente = paleta::textoQuasePreto;
    return a;
  }
  a.fundo = branco(e.pressed ? 0.16 : e.hovered ? 0.13 : 0.07);
  a.frente = e.hovered ? branco(1) : paleta::textoSuave;
  a.temBorda = true;
  a.borda = branco(0.08);
  return a;
}

RoundButtonAppearance aparenciaDoBotaoRedondo(bool claro, bool hovered, const Cor* corDoIcone) {
  RoundButtonAppearance a;
  a.escala = hovered ? 1.1 : 1.0;
  if (claro) {
    a.fundo = branco(hovered ? 1.0 : 0.92);
    a.icone = paleta::textoQuasePreto;
  } else {
    a.fundo = preto(hovered ? 0.85 : 0.60);
    a.icone = corDoIcone ? *corDoIcone : branco(1);
    a.temBorda = true;
    a.borda = branco(0.25);
  }
  return a;
}

FieldAppearance aparenciaDoCampo(bool emErro, bool focado, bool hovered, bool habilitado) {
  FieldAppearance a;
  a.borda = emErro ? paleta::vermelhoDePerigo : focado ? branco(0.85) : hovered ? branco(0.28) : branco(0.18);
  a.larguraDaBorda = (emErro || focado) ? 1.5 : 1.0;
  a.fundo = !habilitado ? branco(0.03) : focado ? branco(0.08) : branco(0.055);
  return a;
}

double valorDaBarra(double valor) {
  if (std::isnan(valor)) return 0;
  return std::clamp(valor, 0.0, 1.0);
}

std::string textoDaPorcentagem(double valor) {
  // std::round rounds halves away from zero.
  return std::to_string(static_cast<long>(std::round(valorDaBarra(valor) * 100))) + "%";
}

}  // namespace narvo::ui_kit
