#pragma once
// What the content placeholder shows for a title: its colour pair and its initial. The same
// title always gets the same pair and letter. Pure; any thread.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/ui_kit/cores.hpp"

namespace narvo::ui_kit {

struct ColorPair {
  Cor first;   // top-left corner
  Cor second;  // bottom-right corner
};

inline constexpr std::array<ColorPair, 6> paletaDasIniciais{{
    {hex(0x3A1C24), hex(0x14090C)},
    {hex(0x1C2A3A), hex(0x090D14)},
    {hex(0x2C1C3A), hex(0x0E0914)},
    {hex(0x1C3A30), hex(0x09140F)},
    {hex(0x3A2F1C), hex(0x140F09)},
    {hex(0x1C363A), hex(0x091214)},
}};

// The loading placeholder's gradient, top-left to bottom-right.
inline constexpr ColorPair gradienteDeCarregamento{hex(0x1A1A21), hex(0x121217)};

struct InitialsAppearance {
  std::size_t colorIndex = 0;  // into paletaDasIniciais
  std::string initial;         // UTF-8; empty for an empty title
};

// Index = sum of the trimmed title's UTF-16 code units mod 6; initial = its first code point,
// upper-cased. A missing title counts as empty.
InitialsAppearance aparenciaDasIniciais(const std::optional<std::string>& titulo);

}  // namespace narvo::ui_kit
