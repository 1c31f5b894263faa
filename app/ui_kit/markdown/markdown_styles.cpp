#include "app/ui_kit/markdown/markdown_styles.hpp"

namespace narvo::ui_kit {

MarkdownStyles estilosDoMarkdown(Brilho brilho, Cor corDeDestaque) {
  bool escuro = brilho == Brilho::escuro;
  Cor forte = escuro ? branco(1.0) : hex(0x0F172A);
  MarkdownStyles e;
  e.paragrafo.cor = escuro ? branco(0.82) : hex(0x334155);
  e.paragrafo.tamanho = 14.5;
  e.paragrafo.peso = 400;
  e.paragrafo.alturaDaLinha = 1.65;
  e.titulo1.cor = forte;
  e.titulo1.tamanho = 22;
  e.titulo1.peso = 800;
  e.titulo1.alturaDaLinha = 1.3;
  e.titulo1.espacoEntreLetras = -0.3;
  e.titulo2.cor = corDeDestaque;
  e.titulo2.tamanho = 16.5;
  e.titulo2.peso = 700;
  e.titulo2.alturaDaLinha = 1.35;
  e.titulo3.cor = forte;
  e.titulo3.tamanho = 15;
  e.titulo3.peso = 700;
  e.titulo3.alturaDaLinha = 1.4;
  return e;
}

}  // namespace narvo::ui_kit
