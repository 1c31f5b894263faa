/*
 * Tests the GDK state flag by flag and ORs in the shell's bit for each, with Meta and Super both
 * giving kMeta.
 */
#include "app/shell/ui/modificadores_do_evento.hpp"

#include <gdk/gdk.h>

#include "app/shell/mapa_de_atalhos_da_janela.hpp"

namespace narvo::shell {

unsigned eventModifiers(guint estado) {
  unsigned m = kSemModificador;
  if (estado & GDK_CONTROL_MASK) m |= kCtrl;
  if (estado & GDK_SHIFT_MASK) m |= kShift;
  if (estado & GDK_MOD1_MASK) m |= kAlt;
  if (estado & (GDK_META_MASK | GDK_SUPER_MASK)) m |= kMeta;
  return m;
}

}  // namespace narvo::shell
