/*
 * Turns key presses into shell intents and carries them out. A key reaches tratar by two routes:
 * the shell widget's own handler, once the focused widget inside has let it pass, and a handler on
 * the window, which comes first when a text field of the shell has the focus. tratar looks up the
 * intent and hands it to the executor, whose answer decides whether the key travels on.
 */
#include "app/shell/ui/atalhos_da_casca.hpp"

#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include "app/shell/acoes_desktop.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/shell/ui/dialogo_de_atalhos.hpp"
#include "app/shell/ui/dialogo_de_sincronizacao.hpp"

namespace narvo::shell {

// Lock keys and mouse buttons also set bits in estado; they are left out, so Ctrl with Num Lock on
// still gives just kCtrl.
unsigned modificadoresDoEvento(guint estado) {
  unsigned m = kSemModificador;
  if (estado & GDK_CONTROL_MASK) m |= kCtrl;
  if (estado & GDK_SHIFT_MASK) m |= kShift;
  if (estado & GDK_MOD1_MASK) m |= kAlt;
  if (estado & (GDK_META_MASK | GDK_SUPER_MASK)) m |= kMeta;
  return m;
}

// The result holds navegacao and acoes by reference and preferencias as a raw pointer, so they
// must outlive it. It returns true even when preferencias is null or no search was opened: a
// recognised key is consumed either way.
ExecutorDeIntencao executorDaCasca(NavegacaoDesktop& navegacao, AcoesDesktop& acoes, PreferenciasDesktop* preferencias) {
  return [&navegacao, &acoes, preferencias](const IntencaoGlobal& intencao) {
    struct Visitante {
      NavegacaoDesktop& n;
      AcoesDesktop& a;
      PreferenciasDesktop* p;
      void operator()(const IntencaoBuscar&) const {
        if (auto aberta = n.abrirBusca()) core::detach(std::move(*aberta), "IntencaoBuscar");
      }
      void operator()(const IntencaoVoltar&) const { n.voltar(); }
      void operator()(const IntencaoAvancar&) const { n.avancar(); }
      void operator()(const IntencaoRecarregar&) const { core::detach(a.recarregarConteudo(), "IntencaoRecarregar"); }
      void operator()(const IntencaoAlternarLateral&) const {
        if (p) core::detach(p->alternarLateral(), "IntencaoAlternarLateral");
      }
      void operator()(const IntencaoIrParaSecao& i) const { n.selecionarSecao(i.secao); }
      void operator()(const IntencaoAtalhos&) const { core::detach(a.abrirAtalhos(), "IntencaoAtalhos"); }
    };
    std::visit(Visitante{navegacao, acoes, preferencias}, intencao);
    return true;
  };
}

AtalhosDaCasca::AtalhosDaCasca(Gtk::Widget& casca, ExecutorDeIntencao executar)
    : casca_(casca), executar_(std::move(executar)) {
  casca_.add_events(Gdk::KEY_PRESS_MASK);
  // Before the shell's default handler, after every widget inside it had the key.
  conexaoDaCasca_ = casca_.signal_key_press_event().connect([this](GdkEventKey* e) { return tratar(e); }, false);
  conexaoDaHierarquia_ = casca_.signal_hierarchy_changed().connect(sigc::mem_fun(*this, &AtalhosDaCasca::aoMudarDeJanela));
  // A shell already inside a window gets no hierarchy change for it, so the window is looked up
  // once here.
  aoMudarDeJanela(nullptr);
}

AtalhosDaCasca::~AtalhosDaCasca() {
  conexaoDaCasca_.disconnect();
  conexaoDaHierarquia_.disconnect();
  conexaoDaJanela_.disconnect();
}

bool AtalhosDaCasca::tratar(const GdkEventKey* evento) {
  if (!evento || !executar_) return false;
  auto intencao = intencaoGlobalDaTecla(evento->keyval, modificadoresDoEvento(evento->state));
  return intencao && executar_(*intencao);
}

void AtalhosDaCasca::aoMudarDeJanela(Gtk::Widget*) {
  // Dropped first, so a shell moved elsewhere no longer hears the old window's keys.
  conexaoDaJanela_.disconnect();
  if (auto* topo = dynamic_cast<Gtk::Window*>(casca_.get_toplevel()))
    // Tracked: the connection ends with the shell even should this outlive it.
    conexaoDaJanela_ = topo->signal_key_press_event().connect(
        sigc::track_obj([this](GdkEventKey* e) { return antesDoCampoDeTexto(e); }, casca_), false);
}

bool AtalhosDaCasca::antesDoCampoDeTexto(GdkEventKey* evento) {
  // Runs before the window hands the key to its focus: only a text field of the shell is
  // served here, since it would take keys such as Ctrl+/ (select all) for itself.
  auto* topo = GTK_WINDOW(casca_.get_toplevel()->gobj());
  GtkWidget* foco = topo ? gtk_window_get_focus(topo) : nullptr;
  if (!foco || !(GTK_IS_EDITABLE(foco) || GTK_IS_TEXT_VIEW(foco))) return false;
  // A focused field outside the shell keeps its keys, as does one in a shell that is not on
  // screen.
  if (!gtk_widget_is_ancestor(foco, casca_.gobj()) || !casca_.get_is_drawable()) return false;
  return tratar(evento);
}

// Both actions keep the bare pointer to casca, so retirarDialogosDaCasca must run before the shell
// is destroyed.
void registrarDialogosDaCasca(AcoesDesktop& acoes, Gtk::Widget& casca) {
  Gtk::Widget* contexto = &casca;
  acoes.definirAbrirAtalhos([contexto] { return mostrarAjudaDeAtalhos(contexto); });
  acoes.definirRecarregarConteudo([contexto] { return abrirDialogoDeSincronizacao(contexto); });
}

void retirarDialogosDaCasca(AcoesDesktop& acoes) {
  acoes.definirAbrirAtalhos({});
  acoes.definirRecarregarConteudo({});
}

}  // namespace narvo::shell
