/*
 * Turns markdown text into a tree of blocks and spans, driven by md4c's callbacks. Leitor keeps
 * the open blocks and the open spans on stacks; text gathers in corrida_ and becomes a node when a
 * span opens or closes or its leaf block ends. A closed span moves into its parent span, a closed
 * block into its parent block, and the closed document becomes the result. Gathered text must be
 * flushed before the span stack changes, because its node takes the style on top. lerMarkdown
 * makes a new reader for each text.
 */
#include "app/ui_kit/markdown/documento_markdown.hpp"

#include <libxml/HTMLparser.h>
#include <md4c.h>

#include <charconv>

#include "app/core/platform/utf8.hpp"
#include "app/ui_kit/markdown/html_em_linha.hpp"
#include "app/ui_kit/markdown/markdown_text_style.hpp"

namespace narvo::ui_kit {

namespace {

std::string utf8(unsigned long cp) {
  std::string s;
  core::appendUtf8(s, cp == 0 || cp > 0x10FFFF ? 0xFFFD : static_cast<char32_t>(cp));
  return s;
}

std::string atributo(const MD_ATTRIBUTE& a) {
  std::string r;
  if (!a.text) return r;
  // md4c ends the offsets with one equal to size, so i + 1 is readable for each piece. "a&amp;b"
  // has offsets 0, 1, 6, 7, and only the middle piece is decoded.
  for (int i = 0; a.substr_offsets && a.substr_offsets[i] < a.size; ++i) {
    std::string_view parte(a.text + a.substr_offsets[i], a.substr_offsets[i + 1] - a.substr_offsets[i]);
    r += a.substr_types[i] == MD_TEXT_ENTITY ? decodificarEntidade(parte) : std::string(parte);
  }
  return r;
}

// Nesting of quotes and lists, and of spans inside a block, kept in the tree.
constexpr std::size_t kProfundidadeMaxima = 32;

class Leitor {
 public:
  explicit Leitor(const MarkdownConfig& c) : c_(c) {}

  MarkdownBlock ler(std::string_view texto) {
    MD_PARSER p{};
    p.abi_version = 0;
    p.flags = MD_DIALECT_GITHUB;
    p.enter_block = [](MD_BLOCKTYPE t, void* d, void* u) { return static_cast<Leitor*>(u)->entrarBloco(t, d); };
    p.leave_block = [](MD_BLOCKTYPE t, void*, void* u) { return static_cast<Leitor*>(u)->sairBloco(t); };
    p.enter_span = [](MD_SPANTYPE t, void* d, void* u) { return static_cast<Leitor*>(u)->entrarTrecho(t, d); };
    p.leave_span = [](MD_SPANTYPE, void*, void* u) { return static_cast<Leitor*>(u)->sairTrechoDoTexto(); };
    p.text = [](MD_TEXTTYPE t, const MD_CHAR* s, MD_SIZE n, void* u) {
      return static_cast<Leitor*>(u)->texto(t, std::string_view(s, n));
    };
    // When parsing fails or the document block never closes, the whole text is kept as one
    // paragraph instead of being lost.
    if (md_parse(texto.data(), static_cast<MD_SIZE>(texto.size()), &p, this) != 0 || !pronto_) {
      MarkdownBlock doc;
      MarkdownBlock par;
      par.kind = MarkdownBlockKind::paragraph;
      par.spans.push_back(noDeTextoComHtml(std::string(texto), {}, c_));
      doc.children.push_back(std::move(par));
      return doc;
    }
    return std::move(resultado_);
  }

 private:
  // Leaf kinds hold spans instead of child blocks. Code is not among them: its text goes straight
  // into the block's code string.
  static bool ehFolha(MarkdownBlockKind t) {
    return t == MarkdownBlockKind::paragraph || t == MarkdownBlockKind::heading || t == MarkdownBlockKind::cell ||
           t == MarkdownBlockKind::html;
  }

  int entrarBloco(MD_BLOCKTYPE t, void* d) {
    // Table head and body get no node, so rows sit directly under the table. sairBloco skips the
    // same two, which keeps abertos_ in step.
    if (t == MD_BLOCK_THEAD || t == MD_BLOCK_TBODY) return 0;
    fecharImplicito();
    // Quotes and lists nested past the cap put their content into the deepest one kept: the
    // tree (and the view's walk over it) is recursive, and no shipped document comes close.
    bool conteiner = t == MD_BLOCK_QUOTE || t == MD_BLOCK_UL || t == MD_BLOCK_OL || t == MD_BLOCK_LI;
    // blocos_ includes the document, so 31 nested containers fit and the next is dropped. Leaf
    // blocks are let in at any depth, which keeps the dropped container's content.
    bool cabe = !conteiner || blocos_.size() < kProfundidadeMaxima;
    abertos_.push_back(cabe);
    if (!cabe) return 0;
    MarkdownBlock b;
    MarkdownTextStyle estilo;
    switch (t) {
      case MD_BLOCK_DOC: b.kind = MarkdownBlockKind::document; break;
      case MD_BLOCK_QUOTE: b.kind = MarkdownBlockKind::quote; break;
      case MD_BLOCK_UL: b.kind = MarkdownBlockKind::bulletList; break;
      case MD_BLOCK_OL:
        b.kind = MarkdownBlockKind::orderedList;
        b.start = static_cast<int>(static_cast<MD_BLOCK_OL_DETAIL*>(d)->start);
        break;
      case MD_BLOCK_LI: {
        b.kind = MarkdownBlockKind::listItem;
        auto* li = static_cast<MD_BLOCK_LI_DETAIL*>(d);
        // "[x]" gives true and "[ ]" false; an ordinary item leaves the field as it was.
        if (li->is_task) b.task = li->task_mark != ' ';
        break;
      }
      case MD_BLOCK_HR: b.kind = MarkdownBlockKind::rule; break;
      case MD_BLOCK_H: {
        b.kind = MarkdownBlockKind::heading;
        b.level = static_cast<int>(static_cast<MD_BLOCK_H_DETAIL*>(d)->level);
        if (const auto* e = c_.tagStyle("h" + std::to_string(b.level))) estilo = *e;
        break;
      }
      case MD_BLOCK_CODE: b.kind = MarkdownBlockKind::code; break;
      case MD_BLOCK_HTML: b.kind = MarkdownBlockKind::html; break;
      case MD_BLOCK_P: b.kind = MarkdownBlockKind::paragraph; break;
      case MD_BLOCK_TABLE: b.kind = MarkdownBlockKind::table; break;
      case MD_BLOCK_TR: b.kind = MarkdownBlockKind::tableRow; break;
      case MD_BLOCK_TH:
      case MD_BLOCK_TD: {
        b.kind = MarkdownBlockKind::cell;
        b.header = t == MD_BLOCK_TH;
        if (b.header) estilo.weight = 700;
        switch (static_cast<MD_BLOCK_TD_DETAIL*>(d)->align) {
          case MD_ALIGN_LEFT: b.alignment = CellAlignment::left; break;
          case MD_ALIGN_CENTER: b.alignment = CellAlignment::center; break;
          case MD_ALIGN_RIGHT: b.alignment = CellAlignment::right; break;
          default: break;
        }
        break;
      }
      default: b.kind = MarkdownBlockKind::paragraph; break;
    }
    abrir(std::move(b), estilo);
    return 0;
  }

  void abrir(MarkdownBlock b, const MarkdownTextStyle& estilo) {
    bool folha = ehFolha(b.kind);
    blocos_.push_back(std::move(b));
    if (folha) {
      trechos_.clear();
      estilos_.clear();
      // The unnamed root collects the leaf's top-level nodes and carries its base style, so both
      // stacks have a last element while the leaf is open.
      trechos_.push_back(SpanNode::fromElement(""));
      estilos_.push_back(estilo);
      emFolha_ = true;
    }
  }

  int sairBloco(MD_BLOCKTYPE t) {
    if (t == MD_BLOCK_THEAD || t == MD_BLOCK_TBODY) return 0;
    // md4c does not know the added paragraph and reports no end for it, so it has to close before
    // the block around it does.
    fecharImplicito();
    // Only a block that got a node may be closed; otherwise leaving a dropped container would
    // close its kept parent too early.
    bool aberto = abertos_.empty() || abertos_.back();
    if (!abertos_.empty()) abertos_.pop_back();
    if (aberto) fechar();
    return 0;
  }

  void fechar() {
    if (blocos_.empty()) return;
    if (emFolha_) {
      // The last text belongs to the innermost open span, so it is flushed before the spans are
      // folded into the root.
      descarregar();
      while (trechos_.size() > 1) sairTrecho();
      blocos_.back().spans = std::move(trechos_.front().children);
      trechos_.clear();
      estilos_.clear();
      trechosAlemDoLimite_ = 0;
      emFolha_ = false;
    }
    MarkdownBlock b = std::move(blocos_.back());
    blocos_.pop_back();
    // The last block to close is the document; setting pronto_ tells ler that the tree is
    // complete.
    if (blocos_.empty()) {
      resultado_ = std::move(b);
      pronto_ = true;
    } else {
      blocos_.back().children.push_back(std::move(b));
    }
  }

  // Text straight inside a list item (a tight list) goes into a paragraph of its own.
  void garantirFolha() {
    if (emFolha_ || blocos_.empty()) return;
    MarkdownBlock p;
    p.kind = MarkdownBlockKind::paragraph;
    abrir(std::move(p), {});
    // Set after opening, so that the next block entered or left closes this paragraph. In "- a"
    // with a nested list, "a" gets its paragraph and the list follows it as a sibling.
    implicito_ = true;
  }
  void fecharImplicito() {
    if (!implicito_) return;
    implicito_ = false;
    fechar();
  }

  int entrarTrecho(MD_SPANTYPE t, void* d) {
    garantirFolha();
    // Spans nested past the cap (runs of "*" nest emphasis as deep as they are long) add their
    // text to the deepest one kept. Spans close in reverse order, so a count is enough.
    if (trechos_.size() > kProfundidadeMaxima) {
      // The root counts in trechos_, so 32 spans are kept and the 33rd is only counted.
      ++trechosAlemDoLimite_;
      return 0;
    }
    // Text before the span must become a node of the parent first, or it would move inside the
    // span and take its style.
    descarregar();
    std::string tag;
    SpanNode no;
    switch (t) {
      case MD_SPAN_EM: tag = "em"; break;
      case MD_SPAN_STRONG: tag = "strong"; break;
      case MD_SPAN_CODE: tag = "code"; break;
      case MD_SPAN_DEL: tag = "del"; break;
      case MD_SPAN_A: tag = "a"; break;
      case MD_SPAN_IMG: tag = "img"; break;
      case MD_SPAN_U: tag = "u"; break;
      default: break;
    }
    no = SpanNode::fromElement(tag);
    if (tag != "img")
      if (const auto* e = c_.tagStyle(tag)) no.style = *e;
    if (tag == "u") no.style.underline = true;
    if (t == MD_SPAN_A) no.attributes["href"] = atributo(static_cast<MD_SPAN_A_DETAIL*>(d)->href);
    // Each entry is already combined with the styles around it, so a run needs only the top one.
    estilos_.push_back(no.style.over(estilos_.back()));
    trechos_.push_back(std::move(no));
    return 0;
  }

  int sairTrechoDoTexto() {
    // The spans past the cap are the innermost, so they are the first to close.
    if (trechosAlemDoLimite_ > 0) {
      --trechosAlemDoLimite_;
      return 0;
    }
    return sairTrecho();
  }

  int sairTrecho() {
    // The root stays; fechar takes its children.
    if (trechos_.size() < 2) return 0;
    descarregar();
    SpanNode no = std::move(trechos_.back());
    trechos_.pop_back();
    estilos_.pop_back();
    trechos_.back().children.push_back(std::move(no));
    return 0;
  }

  int texto(MD_TEXTTYPE t, std::string_view s) {
    // Code block text bypasses spans, entities and HTML.
    if (!blocos_.empty() && blocos_.back().kind == MarkdownBlockKind::code) {
      blocos_.back().code += s;
      return 0;
    }
    garantirFolha();
    if (!emFolha_) return 0;
    switch (t) {
      case MD_TEXT_NULLCHAR: corrida_ += "\uFFFD"; break;
      case MD_TEXT_SOFTBR: corrida_ += "\n"; break;
      case MD_TEXT_BR:
        // The break becomes a node of its own, so the text before it is flushed first to keep the
        // order.
        descarregar();
        trechos_.back().children.push_back(SpanNode::fromText("\n"));
        break;
      case MD_TEXT_ENTITY: corrida_ += decodificarEntidade(s); break;
      case MD_TEXT_CODE:
        // Code is shown as written, never read as HTML.
        descarregar();
        trechos_.back().children.push_back(SpanNode::fromText(std::string(s)));
        break;
      // Inline HTML arrives here too and stays in the run with the plain text, so noDeTextoComHtml
      // sees a tag together with the text beside it.
      default: corrida_ += s; break;
    }
    return 0;
  }

  // The text gathered since the last span boundary becomes one run node.
  void descarregar() {
    if (corrida_.empty() || trechos_.empty()) return;
    trechos_.back().children.push_back(noDeTextoComHtml(corrida_, estilos_.back(), c_));
    corrida_.clear();
  }

  // Held by reference: the configuration must outlive the reader.
  const MarkdownConfig& c_;
  // The path from the document down to the innermost open block.
  std::vector<MarkdownBlock> blocos_;
  std::vector<bool> abertos_;  // per block entered: whether it has a node of its own
  std::size_t trechosAlemDoLimite_ = 0;  // spans entered past the cap and not yet left
  // Grows and shrinks in step with estilos_; the first entry is the leaf's unnamed root.
  std::vector<SpanNode> trechos_;
  std::vector<MarkdownTextStyle> estilos_;  // the style in force at each open span
  std::string corrida_;
  bool emFolha_ = false;
  // The open leaf was added by garantirFolha, not reported by md4c.
  bool implicito_ = false;
  bool pronto_ = false;
  MarkdownBlock resultado_;
};

}  // namespace

std::string decodificarEntidade(std::string_view e) {
  // At least one character is left between "&" and ";", so nome.front() is valid below.
  if (e.size() < 3 || e.front() != '&' || e.back() != ';') return std::string(e);
  std::string_view nome = e.substr(1, e.size() - 2);
  if (nome.front() == '#') {
    bool hexa = nome.size() > 1 && (nome[1] == 'x' || nome[1] == 'X');
    std::string_view digitos = nome.substr(hexa ? 2 : 1);
    unsigned long cp = 0;
    auto [fim, erro] = std::from_chars(digitos.data(), digitos.data() + digitos.size(), cp, hexa ? 16 : 10);
    // The number must use up all the digits: "&#65;" gives "A", while "&#6z;" and values too large
    // for the type come back as written.
    if (erro != std::errc{} || fim != digitos.data() + digitos.size()) return std::string(e);
    return utf8(cp);
  }
  // The lookup needs a terminated string, which a string_view does not promise.
  std::string n(nome);
  if (const htmlEntityDesc* d = htmlEntityLookup(reinterpret_cast<const xmlChar*>(n.c_str()))) return utf8(d->value);
  return std::string(e);
}

MarkdownBlock lerMarkdown(std::string_view texto, const MarkdownConfig& configuracao) {
  Leitor leitor(configuracao);
  return leitor.ler(texto);
}

}  // namespace narvo::ui_kit
