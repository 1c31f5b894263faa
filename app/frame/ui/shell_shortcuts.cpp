#include "app/frame/ui/shell_shortcuts.hpp"

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include "app/shell/acoes_desktop.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/foco_de_reserva.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::frame {

ExecutorDeIntencao executorDaCasca(shell::NavegacaoDesktop& navegacao, shell::AcoesDesktop* acoes, shell::PreferenciasDesktop* preferencias) {
  return [&navegacao, acoes, preferencias](const shell::GlobalIntent& intent) {
    struct Visitor {
      shell::NavegacaoDesktop& n;
      shell::AcoesDesktop* a;
      shell::PreferenciasDesktop* p;
      void operator()(const shell::IntencaoBuscar&) const {
        if (auto opened = n.abrirBusca()) core::detach(std::move(*opened), "IntencaoBuscar");
      }
      void operator()(const shell::IntencaoVoltar&) const { n.voltar(); }
      void operator()(const shell::IntencaoAvancar&) const { n.avancar(); }
      void operator()(const shell::IntencaoRecarregar&) const {
        if (a) core::detach(a->recarregarConteudo(), "IntencaoRecarregar");
      }
      void operator()(const shell::IntencaoAlternarLateral&) const {
        if (p) core::detach(p->alternarLateral(), "IntencaoAlternarLateral");
      }
      void operator()(const shell::IntencaoIrParaSecao& i) const { n.selecionarSecao(i.secao); }
      void operator()(const shell::IntencaoAtalhos&) const {
        if (a) core::detach(a->abrirAtalhos(), "IntencaoAtalhos");
      }
    };
    std::visit(Visitor{navegacao, acoes, preferencias}, intent);
    return true;
  };
}

ShellShortcuts::ShellShortcuts(Gtk::Widget& shell, ExecutorDeIntencao execute)
    : shell_(shell), execute_(std::move(execute)) {
  shell_.add_events(Gdk::KEY_PRESS_MASK);
  // Before the shell's default handler, after every widget inside it had the key.
  shellConnection_ = shell_.signal_key_press_event().connect([this](GdkEventKey* e) { return handle(e); }, false);
  hierarchyConnection_ = shell_.signal_hierarchy_changed().connect(sigc::mem_fun(*this, &ShellShortcuts::onToplevelChanged));
  onToplevelChanged(nullptr);
}

ShellShortcuts::~ShellShortcuts() {
  shellConnection_.disconnect();
  hierarchyConnection_.disconnect();
  toplevelConnection_.disconnect();
  focusConnection_.disconnect();
}

bool ShellShortcuts::handle(const GdkEventKey* event) {
  if (!event || !execute_) return false;
  auto intent = shell::intencaoGlobalDaTecla(event->keyval, shell::eventModifiers(event->state));
  return intent && execute_(*intent);
}

void ShellShortcuts::onToplevelChanged(Gtk::Widget*) {
  toplevelConnection_.disconnect();
  focusConnection_.disconnect();
  auto* top = dynamic_cast<Gtk::Window*>(shell_.get_toplevel());
  if (!top) return;
  // Tracked: the connection ends with the shell even should this outlive it.
  toplevelConnection_ = top->signal_key_press_event().connect(
        sigc::track_obj([this](GdkEventKey* e) { return beforeTextField(e); }, shell_), false);
    // A focused control that goes away (a section page hidden by a section change) leaves the
    // window without focus, and keys would no longer reach the shell: the shell takes it back.
    focusConnection_ = top->signal_set_focus().connect(sigc::track_obj(
        [this, top](Gtk::Widget* focus) {
          if (focus) return;
          Glib::signal_idle().connect_once(
              sigc::track_obj(
                  [this, top] {
                    if (!top->get_focus() && shell_.get_is_drawable() && top->is_active()) ui_kit::tomarFocoDeReserva(shell_);
                  },
                  shell_),
              ui_kit::kAfterEventPriority);
        },
        shell_));
}

bool ShellShortcuts::underDialog() const {
  for (const Gtk::Widget* w = shell_.get_parent(); w; w = w->get_parent())
    if (auto* n = dynamic_cast<const ui_kit::DesktopNavigator*>(w); n && n->hasModal()) return true;
  return false;
}

bool ShellShortcuts::beforeTextField(GdkEventKey* event) {
  // Runs before the window hands the key to its focus: only a text field of the shell is
  // served here, since it would take keys such as Ctrl+/ (select all) for itself.
  auto* top = GTK_WINDOW(shell_.get_toplevel()->gobj());
  GtkWidget* focus = top ? gtk_window_get_focus(top) : nullptr;
  if (!focus) {
    // Focus lost with a closed page (the player) and not given back yet: the recovery below runs
    // on an idle, which a busy loop can hold off past the next keys. The shell takes focus now
    // and the window hands it this key, unless a dialog is open over it.
    if (shell_.get_is_drawable() && !underDialog()) ui_kit::tomarFocoDeReserva(shell_);
    return false;
  }
  if (!(GTK_IS_EDITABLE(focus) || GTK_IS_TEXT_VIEW(focus))) return false;
  if (!gtk_widget_is_ancestor(focus, shell_.gobj()) || !shell_.get_is_drawable()) return false;
  return handle(event);
}

}  // namespace narvo::frame
