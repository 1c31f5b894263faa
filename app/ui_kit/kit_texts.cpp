/*
 * Holds one set of texts, replaced in place, so references already handed out see the new ones.
 */
#include "app/ui_kit/kit_texts.hpp"

namespace narvo::ui_kit {

namespace {
KitTexts& atuais() {
  static KitTexts t;
  return t;
}
}  // namespace

const KitTexts& textosDoKit() { return atuais(); }
void definirTextosDoKit(KitTexts textos) { atuais() = std::move(textos); }

}  // namespace narvo::ui_kit
