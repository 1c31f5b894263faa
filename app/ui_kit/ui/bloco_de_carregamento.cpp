/*
 * Sets up a placeholder block: the stylesheet class gives its look, the code its scaled height and
 * row-filling width.
 */
#include "app/ui_kit/ui/bloco_de_carregamento.hpp"

#include <gtkmm/stylecontext.h>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::ui_kit {

BlocoDeCarregamento::BlocoDeCarregamento() {
  addStyleClass(*this, "nv-bloco-de-carregamento");
  set_hexpand(true);
  set_size_request(-1, core::scaledPx(96));
}

}  // namespace narvo::ui_kit
