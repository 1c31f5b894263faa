#include "app/ui_kit/markdown/markdown_text_style.hpp"

namespace narvo::ui_kit {

bool MarkdownTextStyle::vazio() const { return *this == MarkdownTextStyle{}; }

MarkdownTextStyle MarkdownTextStyle::sobre(const MarkdownTextStyle& base) const {
  MarkdownTextStyle r = base;
  auto aplicar = [](auto& destino, const auto& origem) {
    if (origem) destino = origem;
  };
  aplicar(r.cor, cor);
  aplicar(r.tamanho, tamanho);
  aplicar(r.peso, peso);
  aplicar(r.alturaDaLinha, alturaDaLinha);
  aplicar(r.espacoEntreLetras, espacoEntreLetras);
  aplicar(r.italico, italico);
  aplicar(r.monoespacado, monoespacado);
  aplicar(r.riscado, riscado);
  aplicar(r.sublinhado, sublinhado);
  aplicar(r.fundo, fundo);
  return r;
}

}  // namespace narvo::ui_kit
