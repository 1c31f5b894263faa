#pragma once
// The shell's key map on the shell's own subtree: a key no focused control took rises to the
// shell, which runs its intent. Text fields of the shell hand the map's keys over before they
// see them (only the bare "/" stays theirs, and it is no binding of the map); while focus is
// outside the shell (dialogs, the player, the sign-in screen) the map does not apply, and only
// the window's map (AplicativoDesktop) does. Main thread only.
#include <gtkmm/widget.h>

#include <functional>

#include "app/core/async/task.hpp"
#include "app/shell/mapa_de_atalhos_globais.hpp"
#include "app/shell/ui/modificadores_do_evento.hpp"

namespace narvo::shell {
class AcoesDesktop;
class NavegacaoDesktop;
class PreferenciasDesktop;
}
namespace narvo::frame {

// Runs an intent; false when its action is disabled and the key should rise further.
using ExecutorDeIntencao = std::function<bool(const shell::GlobalIntent&)>;

// The shell's bindings: search, back and forward, section and sidebar through the navigation
// state and the desktop preferences; refresh and the help through the shell actions (nothing
// without them).
ExecutorDeIntencao executorDaCasca(shell::NavegacaoDesktop& navegacao, shell::AcoesDesktop* acoes, shell::PreferenciasDesktop* preferencias);

// Lives as long as the shell (a member of it).
class ShellShortcuts {
 public:
  ShellShortcuts(Gtk::Widget& shell, ExecutorDeIntencao execute);
  ~ShellShortcuts();
  ShellShortcuts(const ShellShortcuts&) = delete;
  ShellShortcuts& operator=(const ShellShortcuts&) = delete;

  // One key press as it reaches the shell; true when the map consumed it.
  bool handle(const GdkEventKey* event);

 private:
  void onToplevelChanged(Gtk::Widget* anterior);
  bool beforeTextField(GdkEventKey* event);
  // A dialog of a navigator the shell sits in is open: keys are the dialog's.
  bool underDialog() const;

  Gtk::Widget& shell_;
  ExecutorDeIntencao execute_;
  sigc::connection shellConnection_, hierarchyConnection_, toplevelConnection_, focusConnection_;
};

}  // namespace narvo::frame
