#pragma once
// Text styles of the Markdown view: the four document styles per theme and the rest of the
// renderer's look (emphasis, code, links, quotes). Plain values; any thread.
#include <map>
#include <optional>
#include <string>

#include "app/ui_kit/cores.hpp"

namespace narvo::ui_kit {

enum class Brilho { escuro, claro };

// A partial text style: unset fields come from the enclosing text.
struct MarkdownTextStyle {
  std::optional<Cor> cor;
  std::optional<double> tamanho;          // logical px
  std::optional<int> peso;                // 100..900
  std::optional<double> alturaDaLinha;    // multiple of the size
  std::optional<double> espacoEntreLetras;  // logical px
  std::optional<bool> italico;
  std::optional<bool> monoespacado;
  std::optional<bool> riscado;
  std::optional<bool> sublinhado;
  std::optional<Cor> fundo;

  bool vazio() const;
  // This style over `base`: the fields set here win.
  MarkdownTextStyle sobre(const MarkdownTextStyle& base) const;
  bool operator==(const MarkdownTextStyle&) const = default;
};

struct MarkdownStyles {
  MarkdownTextStyle paragrafo, titulo1, titulo2, titulo3;
};

// The document styles of a theme; heading 2 takes the caller's accent colour in both.
MarkdownStyles estilosDoMarkdown(Brilho brilho, Cor corDeDestaque);

// Everything the renderer draws with: the document styles, the defaults of the other
// elements and the per-tag looks that inline HTML borrows ("strong", "h4", "code", ...).
struct MarkdownConfig {
  Brilho brilho = Brilho::escuro;
  Cor corDeDestaque = paleta::vermelhoDaMarca;
  MarkdownStyles estilos;
  std::map<std::string, MarkdownTextStyle> porTag;  // tags with a look of their own
  Cor corDoLink;
  Cor fundoDoCodigo;
  Cor bordaDaCitacao;
  Cor linhaDaTabela;
  Cor corDaRegra;
  double margemDoBloco = 8;  // logical px above and below every block

  // The look of a tag, or nullptr when the tag only groups its text.
  const MarkdownTextStyle* estiloDaTag(const std::string& tag) const;
};

MarkdownConfig configuracaoDoMarkdown(Brilho brilho, Cor corDeDestaque);

}  // namespace narvo::ui_kit
