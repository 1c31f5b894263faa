#include "app/ui_kit/markdown/markdown_config.hpp"

namespace narvo::ui_kit {

const MarkdownTextStyle* MarkdownConfig::estiloDaTag(const std::string& tag) const {
  auto it = porTag.find(tag);
  return it == porTag.end() ? nullptr : &it->second;
}

MarkdownConfig configuracaoDoMarkdown(Brilho brilho, Cor corDeDestaque) {
  bool escuro = brilho == Brilho::escuro;
  MarkdownConfig c;
  c.brilho = brilho;
  c.corDeDestaque = corDeDestaque;
  c.estilos = estilosDoMarkdown(brilho, corDeDestaque);
  c.corDoLink = escuro ? hex(0x60A5FA) : hex(0x2563EB);
  c.fundoDoCodigo = escuro ? branco(0.08) : hex(0xF1F5F9);
  c.bordaDaCitacao = escuro ? branco(0.22) : hex(0xCBD5E1);
  c.linhaDaTabela = escuro ? branco(0.14) : hex(0xE2E8F0);
  c.corDaRegra = escuro ? branco(0.12) : hex(0xE2E8F0);

  Cor forte = escuro ? branco(1.0) : hex(0x0F172A);
  auto titulo = [&](double tamanho) {
    MarkdownTextStyle t;
    t.cor = forte;
    t.tamanho = tamanho;
    t.peso = 700;
    t.alturaDaLinha = 1.4;
    return t;
  };
  c.porTag["p"] = c.estilos.paragrafo;
  c.porTag["h1"] = c.estilos.titulo1;
  c.porTag["h2"] = c.estilos.titulo2;
  c.porTag["h3"] = c.estilos.titulo3;
  c.porTag["h4"] = titulo(14.5);
  c.porTag["h5"] = titulo(13.5);
  c.porTag["h6"] = titulo(12.5);
  MarkdownTextStyle forteTag;
  forteTag.peso = 700;
  c.porTag["strong"] = forteTag;
  c.porTag["th"] = forteTag;
  MarkdownTextStyle enfase;
  enfase.italico = true;
  c.porTag["em"] = enfase;
  MarkdownTextStyle riscado;
  riscado.riscado = true;
  c.porTag["del"] = riscado;
  MarkdownTextStyle codigo;
  codigo.monoespacado = true;
  codigo.tamanho = 13;
  codigo.fundo = c.fundoDoCodigo;
  c.porTag["code"] = codigo;
  c.porTag["pre"] = codigo;
  MarkdownTextStyle link;
  link.cor = c.corDoLink;
  link.sublinhado = true;
  c.porTag["a"] = link;
  MarkdownTextStyle citacao;
  citacao.italico = true;
  citacao.cor = escuro ? branco(0.66) : hex(0x475569);
  c.porTag["blockquote"] = citacao;
  // Structural tags keep the surrounding look; their text is laid out by the caller.
  for (const char* t : {"li", "ol", "ul", "hr", "table", "thead", "tbody", "tr", "td", "input", "br", "img"})
    c.porTag[t] = MarkdownTextStyle{};
  return c;
}

}  // namespace narvo::ui_kit
