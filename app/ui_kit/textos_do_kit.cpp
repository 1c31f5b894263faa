/*
 * Holds one shared set of texts, replaced in place, so references handed out earlier see the new
 * contents.
 */
#include "app/ui_kit/textos_do_kit.hpp"

namespace narvo::ui_kit {

namespace {
TextosDoKit& atuais() {
  static TextosDoKit t;
  return t;
}
}  // namespace

const TextosDoKit& textosDoKit() { return atuais(); }
void definirTextosDoKit(TextosDoKit textos) { atuais() = std::move(textos); }

}  // namespace narvo::ui_kit
