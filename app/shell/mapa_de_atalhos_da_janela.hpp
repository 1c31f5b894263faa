#pragma once
// The window's key map: full screen and the interface zoom, on every page (dialogs and players
// included) for keys that no focused control took first. Keys are X keysyms as the keyboard
// layout reports them (GDK keyvals are the same numbers), so this stays free of the toolkit.
#include <cstdint>
#include <optional>
#include <vector>

namespace narvo::shell {

enum class WindowIntent { telaCheia, aumentarZoom, diminuirZoom, zoomPadrao };

// Modifier flags of a binding; it fires only when the modifiers held are exactly these.
enum KeyModifier : unsigned { kSemModificador = 0, kCtrl = 1, kShift = 2, kAlt = 4, kMeta = 8 };

struct KeyShortcut {
  std::uint32_t key;   // keysym
  unsigned modifiers;  // KeyModifier bits
  WindowIntent intent;
};

namespace teclas {
inline constexpr std::uint32_t kIgual = 0x03d, kMais = 0x02b, kMenos = 0x02d, kZero = 0x030;
inline constexpr std::uint32_t kNumpadMais = 0xffab, kNumpadMenos = 0xffad, kNumpadZero = 0xffb0;
inline constexpr std::uint32_t kNumpadInsert = 0xff9e;  // numpad 0 with Num Lock off
inline constexpr std::uint32_t kF11 = 0xffc8;
}  // namespace teclas

// F11; Ctrl+=, Ctrl++, Ctrl+numpad +, Ctrl+Shift+=; Ctrl+-, Ctrl+numpad -; Ctrl+0, Ctrl+numpad 0.
const std::vector<KeyShortcut>& mapaDeAtalhosDaJanela();

// The intent of a key press, if any. The Num Lock state is ignored. A layout
// where "+" needs Shift reports Ctrl++ as Shift held, and Ctrl+Shift+= arrives as "+" with
// Shift: both count as the zoom-in bindings; Ctrl+Shift+- does nothing.
std::optional<WindowIntent> intencaoDaTecla(std::uint32_t tecla, unsigned modificadores);

}  // namespace narvo::shell
