#pragma once
// The few interface texts the kit writes itself. The shell installs the current message set's
// texts (and again on a language change); until then these Brazilian Portuguese defaults hold.
#include <string>

namespace narvo::ui_kit {

struct KitTexts {
  std::string cancel = "Cancelar";  // confirmation's default cancel label
  std::string close = "Fechar";     // dialog close button tooltip
  std::string clear = "Limpar";     // text field clear button tooltip
  std::string showPassword = "Mostrar senha";
  std::string hidePassword = "Ocultar senha";
};

// Main thread.
const KitTexts& textosDoKit();
void definirTextosDoKit(KitTexts textos);

}  // namespace narvo::ui_kit
