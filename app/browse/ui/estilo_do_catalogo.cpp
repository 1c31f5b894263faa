#include "app/browse/ui/estilo_do_catalogo.hpp"

#include <gtkmm/styleprovider.h>

#include <string>

#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"

namespace narvo::browse {

namespace {

std::string cssDoCatalogo(double z) {
  using ui_kit::branco;
  const auto px = [z](double v) { return ui_kit::cssPx(v, z); };
  const auto tx = [z](double v) { return ui_kit::cssPxDeTexto(v, z); };
  std::string c;
  const auto regra = [&c](const std::string& seletor, const std::string& corpo) { c += seletor + " { " + corpo + " }\n"; };
  // Search dialog.
  regra(".nv-busca", "background-color: #1B1B22; border: " + px(1) + " solid " + branco(0.18).css() +
                         "; border-radius: " + px(16) + "; box-shadow: 0 " + px(18) + " " + px(44) + " rgba(0,0,0,0.7);");
  regra(".nv-busca .divisor", "background-color: " + branco(0.078).css() + "; min-height: " + px(1) + ";");
  regra(".nv-busca box.linha-da-busca", "border-radius: " + px(10) + "; padding: 0 " + px(12) +
                                          "; transition: background-color 120ms linear;");
  regra(".nv-busca box.linha-da-busca.recente", "padding: 0 " + px(4) + " 0 " + px(12) + ";");
  regra(".nv-busca box.linha-da-busca.selecionado", "background-color: " + branco(0.10).css() + ";");
  regra(".nv-busca label.titulo-da-linha", "color: #F5F5F7; font-size: " + tx(14.5) + "; font-weight: 600;");
  regra(".nv-busca .selecionado label.titulo-da-linha", "color: white;");
  regra(".nv-busca label.meta-da-linha", "color: #8E8E99; font-size: " + tx(12.5) + ";");
  regra(".nv-busca label.texto-recente", "color: #E6E6EB; font-size: " + tx(13.5) + "; font-weight: 500;");
  regra(".nv-busca label.legenda-da-secao", "color: #8E8E99; font-size: " + tx(12) + "; font-weight: 600; letter-spacing: " +
                                               px(1.1) + ";");
  regra(".nv-busca label.total-da-secao", "color: #6E6E78; font-size: " + tx(12) + ";");
  regra(".nv-busca label.vazio", "color: #8E8E99; font-size: " + tx(13.5) + ";");
  regra(".nv-busca .tecla", "background-color: #25252E; border: " + px(1) + " solid " + branco(0.18).css() +
                                "; border-radius: " + px(5) + "; padding: " + px(1) + " " + px(6) + ";");
  regra(".nv-busca .tecla label", "color: #A0A0AA; font-size: " + tx(10.5) + "; font-weight: 700;");
  regra(".nv-busca label.dica-da-tecla", "color: #8E8E99; font-size: " + tx(12) + ";");
  regra(".nv-busca label.icone-apagado", "color: #8E8E99;");
  // Catalogue pages.
  regra(".nv-catalogo-lateral", "background-color: #08080A;");
  regra(".nv-catalogo-lateral scrolledwindow, .nv-catalogo-lateral viewport", "background: none; border: none;");
  regra(".nv-linha-da-categoria", "border-radius: " + px(8) + "; transition: background-color 120ms linear;");
  regra(".nv-linha-da-categoria.hover", "background-color: " + branco(0.05).css() + ";");
  regra(".nv-linha-da-categoria.selecionado", "background-color: " + branco(0.11).css() + ";");
  regra(".nv-linha-da-categoria label.rotulo", "color: #B4B4BD; font-size: " + tx(13.5) + ";");
  regra(".nv-linha-da-categoria.hover label.rotulo", "color: white;");
  regra(".nv-linha-da-categoria.selecionado label.rotulo", "color: white; font-weight: 700;");
  regra(".nv-linha-da-categoria label.contagem", "color: #7A7A84; font-size: " + tx(11.5) + ";");
  regra(".nv-linha-da-categoria label.icone", "color: #9A9AA4;");
  regra(".nv-catalogo-lateral .divisor", "background-color: " + branco(0.07).css() + "; min-height: " + px(1) + ";");
  regra("label.nv-titulo-da-pagina", "color: white; font-size: " + tx(26) + "; font-weight: 700;");
  regra("label.nv-contagem-da-pagina", "color: #8E8E99; font-size: " + tx(14) + ";");
  regra("label.nv-vazio-da-pagina", "color: #8E8E99; font-size: " + tx(15) + ";");
  return c;
}

}  // namespace

void instalarEstiloDoCatalogo() {
  static ui_kit::FolhaQueSegueOZoom folha(cssDoCatalogo, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  folha.instalar();
}

}  // namespace narvo::browse
