#pragma once
#include <optional>

#include "app/ui_kit/cor.hpp"

namespace narvo::ui_kit {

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

}  // namespace narvo::ui_kit
