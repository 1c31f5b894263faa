/*
 * Assembles the stylesheet text for the detail page pieces and the card pieces. Each length is
 * converted for the given zoom as the string is built, so a change of zoom needs a new string. The
 * function only returns the text; loading it is up to the caller.
 */
#include "app/ui_kit/ui/pecas_de_detalhe.hpp"

#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"

namespace narvo::ui_kit {

namespace {

constexpr Cor kValor = hex(0xC9C9D2);

}  // namespace

std::string cssDePecas(double zoom) {
  auto p = [zoom](double v) { return cssPx(v, zoom); };
  // Font sizes go through t and other lengths through p; keep new rules to the same split.
  auto t = [zoom](double v) { return cssPxDeTexto(v, zoom); };
  std::string css;
  css += ".nv-capa-dos-detalhes { background-color: " + paleta::superficie.css() + "; border-radius: " + p(14) +
         "; box-shadow: 0 " + p(18) + " " + p(36) + " " + preto(0.8).css() + "; }\n";
  css += ".nv-item-de-metadado label.texto { font-size: " + t(13.5) + "; font-weight: 600; }\n";
  css += "label.nv-rotulo-e-valor { font-size: " + t(13.5) + "; color: " + kValor.css() + "; }\n";
  css += ".nv-bloco-de-carregamento { background-color: " + Cor{27, 27, 34, 0.6}.css() + "; border-radius: " + p(10) +
         "; }\n";
  // Card pieces.
  css += ".nv-numero-da-posicao { padding: " + p(4) + " " + p(14) + " " + p(2) + " " + p(10) +
         "; background-image: linear-gradient(to right, " + preto(0.8).css() + ", " + preto(0).css() + "); }\n";
  css += ".nv-numero-da-posicao label { font-size: " + t(38) + "; font-weight: 900; color: white; text-shadow: 0 0 " +
         p(8) + " black; }\n";
  const Cor f = paleta::fundoDaTela;
  // Both ends share the background's rgb and differ only in alpha, so the row seems to sink into
  // the screen at its edge.
  const std::string forte = Cor{f.r, f.g, f.b, 0.9}.css(), nada = Cor{f.r, f.g, f.b, 0}.css();
  css += ".nv-seta-da-fileira.esquerda { background-image: linear-gradient(to right, " + forte + ", " + nada + "); }\n";
  css += ".nv-seta-da-fileira.direita { background-image: linear-gradient(to left, " + forte + ", " + nada + "); }\n";
  // The size SetaDaFileira requests for its chevron, scaled with p like a box.
  css += "label.icone.icone-26 { font-size: " + p(26) + "; }\n";
  return css;
}

}  // namespace narvo::ui_kit
