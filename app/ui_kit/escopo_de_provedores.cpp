/*
 * Provides one provider scope for the whole process, created on first use.
 */
#include "app/ui_kit/escopo_de_provedores.hpp"

namespace narvo::ui_kit {

EscopoDeProvedores& EscopoDeProvedores::raiz() {
  static EscopoDeProvedores escopo;
  return escopo;
}

}  // namespace narvo::ui_kit
