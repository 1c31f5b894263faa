// Markdown reading, the HTML-in-text rules, the document styles, the legal asset paths and the
// copyright report link (against a stand-in URL launcher on the platform end of the channel).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "app/l10n/copyright_report_template.hpp"
#include "app/ui_kit/link_externo.hpp"
#include "app/ui_kit/markdown/documento_markdown.hpp"
#include "app/ui_kit/markdown/documentos_legais.hpp"
#include "app/ui_kit/markdown/html_em_linha.hpp"
#include "app/ui_kit/markdown/markdown_config.hpp"
#include "app/ui_kit/markdown/markdown_styles.hpp"
#include "app/ui_kit/markdown/markdown_text_style.hpp"
#include "app/ui_kit/markdown/span_node.hpp"
#include "app/ui_kit/markdown/visitante_html_para_trechos.hpp"
#include "app/ui_kit/sempre_falso.hpp"
#include "engine/method_channel.hpp"
#include "tests/app/core/async/async_test_support.hpp"

namespace narvo::ui_kit {
namespace {

const MarkdownConfig& config() {
  static const MarkdownConfig c = configuracaoDoMarkdown(Brilho::escuro, hex(0x38BDF8));
  return c;
}

// The first node with this tag, depth first.
const SpanNode* achar(const SpanNode& n, const std::string& tag) {
  if (n.kind == SpanNode::Kind::element && n.tag == tag) return &n;
  for (const auto& f : n.children)
    if (const auto* r = achar(f, tag)) return r;
  return nullptr;
}

TEST(HtmlEmLinha, RunsWithHtml) {
  MarkdownTextStyle forte = *config().tagStyle("strong");
  {
    SCOPED_TRACE("a line break and strong: one line, the strong part in the strong style");
    SpanNode no = noDeTextoComHtml("Leia os\n<strong>termos</strong> antes", {}, config());
    EXPECT_EQ(no.plainText(), "Leia os termos antes");
    const SpanNode* s = achar(no, "strong");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->style, forte);
    EXPECT_EQ(s->plainText(), "termos");
    std::string m = marcacaoPango(no, 1.0);
    EXPECT_EQ(m.find('\n'), std::string::npos) << m;
    EXPECT_NE(m.find("weight=\"700\">termos"), std::string::npos) << m;
  }
  {
    SCOPED_TRACE("b only groups: no style of its own");
    SpanNode no = noDeTextoComHtml("um <b>grupo</b> e <i>outro</i>", {}, config());
    for (const char* tag : {"b", "i"}) {
      const SpanNode* b = achar(no, tag);
      ASSERT_NE(b, nullptr) << tag;
      EXPECT_TRUE(b->style.empty()) << tag;
    }
    EXPECT_EQ(no.plainText(), "um grupo e outro");
    EXPECT_EQ(no.style, config().styles.paragraph);
  }
  {
    SCOPED_TRACE("a comment drops, the text around it stays");
    SpanNode no = noDeTextoComHtml("antes<!-- nota interna -->depois", {}, config());
    EXPECT_EQ(no.plainText(), "antesdepois");
  }
  {
    SCOPED_TRACE("a table run is kept whole");
    std::string t = "<table><tr><td>a</td></tr></table>";
    SpanNode no = noDeTextoComHtml(t, {}, config());
    EXPECT_TRUE(no.isTable);
    EXPECT_TRUE(no.children.empty());
    EXPECT_EQ(no.text, t);
  }
}

TEST(HtmlEmLinha, PlainTextCases) {
  struct Caso {
    const char* nome;
    const char* texto;
  };
  const Caso casos[] = {
      {"a lone less-than sign", "1 < 2, e 3 é maior"},
      {"line breaks are kept without tags", "linha\r\nnova\nfim"},
      {"a node kind the walker does not know (processing instruction)", "<?php echo 1; ?> resto"},
  };
  VisitanteHtmlParaTrechos v(config());
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto r = parseInlineHtml(c.texto, {}, v);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].kind, SpanNode::Kind::text);
    EXPECT_EQ(r[0].text, c.texto);
    EXPECT_TRUE(r[0].style.empty());
  }
}

TEST(HtmlEmLinha, MarkupIsEscaped) {
  SpanNode a = SpanNode::fromElement("a", *config().tagStyle("a"));
  a.attributes["href"] = "https://x.example/?a=1&b=\"2\"";
  a.children.push_back(SpanNode::fromText("<script> & 'x'"));
  std::string m = marcacaoPango(a, 1.0);
  EXPECT_NE(m.find("<a href=\"https://x.example/?a=1&amp;b=&quot;2&quot;\">"), std::string::npos) << m;
  EXPECT_NE(m.find("&lt;script&gt; &amp; &#39;x&#39;"), std::string::npos) << m;
  EXPECT_EQ(m.find("<script>"), std::string::npos);
}

TEST(HtmlEmLinha, TableRunLaidOutAsRowsAndCells) {
  auto partes = partesDoHtmlComTabela(
      "Antes<table><thead><tr><th>Dado</th><th>Uso</th></tr></thead>"
      "<tbody><tr><td><strong>E-mail</strong></td><td colspan=\"2\">conta</td></tr></tbody></table>depois",
      {}, config());
  ASSERT_EQ(partes.size(), 3u);
  EXPECT_FALSE(partes[0].isTable);
  ASSERT_TRUE(partes[1].isTable);
  EXPECT_FALSE(partes[2].isTable);
  const auto& linhas = partes[1].table.rows;
  ASSERT_EQ(linhas.size(), 2u);
  ASSERT_EQ(linhas[0].size(), 2u);
  EXPECT_TRUE(linhas[0][0].header);
  EXPECT_FALSE(linhas[1][0].header);
  EXPECT_EQ(linhas[1][1].columns, 2);
  ASSERT_FALSE(linhas[1][0].spans.empty());
  EXPECT_EQ(linhas[1][0].spans[0].tag, "strong");
}

TEST(MarkdownStyles, HeadingTwoTakesTheAccentInBothThemes) {
  Cor destaque = hex(0xF59E0B);
  auto escuro = estilosDoMarkdown(Brilho::escuro, destaque);
  auto claro = estilosDoMarkdown(Brilho::claro, destaque);
  EXPECT_EQ(escuro.heading2.color, destaque);
  EXPECT_EQ(claro.heading2.color, destaque);
  EXPECT_EQ(escuro.heading1.color, branco(1.0));
  EXPECT_EQ(escuro.heading3.color, branco(1.0));
  EXPECT_EQ(claro.heading1.color, hex(0x0F172A));
  EXPECT_EQ(claro.heading3.color, hex(0x0F172A));
  EXPECT_EQ(escuro.paragraph.color, branco(0.82));
  EXPECT_EQ(claro.paragraph.color, hex(0x334155));
  EXPECT_EQ(escuro.heading1.size, 22);
  EXPECT_EQ(escuro.heading1.weight, 800);
  EXPECT_EQ(escuro.heading1.letterSpacing, -0.3);
  EXPECT_EQ(claro.paragraph.lineHeight, 1.65);

  // And it reaches the heading's text through the reader.
  for (Brilho b : {Brilho::escuro, Brilho::claro}) {
    auto doc = lerMarkdown("## Seção", configuracaoDoMarkdown(b, destaque));
    ASSERT_EQ(doc.children.size(), 1u);
    ASSERT_EQ(doc.children[0].level, 2);
    ASSERT_EQ(doc.children[0].spans.size(), 1u);
    EXPECT_EQ(doc.children[0].spans[0].style.color, destaque);
    EXPECT_NE(marcacaoPango(doc.children[0].spans, 1.0).find("foreground=\"#F59E0B\""), std::string::npos);
  }
}

TEST(DocumentoMarkdown, BlocksOfALegalText) {
  auto doc = lerMarkdown(
      "# Termos\n\nTexto com **forte** e [link](https://narvo.example/a?b=1&amp;c=2).\n\n"
      "- um\n- dois\n  - dentro\n\n3. três\n\n| A | B |\n|:--|--:|\n| 1 | 2 |\n\n"
      "<table><tr><td>x</td></tr></table>\n\n```\ncódigo <b>\n```\n\n---\n\n> citação\n",
      config());
  std::vector<MarkdownBlockKind> tipos;
  for (const auto& b : doc.children) tipos.push_back(b.kind);
  EXPECT_EQ(tipos, (std::vector<MarkdownBlockKind>{MarkdownBlockKind::heading, MarkdownBlockKind::paragraph,
                                              MarkdownBlockKind::bulletList, MarkdownBlockKind::orderedList,
                                              MarkdownBlockKind::table, MarkdownBlockKind::html, MarkdownBlockKind::code,
                                              MarkdownBlockKind::rule, MarkdownBlockKind::quote}));
  SpanNode par = SpanNode::fromElement("");
  par.children = doc.children[1].spans;
  ASSERT_NE(achar(par, "a"), nullptr);
  EXPECT_EQ(achar(par, "a")->attributes.at("href"), "https://narvo.example/a?b=1&c=2");
  EXPECT_NE(achar(par, "strong"), nullptr);
  // A tight list: each item's text is a paragraph, the nested list follows it.
  const auto& lista = doc.children[2];
  ASSERT_EQ(lista.children.size(), 2u);
  ASSERT_EQ(lista.children[1].children.size(), 2u);
  EXPECT_EQ(lista.children[1].children[0].kind, MarkdownBlockKind::paragraph);
  EXPECT_EQ(lista.children[1].children[1].kind, MarkdownBlockKind::bulletList);
  EXPECT_EQ(doc.children[3].start, 3);
  const auto& tabela = doc.children[4];
  ASSERT_EQ(tabela.children.size(), 2u);
  EXPECT_TRUE(tabela.children[0].children[0].header);
  EXPECT_EQ(tabela.children[0].children[1].alignment, CellAlignment::right);
  ASSERT_EQ(doc.children[5].spans.size(), 1u);
  EXPECT_TRUE(doc.children[5].spans[0].isTable);
  EXPECT_EQ(doc.children[6].code, "código <b>\n");
}

TEST(DocumentoMarkdown, DeepNestingIsCappedAndKeepsTheText) {
  struct Case {
    std::string texto;
    MarkdownBlockKind tipo;
  };
  for (const Case& c : std::vector<Case>{
           {std::string(200000, '>') + " fundo", MarkdownBlockKind::quote},
           {[] {
              std::string s;
              for (int i = 0; i < 100; ++i) s += std::string(2 * i, ' ') + "- nivel\n";
              return s;
            }(),
            MarkdownBlockKind::bulletList},
       }) {
    SCOPED_TRACE(c.texto.substr(0, 20));
    auto doc = lerMarkdown(c.texto, config());
    int profundidade = 0;
    const MarkdownBlock* b = &doc;
    while (!b->children.empty() && b->children.back().kind != MarkdownBlockKind::paragraph) {
      b = &b->children.back();
      ++profundidade;
    }
    EXPECT_EQ(doc.children.at(0).kind, c.tipo);
    EXPECT_LE(profundidade, 32);
    ASSERT_FALSE(b->children.empty());
    SpanNode par = SpanNode::fromElement("");
    par.children = b->children.back().spans;
    EXPECT_NE(par.plainText().find(c.tipo == MarkdownBlockKind::quote ? "fundo" : "nivel"), std::string::npos);
  }
}

TEST(DocumentoMarkdown, DeepSpanNestingIsCappedAndKeepsTheText) {
  auto doc = lerMarkdown(std::string(50000, '*') + "meio" + std::string(50000, '*'), config());
  ASSERT_EQ(doc.children.size(), 1u);
  SpanNode par = SpanNode::fromElement("");
  par.children = doc.children[0].spans;
  int profundidade = 0;
  for (const SpanNode* n = &par; !n->children.empty(); n = &n->children.front()) ++profundidade;
  EXPECT_LE(profundidade, 34);
  EXPECT_NE(par.plainText().find("meio"), std::string::npos);
  EXPECT_FALSE(marcacaoPango(par, 1.0).empty());
}

TEST(DocumentosLegais, NamesAndTextForms) {
  EXPECT_EQ(textoDoDocumentoLegal(DocumentoLegal::direitosAutorais), "DocumentoLegal.direitosAutorais");
  EXPECT_EQ(nomeDoRecurso(DocumentoLegal::direitosAutorais), "direitos_autorais");
  EXPECT_EQ(textoDoTipoDeDocumento(LegalDocumentType::privacy), "LegalDocumentType.privacy");
  EXPECT_EQ(corDoDocumento(tipoDoDocumento(DocumentoLegal::privacidade)), hex(0x38BDF8));
  EXPECT_FALSE(sempreFalso(std::runtime_error("x")));
}

TEST(DocumentosLegais, AssetPathByLanguage) {
  struct Caso {
    const char* locale;
    const char* caminho;
  };
  const Caso casos[] = {
      {"pt", "assets/legal/termos.md"},       {"pt_BR", "assets/legal/termos.md"},
      {"pt-PT", "assets/legal/termos.md"},    {"en", "assets/legal/termos_en.md"},
      {"de_DE", "assets/legal/termos_en.md"}, {"es", "assets/legal/termos_en.md"},
      {"iw", "assets/legal/termos_en.md"},    {"in_ID", "assets/legal/termos_en.md"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.locale);
    auto locale = l10n::AppLocale::parse(c.locale);
    ASSERT_TRUE(locale);
    EXPECT_EQ(caminhoDoDocumentoLegal(DocumentoLegal::termos, *locale), c.caminho);
  }
  EXPECT_EQ(l10n::AppLocale("iw").languageCode(), "he");
  EXPECT_EQ(caminhoDoDocumentoLegal("privacidade", l10n::AppLocale("pt", "BR")), "assets/legal/privacidade.md");
}

TEST(LinkDeDenuncia, PercentEncodesSubjectAndBody) {
  unsetenv(kSupportEmailVariable);
  EXPECT_EQ(codificarComponenteDeUri("Direitos autorais"), "Direitos%20autorais");
  EXPECT_EQ(codificarComponenteDeUri("a&b=c?d#e/f+g:\n"), "a%26b%3Dc%3Fd%23e%2Ff%2Bg%3A%0A");
  EXPECT_EQ(codificarComponenteDeUri("ção-_.!~*'()"), "%C3%A7%C3%A3o-_.!~*'()");
  EXPECT_EQ(linkDeDenuncia("Copyright", "Full name:\n"),
            "mailto:support@narvoplayer.app?subject=Copyright&body=Full%20name%3A%0A");

  for (const char* ruim : {"a@b.com?cc=x@y.z", "a b@c.com", "a@b@c.com", "@b.com", "a@localhost", "a@b.com&body=x"}) {
    SCOPED_TRACE(ruim);
    EXPECT_FALSE(enderecoDeSuporteAceito(ruim));
  }
  setenv(kSupportEmailVariable, "legal@narvo.example", 1);
  EXPECT_EQ(enderecoDeSuporte(), "legal@narvo.example");
  setenv(kSupportEmailVariable, "x@y.com?bcc=z@w.com", 1);
  EXPECT_EQ(enderecoDeSuporte(), "support@narvoplayer.app");
  unsetenv(kSupportEmailVariable);
}

class EmailDeDenuncia : public core::test::AsyncTest {
 protected:
  void responder(std::function<void(std::unique_ptr<engine::MethodResult>)> resposta) {
    lancador_.setMethodCallHandler(
        [this, resposta](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
          metodo_ = call.method;
          if (const auto* url = call.arguments.find("url"); url && url->is<std::string>()) url_ = url->asString();
          resposta(std::move(result));
        });
  }
  void TearDown() override {
    lancador_.setMethodCallHandler(nullptr);
    AsyncTest::TearDown();
  }
  engine::MethodChannel lancador_{engine::BinaryMessenger::platformEnd(), "narvo/url_launcher"};
  std::string metodo_, url_;
};

TEST_F(EmailDeDenuncia, OpensTheMailtoLinkOfTheLocalesTemplate) {
  responder([](auto r) { r->success(true); });
  EXPECT_TRUE(wait(sendCopyrightReportEmail(l10n::AppLocale("pt", "PT"))));
  EXPECT_EQ(metodo_, "launch");
  const auto& pt = l10n::CopyrightReportTemplate::portuguese();
  EXPECT_EQ(url_, "mailto:support@narvoplayer.app?subject=Direitos%20autorais&body=" + codificarComponenteDeUri(pt.body));
  EXPECT_EQ(url_.find('\n'), std::string::npos);
  EXPECT_NE(url_.find("Nome%20completo%3A%0A"), std::string::npos);

  EXPECT_TRUE(wait(sendCopyrightReportEmail(l10n::AppLocale("de"))));
  EXPECT_NE(url_.find("?subject=Copyright&body=Full%20name%3A%0A"), std::string::npos);
}

TEST_F(EmailDeDenuncia, FalseWhenTheLauncherRefusesOrFails) {
  struct Caso {
    const char* nome;
    std::function<void(std::unique_ptr<engine::MethodResult>)> resposta;
  };
  const Caso casos[] = {
      {"answers false", [](auto r) { r->success(false); }},
      {"no mail application", [](auto r) { r->error("launch_failed", "Operation not supported"); }},
      {"does not know the method", [](auto r) { r->notImplemented(); }},
      {"drops the call", [](auto) {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    responder(c.resposta);
    EXPECT_FALSE(wait(sendCopyrightReportEmail(l10n::AppLocale("en"))));
  }
  lancador_.setMethodCallHandler(nullptr);
  EXPECT_FALSE(wait(abrirLinkExterno("https://narvo.example/")));
  EXPECT_TRUE(reports.empty());
}

}  // namespace
}  // namespace narvo::ui_kit
