/*
 * Turns HTML fragments into styled span trees and those trees into Pango markup. A fragment is
 * parsed by libxml2 into an XmlDocument, a Caminhante walks its nodes and asks the visitor for a
 * span per tag, and marcacaoPango later renders the spans recursively. Runs with a table stay
 * whole in noDeTextoComHtml, and partesDoHtmlComTabela splits such HTML into text and table parts.
 * Parsing or walking errors are thrown inside and caught at the two parsing entry points, which
 * then give the source as plain text.
 */
#include "app/ui_kit/markdown/html_em_linha.hpp"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "app/ui_kit/text_scale.hpp"

namespace narvo::ui_kit {

namespace {

// Owns the libxml2 tree and frees it once, hence no copying. Node pointers taken from it are valid
// only while this object lives; the spans hold their own strings and may outlive it.
struct XmlDocument {
  explicit XmlDocument(const std::string& fragmento) {
    // NOIMPLIED stops the parser from adding html and body itself, so the wrapper supplies the
    // body that primeiroDoFragmento looks for.
    std::string pagina = "<html><body>" + fragmento + "</body></html>";
    doc = htmlReadMemory(pagina.data(), static_cast<int>(pagina.size()), nullptr, "UTF-8",
                         HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_NOIMPLIED);
    if (!doc) throw std::runtime_error("html ilegivel");
  }
  ~XmlDocument() { xmlFreeDoc(doc); }
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // The fragment's top-level nodes: the children of <body>.
  xmlNode* primeiroDoFragmento() const {
    for (xmlNode* n = xmlDocGetRootElement(doc); n; n = n->next) {
      if (n->type != XML_ELEMENT_NODE) continue;
      for (xmlNode* c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && nome(c) == "body") return c->children;
    }
    return nullptr;
  }
  static std::string nome(const xmlNode* n) { return n->name ? reinterpret_cast<const char*>(n->name) : ""; }

  htmlDocPtr doc = nullptr;
};

// An attribute without a value is kept with an empty string. libxml2 allocates the value it
// returns, so it must be copied and then released with xmlFree.
std::map<std::string, std::string> atributosDe(const xmlNode* n) {
  std::map<std::string, std::string> r;
  for (const xmlAttr* a = n->properties; a; a = a->next) {
    if (!a->name) continue;
    xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
    r[reinterpret_cast<const char*>(a->name)] = v ? reinterpret_cast<const char*>(v) : "";
    if (v) xmlFree(v);
  }
  return r;
}

// Keeps the open spans in pilha_, whose last entry receives the next child, so visitar needs a
// non-empty stack. The visitor is held by reference and must outlive the walker.
class Caminhante {
 public:
  explicit Caminhante(const VisitanteHtmlParaTrechos& v) : v_(v) {}

  // The result for a list of top-level nodes: one group in the parent style per node.
  std::vector<SpanNode> visitarTopo(xmlNode* primeiro, xmlNode* ate = nullptr) {
    std::vector<SpanNode> resultado;
    for (xmlNode* n = primeiro; n && n != ate; n = n->next) {
      resultado.push_back(SpanNode::fromElement("", v_.estiloDoPai()));
      // A pointer into a growing vector is sound here because it is popped before the next
      // push_back into that same vector can move the elements.
      pilha_.push_back(&resultado.back());
      visitar(n);
      pilha_.pop_back();
    }
    return resultado;
  }
  void visitarFilhos(const xmlNode* n) {
    for (xmlNode* c = n->children; c; c = c->next) visitar(c);
  }
  // Visits the children of `n` under `no`.
  void visitarFilhosEm(const xmlNode* n, SpanNode& no) {
    pilha_.push_back(&no);
    visitarFilhos(n);
    pilha_.pop_back();
  }

 private:
  void visitar(xmlNode* n) {
    switch (n->type) {
      case XML_ELEMENT_NODE: {
        SpanNode trecho = v_.trechoDaTag(XmlDocument::nome(n), atributosDe(n));
        // Nested content needs an element to hang from, so a tag that yields another kind is
        // wrapped in a group: the yielded span comes first and the tag's children follow it as
        // siblings.
        if (trecho.kind != SpanNode::Kind::element) {
          SpanNode grupo = SpanNode::fromElement("", v_.estiloDoPai());
          grupo.children.push_back(std::move(trecho));
          trecho = std::move(grupo);
        }
        pilha_.back()->children.push_back(std::move(trecho));
        pilha_.push_back(&pilha_.back()->children.back());
        visitarFilhos(n);
        pilha_.pop_back();
        break;
      }
      case XML_TEXT_NODE:
        pilha_.back()->children.push_back(
            SpanNode::fromText(n->content ? reinterpret_cast<const char*>(n->content) : ""));
        break;
      // Only children are followed here, so the text of a comment does not reach the output.
      case XML_COMMENT_NODE:
      case XML_DOCUMENT_NODE:
      case XML_HTML_DOCUMENT_NODE:
      case XML_DOCUMENT_TYPE_NODE:
      case XML_DTD_NODE:
      case XML_DOCUMENT_FRAG_NODE:
        visitarFilhos(n);
        break;
      // Any other node type, such as a CDATA section, abandons the whole walk, and the caller
      // falls back to plain text rather than showing part of the content.
      default:
        throw std::runtime_error("no html nao suportado");
    }
  }

  const VisitanteHtmlParaTrechos& v_;
  std::vector<SpanNode*> pilha_;
};

// A line break inside a run separates words, as whitespace does in HTML: one space each, so
// "os\n<b>termos</b>" never reads "ostermos".
std::string semQuebrasDeLinha(const std::string& texto) {
  std::string r;
  r.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size(); ++i) {
    char c = texto[i];
    // Skipping the CR of a CRLF pair leaves the LF to give the single space: "a\r\nb" becomes "a
    // b".
    if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') continue;
    r += (c == '\r' || c == '\n') ? ' ' : c;
  }
  return r;
}

// Rounds to three decimals and writes with to_chars, which ignores the C locale, so the separator
// is a point even where the user's locale has a comma. 1.35 gives "1.35" and 22.0 gives "22".
std::string numero(double v) {
  char buf[32];
  auto [fim, erro] = std::to_chars(buf, buf + sizeof buf, std::round(v * 1000) / 1000, std::chars_format::general);
  return erro == std::errc{} ? std::string(buf, fim) : "0";
}

// Opacity is left out; atributosPango writes it as a separate attribute when it is below 1.
std::string corHex(const Cor& c) {
  static const char* d = "0123456789ABCDEF";
  std::string s = "#";
  for (int v : {c.r, c.g, c.b}) {
    s += d[(v >> 4) & 15];
    s += d[v & 15];
  }
  return s;
}

// Pango's alpha attributes start at 1, so a fully transparent 0.0 is raised to 1; 0.5 gives 32768.
std::string alfa(double a) { return std::to_string(std::max(1L, std::lround(std::clamp(a, 0.0, 1.0) * 65535))); }

}  // namespace

// Looking at the first "<" is enough, since a ">" after any later one also follows the first. It
// is a cheap filter, not a parser: "a < b > c" passes too.
bool contemTagHtml(std::string_view texto) {
  auto abre = texto.find('<');
  return abre != std::string_view::npos && texto.find('>', abre + 1) != std::string_view::npos;
}

bool contemTabelaHtml(std::string_view texto) {
  auto abre = texto.find("<table");
  return abre != std::string_view::npos && texto.find('>', abre + 6) != std::string_view::npos;
}

// Only the configuration of `visitante` is used; a local visitor carries estiloDoPai instead. For
// "a <em>x</em>" the result has two groups, one with the text "a " and one with the em element.
std::vector<SpanNode> parseInlineHtml(const std::string& texto, const MarkdownTextStyle& estiloDoPai,
                                        const VisitanteHtmlParaTrechos& visitante) {
  try {
    std::string plano = semQuebrasDeLinha(texto);
    if (!contemTagHtml(plano)) return {SpanNode::fromText(texto)};
    XmlDocument doc(plano);
    VisitanteHtmlParaTrechos comPai(visitante.configuracao(), estiloDoPai);
    Caminhante caminhante(comPai);
    return caminhante.visitarTopo(doc.primeiroDoFragmento());
  } catch (const std::exception&) {
    return {SpanNode::fromText(texto)};
  }
}

SpanNode noDeTextoComHtml(const std::string& texto, const MarkdownTextStyle& estiloDoPai,
                            const MarkdownConfig& configuracao) {
  // The parent's set fields win and the paragraph style fills the rest.
  SpanNode no = SpanNode::fromElement("", estiloDoPai.over(configuracao.styles.paragraph));
  if (!contemTagHtml(texto)) {
    no.children.push_back(SpanNode::fromText(texto, no.style));
  } else if (contemTabelaHtml(texto)) {
    // The source is stored unparsed in text, the form that partesDoHtmlComTabela takes as input.
    no.isTable = true;
    no.text = texto;
  } else {
    VisitanteHtmlParaTrechos visitante(configuracao);
    for (auto& trecho : parseInlineHtml(texto, estiloDoPai, visitante)) {
      trecho.isTable = false;
      no.children.push_back(std::move(trecho));
    }
  }
  return no;
}

namespace {

// Collects rows in document order, descending only through thead, tbody and tfoot. Rows of a table
// nested in a cell are therefore not mixed in; that table goes through the walker as part of the
// cell's spans.
void celulasDe(const xmlNode* n, HtmlTable& tabela, Caminhante& caminhante) {
  for (const xmlNode* c = n->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    std::string nome = XmlDocument::nome(c);
    if (nome == "tr") {
      auto& linha = tabela.rows.emplace_back();
      for (const xmlNode* d = c->children; d; d = d->next) {
        if (d->type != XML_ELEMENT_NODE) continue;
        std::string tag = XmlDocument::nome(d);
        if (tag != "td" && tag != "th") continue;
        HtmlCell celula;
        celula.header = tag == "th";
        auto atributos = atributosDe(d);
        if (auto it = atributos.find("colspan"); it != atributos.end()) {
          // from_chars leaves v at 1 when the text is no number or does not fit an int, and the
          // clamp bounds the rest: "abc" and "0" give 1, "3" gives 3, "200" gives 64.
          int v = 1;
          std::from_chars(it->second.data(), it->second.data() + it->second.size(), v);
          celula.columns = std::clamp(v, 1, 64);
        }
        SpanNode grupo = SpanNode::fromElement("");
        caminhante.visitarFilhosEm(d, grupo);
        celula.spans = std::move(grupo.children);
        linha.push_back(std::move(celula));
      }
    } else if (nome == "thead" || nome == "tbody" || nome == "tfoot") {
      celulasDe(c, tabela, caminhante);
    }
  }
}

}  // namespace

std::vector<HtmlPart> partesDoHtmlComTabela(const std::string& html, const MarkdownTextStyle& estiloDoPai,
                                               const MarkdownConfig& configuracao) {
  std::vector<HtmlPart> partes;
  try {
    XmlDocument doc(semQuebrasDeLinha(html));
    VisitanteHtmlParaTrechos visitante(configuracao, estiloDoPai);
    Caminhante caminhante(visitante);
    xmlNode* inicio = doc.primeiroDoFragmento();
    // `inicio` marks the first node not yet emitted. The loop also runs once with n null, to flush
    // the text after the last table. Text, table, text gives three parts; two adjacent tables give
    // no empty part between them, and an empty fragment gives no parts. Only top-level tables
    // split the run.
    for (xmlNode* n = inicio;; n = n->next) {
      bool tabela = n && n->type == XML_ELEMENT_NODE && XmlDocument::nome(n) == "table";
      if (!n || tabela) {
        if (inicio != n) {
          HtmlPart texto;
          texto.spans = caminhante.visitarTopo(inicio, n);
          partes.push_back(std::move(texto));
        }
        if (!n) break;
        HtmlPart t;
        t.isTable = true;
        celulasDe(n, t.table, caminhante);
        partes.push_back(std::move(t));
        inicio = n->next;
      }
    }
  } catch (const std::exception&) {
    // Parts already gathered are dropped, or their content would appear twice beside the full
    // source.
    partes.clear();
    HtmlPart texto;
    texto.spans.push_back(SpanNode::fromText(html));
    partes.push_back(std::move(texto));
  }
  return partes;
}

// Each input character is replaced once, so the "&" of an added entity is not escaped again. Text
// that is already escaped does change: "&lt;" becomes "&amp;lt;".
std::string escaparMarcacao(std::string_view texto) {
  std::string r;
  r.reserve(texto.size());
  for (char c : texto) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      case '\'': r += "&#39;"; break;
      default: r += c;
    }
  }
  return r;
}

// Only set fields are written, so an enclosing span still supplies the others. A false italic,
// strikethrough or underline is written out to cancel an outer one, while a false monospace writes
// nothing.
std::string atributosPango(const MarkdownTextStyle& e, double zoom) {
  std::string a;
  auto par = [&](const char* nome, const std::string& valor) { a += std::string(" ") + nome + "=\"" + valor + "\""; };
  if (e.color) {
    par("foreground", corHex(*e.color));
    if (e.color->alfa < 1.0) par("fgalpha", alfa(e.color->alfa));
  }
  // Absolute pixels, as the stylesheet's px sizes are.
  if (e.size) par("font_desc", numero(tamanhoDeTexto(*e.size, zoom)) + "px");
  if (e.weight) par("weight", std::to_string(*e.weight));
  if (e.lineHeight) par("line_height", numero(*e.lineHeight));
  // Pango counts letter spacing in 1024ths of a point and a pixel is 0.75 point: -0.3 px at zoom 1
  // is -230.4, written as -230.
  if (e.letterSpacing) par("letter_spacing", std::to_string(std::lround(*e.letterSpacing * zoom * 0.75 * 1024)));
  if (e.italic) par("style", *e.italic ? "italic" : "normal");
  if (e.monospace && *e.monospace) par("font_family", "monospace");
  if (e.strikethrough) par("strikethrough", *e.strikethrough ? "true" : "false");
  if (e.underline) par("underline", *e.underline ? "single" : "none");
  if (e.background) {
    par("background", corHex(*e.background));
    if (e.background->alfa < 1.0) par("bgalpha", alfa(e.background->alfa));
  }
  return a;
}

// Children are rendered first, then wrapped in the node's span, and a link goes outermost. The a
// element is GtkLabel's addition to Pango markup, so linked output needs a widget that reads it.
std::string marcacaoPango(const SpanNode& t, double zoom) {
  if (t.kind == SpanNode::Kind::text) {
    std::string atributos = atributosPango(t.style, zoom);
    std::string texto = escaparMarcacao(t.text);
    return atributos.empty() ? texto : "<span" + atributos + ">" + texto + "</span>";
  }
  std::string dentro;
  if (t.isTable) {
    dentro = escaparMarcacao(t.text);
  } else {
    for (const auto& f : t.children) dentro += marcacaoPango(f, zoom);
  }
  std::string atributos = atributosPango(t.style, zoom);
  if (!atributos.empty()) dentro = "<span" + atributos + ">" + dentro + "</span>";
  if (t.tag == "a") {
    auto href = t.attributes.find("href");
    // An anchor without a target keeps its look but is not made a link.
    if (href != t.attributes.end() && !href->second.empty())
      dentro = "<a href=\"" + escaparMarcacao(href->second) + "\">" + dentro + "</a>";
  }
  return dentro;
}

std::string marcacaoPango(const std::vector<SpanNode>& trechos, double zoom) {
  std::string r;
  for (const auto& t : trechos) r += marcacaoPango(t, zoom);
  return r;
}

}  // namespace narvo::ui_kit
