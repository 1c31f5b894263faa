#pragma once
// The shell's key map: search, back and forward, refresh, the sidebar, the sections and the
// shortcut help. It applies only while focus is inside the main shell (the shell installs it on
// its own subtree); the window map (mapa_de_atalhos_da_janela) covers every page above it.
// Keys are X keysyms as the layout reports them, so this stays free of the toolkit.
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "app/shell/mapa_de_atalhos_da_janela.hpp"
#include "app/shell/navegacao_desktop.hpp"

namespace narvo::shell {

struct IntencaoBuscar { bool operator==(const IntencaoBuscar&) const = default; };
struct IntencaoVoltar { bool operator==(const IntencaoVoltar&) const = default; };
struct IntencaoAvancar { bool operator==(const IntencaoAvancar&) const = default; };
struct IntencaoRecarregar { bool operator==(const IntencaoRecarregar&) const = default; };
struct IntencaoAlternarLateral { bool operator==(const IntencaoAlternarLateral&) const = default; };
struct IntencaoIrParaSecao {
  SecaoDesktop secao;
  bool operator==(const IntencaoIrParaSecao&) const = default;
};
struct IntencaoAtalhos { bool operator==(const IntencaoAtalhos&) const = default; };

using GlobalIntent = std::variant<IntencaoBuscar, IntencaoVoltar, IntencaoAvancar, IntencaoRecarregar,
                                    IntencaoAlternarLateral, IntencaoIrParaSecao, IntencaoAtalhos>;

struct GlobalShortcut {
  std::uint32_t key;   // keysym, letters in lower case
  unsigned modifiers;  // KeyModifier bits, matched exactly
  GlobalIntent intent;
};

namespace teclas {
inline constexpr std::uint32_t kEsquerda = 0xff51, kDireita = 0xff53;
inline constexpr std::uint32_t kNavegadorVoltar = 0x1008ff26, kNavegadorAvancar = 0x1008ff27;  // XF86Back/Forward
inline constexpr std::uint32_t kF1 = 0xffbe, kF5 = 0xffc2;
inline constexpr std::uint32_t kBarra = 0x02f, kVirgula = 0x02c, kEscape = 0xff1b;
}  // namespace teclas

// The nineteen bindings: Ctrl+K, Ctrl+F; Alt+Left, Browser Back; Alt+Right, Browser Forward;
// F5, Ctrl+R; Ctrl+B; Ctrl+1..7 and Ctrl+, for the sections; Ctrl+/, F1.
const std::vector<GlobalShortcut>& mapaDeAtalhosGlobais();

// The intent of a key press, if any: the modifiers held must be exactly the binding's (Num Lock
// and Caps Lock are ignored, so an upper-case letter without Shift counts as its lower case). A
// layout where "/" needs Shift reports Ctrl+/ as Shift held: that counts as Ctrl+/, like the
// window map's Ctrl++.
std::optional<GlobalIntent> intencaoGlobalDaTecla(std::uint32_t tecla, unsigned modificadores);

}  // namespace narvo::shell
