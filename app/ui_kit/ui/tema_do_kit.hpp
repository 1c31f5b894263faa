#pragma once
// The kit's stylesheet: generated from the zoom and the colour tables, one screen-wide provider,
// regenerated when the scaled binding lays the interface out at another zoom.
#include <string>

namespace narvo::ui_kit {

std::string cssDoTemaDoKit(double zoom);

// "12.34px" for a length of `logical` px at the zoom; cssPxDeTexto also applies the desktop
// text scale (text_scale.hpp), for font sizes only.
std::string cssPx(double logical, double zoom);
std::string cssPxDeTexto(double logical, double zoom);

// Installs the stylesheet on the default screen (once; later calls only start following the
// binding if it appeared meanwhile). Main thread.
void instalarTemaDoKit();

// Icon font sizes and square box sizes that have stylesheet classes ("icone-18", "caixa-36").
inline constexpr int tamanhosDeIcone[] = {12, 14, 15, 16, 17, 18, 20, 22, 26, 30, 32, 40};
inline constexpr int tamanhosDeCaixa[] = {26, 28, 30, 32, 36, 40};

}  // namespace narvo::ui_kit
