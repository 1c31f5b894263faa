#pragma once
#include <cstddef>

namespace narvo::ui_kit {

// The cells of a grid from `inicio` up to, not including, `fim`.
struct IndexRange {
  std::size_t inicio = 0, fim = 0;  // [inicio, fim)
  bool vazia() const { return fim <= inicio; }
  bool contem(std::size_t i) const { return i >= inicio && i < fim; }
};

}  // namespace narvo::ui_kit
