#include "app/ui_kit/ui/desktop_navigator.hpp"

#include <sigc++/adaptors/track_obj.h>

#include <glibmm/main.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>

#include "app/core/async/completer.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/rolagem_suave.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::ui_kit {

namespace {
DesktopNavigator*& raizAtual() {
  static DesktopNavigator* r = nullptr;
  return r;
}
}  // namespace

// A modal route: the barrier over everything below, the route's content, its fade, and the
// focus kept inside it.
class ModalRoute : public Gtk::EventBox {
 public:
  ModalRoute(DesktopNavigator& nav, std::unique_ptr<Gtk::Widget> conteudo, ModalRouteOptions opcoes,
            std::function<void(std::any)> aoFechar)
      : nav_(nav), conteudo_(std::move(conteudo)), opcoes_(opcoes), aoFechar_(std::move(aoFechar)) {
    set_visible_window(false);
    set_above_child(false);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK | Gdk::SCROLL_MASK);
    get_accessible()->set_name(opcoes_.rotuloDaBarreira);
    add(*conteudo_);
    set_opacity(0);
    show_all();
  }
  ~ModalRoute() override {
    if (anteriorComFoco_)
      g_object_remove_weak_pointer(G_OBJECT(anteriorComFoco_), reinterpret_cast<gpointer*>(&anteriorComFoco_));
    tique_.stop();
    if (gobj()) remove();
  }

  bool recusaVoltar() const { return opcoes_.recusaVoltar; }

  // `anterior`: what held focus before the route opened; it gets focus back when it closes.
  void entrar(Gtk::Widget* anterior) {
    if (anterior) {
      anteriorComFoco_ = anterior->gobj();
      g_object_add_weak_pointer(G_OBJECT(anteriorComFoco_), reinterpret_cast<gpointer*>(&anteriorComFoco_));
    }
    animar(true, [] {});
    // Keys reach the route once something inside it holds focus: ahead of the redraws, which
    // under a playing video would otherwise hold this off long enough to lose the first keys.
    Glib::signal_idle().connect_once(sigc::track_obj([this] { focarDentro(); }, *this), Glib::PRIORITY_HIGH_IDLE);
  }
  void focarDentro() {
    auto* top = dynamic_cast<Gtk::Window*>(nav_.get_toplevel());
    auto* f = top ? top->get_focus() : nullptr;
    if (f && (f == this || f->is_ancestor(*this))) return;
    if (child_focus(Gtk::DIR_TAB_FORWARD)) return;
    // Nothing focusable inside: the route itself holds focus so keys still reach it. (A
    // focusable container would never pass focus on to its children, hence only now.)
    set_can_focus(true);
    grab_focus();
  }

  void fechar(std::any valor) {
    if (fechando_) return;
    fechando_ = true;
    // The route leaves the layer before its value is delivered: an action that opens a new
    // dialog opens it over the screen, not over this route.
    set_sensitive(false);
    animar(false, [this, valor = std::move(valor)]() mutable {
      auto cb = std::move(aoFechar_);
      GtkWidget* anterior = anteriorComFoco_;
      if (anterior) g_object_ref(anterior);
      nav_.removerModalAgora(this);  // destroys this
      if (anterior) {
        // A text field gets its caret back, not its text selected: typing goes on after a menu.
        if (gtk_widget_get_mapped(anterior) && GTK_IS_ENTRY(anterior))
          gtk_entry_grab_focus_without_selecting(GTK_ENTRY(anterior));
        else if (gtk_widget_get_mapped(anterior))
          gtk_widget_grab_focus(anterior);
        g_object_unref(anterior);
      }
      if (cb) cb(std::move(valor));
    });
  }
  bool fechando() const { return fechando_; }
  // The navigator goes away with this route open, or still fading out: its caller learns it
  // closed without a value.
  void abandonar() {
    fechando_ = true;
    tique_.stop();
    if (auto cb = std::move(aoFechar_)) cb(std::any{});
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const auto& c = opcoes_.corDaBarreira;
    definirCor(cr, c, c.alfa);
    cr->paint();
    return Gtk::EventBox::on_draw(cr);
  }
  bool on_button_press_event(GdkEventButton* ev) override {
    // Presses the content lets through (a row's tap target records them and lets them rise)
    // reach the route as well, so only a press outside the visible surface dismisses it.
    if (ev->type == GDK_BUTTON_PRESS && opcoes_.barreiraDispensavel && !dentroDaSuperficie(*ev)) fechar({});
    return true;  // nothing below a modal route receives the pointer
  }
  bool on_button_release_event(GdkEventButton*) override { return true; }
  bool on_scroll_event(GdkEventScroll*) override { return true; }
  bool on_key_press_event(GdkEventKey* ev) override {
    if (Gtk::EventBox::on_key_press_event(ev)) return true;
    // Holding focus itself (nothing focusable inside), the route hands keys to its content,
    // so a dialog's Escape still works.
    if (has_focus() && conteudo_->event(reinterpret_cast<GdkEvent*>(ev))) return true;
    if (ev->keyval == GDK_KEY_Tab || ev->keyval == GDK_KEY_ISO_Left_Tab) {
      bool atras = ev->keyval == GDK_KEY_ISO_Left_Tab || (ev->state & GDK_SHIFT_MASK);
      // Focus goes round inside the route.
      if (!conteudo_->child_focus(atras ? Gtk::DIR_TAB_BACKWARD : Gtk::DIR_TAB_FORWARD))
        conteudo_->child_focus(atras ? Gtk::DIR_TAB_BACKWARD : Gtk::DIR_TAB_FORWARD);
      return true;
    }
    return false;
  }

 private:
  // The event's x and y are those of the window it landed in, which may be a row's or a
  // scrolled list's rather than the route's: the pointer's root position is what tells.
  bool dentroDaSuperficie(const GdkEventButton& ev) {
    auto a = dentroDoConteudo();
    auto* topo = get_toplevel();
    if (!a || !topo || !topo->get_window()) return false;
    int ox = 0, oy = 0, x = 0, y = 0;
    topo->get_window()->get_origin(ox, oy);
    const int xNoTopo = int(std::floor(ev.x_root)) - ox, yNoTopo = int(std::floor(ev.y_root)) - oy;
    if (!topo->translate_coordinates(*conteudo_, xNoTopo, yNoTopo, x, y)) return false;
    return x >= a->get_x() && y >= a->get_y() && x < a->get_x() + a->get_width() && y < a->get_y() + a->get_height();
  }

  // The box of the visible surface inside the content, in the content's coordinates.
  std::optional<Gtk::Allocation> dentroDoConteudo() const {
    auto* alvo = conteudo_->get_data("nv-superficie") ? static_cast<Gtk::Widget*>(conteudo_->get_data("nv-superficie"))
                                                      : conteudo_.get();
    int x = 0, y = 0;
    if (!alvo->translate_coordinates(*conteudo_, 0, 0, x, y)) return std::nullopt;
    return Gtk::Allocation(x, y, alvo->get_allocated_width(), alvo->get_allocated_height());
  }

  void animar(bool entrando, std::function<void()> fim) {
    tique_.stop();
    double de = get_opacity();
    fim_ = std::move(fim);
    if (!get_mapped() || opcoes_.duracaoMs <= 0) {
      set_opacity(entrando ? 1 : 0);
      concluirDepois();
      return;
    }
    tique_.start([this, de, entrando](gint64 decorrido) {
      double t = std::min(1.0, decorrido / (opcoes_.duracaoMs * 1000.0));
      double v = entrando ? curvaDoDialogo.transformar(t) : 1 - curvaDoDialogoAoSair.transformar(t);
      set_opacity(entrando ? std::max(de, v) : std::min(de, v));
      if (t < 1) return true;
      concluirDepois();
      return false;
    });
  }
  // The end of a fade runs outside the frame step that saw it (it may destroy this route). A
  // 0 ms timeout, not an idle: under a playing video idles wait behind its redraws for as long as
  // it plays, and the route would stay over the screen, unseen, taking every key and click.
  // A route the navigator dropped meanwhile drops the call (a token, not tracking: the call
  // destroys the route it would be tracked on).
  void concluirDepois() {
    Glib::signal_timeout().connect_once(
        [vivo = vida_.token(), f = std::move(fim_)] {
          if (vivo) f();
        },
        0);
  }

  DesktopNavigator& nav_;
  std::unique_ptr<Gtk::Widget> conteudo_;
  ModalRouteOptions opcoes_;
  std::function<void(std::any)> aoFechar_;
  std::function<void()> fim_;
  GtkWidget* anteriorComFoco_ = nullptr;  // weak
  FrameTicker tique_{*this};
  bool fechando_ = false;
  core::LifetimeGuard vida_;
};

DesktopNavigator::DesktopNavigator(bool comoRaiz) : comoRaiz_(comoRaiz) {
  get_style_context()->add_class("nv-tela");
  pilha_.set_transition_duration(220);
  pilha_.set_hexpand(true);
  pilha_.set_vexpand(true);
  add(pilha_);
  mensageiro_ = std::make_unique<DesktopMessenger>();
  add_overlay(*mensageiro_);
  set_overlay_pass_through(*mensageiro_, true);
  if (comoRaiz_) {
    raizAtual() = this;
    chaveDoMensageiroGlobal().atual = mensageiro_.get();
  }
  signal_hierarchy_changed().connect(sigc::mem_fun(*this, &DesktopNavigator::aoMudarDeJanela));
  pilha_.show();
}

DesktopNavigator::~DesktopNavigator() {
  conexaoDaJanela_.disconnect();
  if (raizAtual() == this) raizAtual() = nullptr;
  if (chaveDoMensageiroGlobal().atual == mensageiro_.get()) chaveDoMensageiroGlobal().atual = nullptr;
  auto modais = std::move(modais_);
  for (auto& m : modais) {
    m->abandonar();
    if (gobj() && m->gobj()) Gtk::Container::remove(*m);
  }
  modais.clear();
  if (gobj()) Gtk::Container::remove(*mensageiro_);
  auto paginas = std::move(paginas_);
  for (auto it = paginas.rbegin(); it != paginas.rend(); ++it) {
    if (it->fim) it->fim->complete(std::any{});
    avisar(&RouteObserver::rotaRemovida, it->opcoes.argumentos);
  }
  if (pilha_.gobj())
    for (auto& p : paginas) pilha_.remove(*p.widget);
}

void DesktopNavigator::avisar(void (RouteObserver::*evento)(const std::any&), const std::any& argumentos) {
  auto copia = observadores_;  // an observer may remove itself
  for (auto* o : copia) (o->*evento)(argumentos);
}

void DesktopNavigator::adicionarObservador(RouteObserver* observador) { observadores_.push_back(observador); }

void DesktopNavigator::removerObservador(RouteObserver* observador) {
  observadores_.erase(std::remove(observadores_.begin(), observadores_.end(), observador), observadores_.end());
}

bool DesktopNavigator::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // Overlays draw no background of their own; the screens sit on the theme's.
  get_style_context()->render_background(cr, 0, 0, get_allocated_width(), get_allocated_height());
  return Gtk::Overlay::on_draw(cr);
}

DesktopNavigator* DesktopNavigator::raiz() { return raizAtual(); }

DesktopNavigator* DesktopNavigator::de(Gtk::Widget* contexto) {
  for (auto* w = contexto; w; w = w->get_parent())
    if (auto* n = dynamic_cast<DesktopNavigator*>(w)) return n;
  return raiz();
}

void DesktopNavigator::aplicarTransicao(PageTransition transicao, int duracaoMs, bool saindo) {
  pilha_.set_transition_duration(std::max(0, duracaoMs));
  Gtk::StackTransitionType tipo = Gtk::STACK_TRANSITION_TYPE_NONE;
  switch (transicao) {
    case PageTransition::deslizar:
      tipo = saindo ? Gtk::STACK_TRANSITION_TYPE_SLIDE_RIGHT : Gtk::STACK_TRANSITION_TYPE_SLIDE_LEFT;
      break;
    case PageTransition::esmaecer: tipo = Gtk::STACK_TRANSITION_TYPE_CROSSFADE; break;
    case PageTransition::deslizarParaBaixo:
      tipo = saindo ? Gtk::STACK_TRANSITION_TYPE_UNDER_DOWN : Gtk::STACK_TRANSITION_TYPE_OVER_UP;
      break;
    case PageTransition::nenhuma: break;
  }
  pilha_.set_transition_type(tipo);
}

void DesktopNavigator::empurrar(const std::string& nome, std::unique_ptr<Gtk::Widget> pagina,
                                PageTransition transicao) {
  PageOptions opcoes;
  opcoes.transicao = transicao;
  auto* p = pagina.get();
  aplicarTransicao(transicao, opcoes.duracaoDeEntradaMs, false);
  pilha_.add(*p, nome + "#" + std::to_string(proximaPagina_++));
  p->show();
  paginas_.push_back(Pagina{nome, std::move(pagina), std::move(opcoes), std::nullopt});
  pilha_.set_visible_child(*p);
  avisar(&RouteObserver::rotaEmpilhada, paginas_.back().opcoes.argumentos);
}

core::Task<std::any> DesktopNavigator::abrirPagina(const std::string& nome, std::unique_ptr<Gtk::Widget> pagina,
                                                    PageOptions opcoes) {
  core::Completer<std::any> fim;
  auto tarefa = fim.task();
  auto* p = pagina.get();
  aplicarTransicao(opcoes.transicao, opcoes.duracaoDeEntradaMs, false);
  pilha_.add(*p, nome + "#" + std::to_string(proximaPagina_++));
  p->show();
  paginas_.push_back(Pagina{nome, std::move(pagina), std::move(opcoes), std::move(fim)});
  pilha_.set_visible_child(*p);
  avisar(&RouteObserver::rotaEmpilhada, paginas_.back().opcoes.argumentos);
  return tarefa;
}

bool DesktopNavigator::fecharPagina(Gtk::Widget* pagina, std::any valor) {
  if (paginas_.size() < 2 || paginas_.back().widget.get() != pagina) return false;
  auto& topo = paginas_.back();
  aplicarTransicao(topo.opcoes.transicaoDeSaida, topo.opcoes.duracaoDeSaidaMs, true);
  pilha_.set_visible_child(*paginas_[paginas_.size() - 2].widget);
  auto fim = std::move(topo.fim);
  auto argumentos = topo.opcoes.argumentos;
  removerPaginaDepois(pagina);
  // The route is gone before its value is delivered and the observers are told.
  if (fim) fim->complete(std::move(valor));
  avisar(&RouteObserver::rotaDesempilhada, argumentos);
  return true;
}

bool DesktopNavigator::desempilhar() {
  if (paginas_.size() < 2) return false;
  return fecharPagina(paginas_.back().widget.get());
}

void DesktopNavigator::voltarAtePrimeira() {
  while (desempilhar()) {
  }
}

bool DesktopNavigator::voltar() {
  if (!modais_.empty()) {
    // A route that refuses stays; the request still counts as handled, so nothing under it goes back.
    if (!modais_.back()->recusaVoltar()) fecharModal(*modais_.back());
    return true;
  }
  return desempilhar();
}

void DesktopNavigator::removerPaginaDepois(Gtk::Widget* pagina) {
  // The route is gone at once for rotaAtual(); the widget stays until the transition ends.
  for (auto it = paginas_.begin(); it != paginas_.end(); ++it) {
    if (it->widget.get() != pagina) continue;
    auto dono = std::make_shared<std::unique_ptr<Gtk::Widget>>(std::move(it->widget));
    paginas_.erase(it);
    atalhos_.erase(std::remove_if(atalhos_.begin(), atalhos_.end(), [pagina](const Atalho& a) { return a.pagina == pagina; }),
                   atalhos_.end());
    // Tracked: a navigator destroyed meanwhile drops the call (the page dies with `dono`).
    Glib::signal_timeout().connect_once(sigc::track_obj(
                                            [this, dono] {
                                              pilha_.remove(**dono);
                                              dono->reset();
                                            },
                                            *this),
                                        pilha_.get_transition_duration() + 20);
    return;
  }
}

std::string DesktopNavigator::rotaAtual() const { return paginas_.empty() ? "" : paginas_.back().nome; }
Gtk::Widget* DesktopNavigator::paginaAtual() const { return paginas_.empty() ? nullptr : paginas_.back().widget.get(); }

ModalRoute& DesktopNavigator::abrirModal(std::unique_ptr<Gtk::Widget> conteudo, ModalRouteOptions opcoes,
                                         std::function<void(std::any)> aoFechar) {
  Gtk::Widget* anterior = nullptr;
  if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) anterior = top->get_focus();
  auto rota = std::make_unique<ModalRoute>(*this, std::move(conteudo), opcoes, std::move(aoFechar));
  auto& r = *rota;
  add_overlay(r);
  reorder_overlay(*mensageiro_, -1);  // the toast stays above every route
  modais_.push_back(std::move(rota));
  r.entrar(anterior);
  return r;
}

void DesktopNavigator::fecharModal(ModalRoute& rota, std::any valor) { rota.fechar(std::move(valor)); }

void DesktopNavigator::removerModalAgora(ModalRoute* rota) {
  auto it = std::find_if(modais_.begin(), modais_.end(), [rota](auto& m) { return m.get() == rota; });
  if (it == modais_.end()) return;
  auto dono = std::move(*it);
  modais_.erase(it);
  Gtk::Container::remove(*dono);
}

DesktopNavigator::IdDoAtalho DesktopNavigator::adicionarAtalho(guint tecla, GdkModifierType mods,
                                                                std::function<bool()> acao, Gtk::Widget* pagina) {
  atalhos_.push_back(Atalho{proximoAtalho_, gdk_keyval_to_lower(tecla), mods, std::move(acao), pagina});
  return proximoAtalho_++;
}

void DesktopNavigator::removerAtalho(IdDoAtalho id) {
  atalhos_.erase(std::remove_if(atalhos_.begin(), atalhos_.end(), [id](const Atalho& a) { return a.id == id; }),
                 atalhos_.end());
}

void DesktopNavigator::aoMudarDeJanela(Gtk::Widget*) {
  conexaoDaJanela_.disconnect();
  if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) {
    // After the window's own handling: the focused widget and its ancestors had their turn.
    conexaoDaJanela_ = top->signal_key_press_event().connect(sigc::mem_fun(*this, &DesktopNavigator::teclaNaJanela), true);
  }
}

bool DesktopNavigator::teclaNaJanela(GdkEventKey* ev) {
  if (!modais_.empty()) return false;
  auto mods = GdkModifierType(ev->state & gtk_accelerator_get_default_mod_mask());
  guint tecla = gdk_keyval_to_lower(ev->keyval);
  auto* topo = paginaAtual();
  auto copia = atalhos_;  // an action may add or remove shortcuts
  for (auto& a : copia) {
    if (a.tecla != tecla || a.mods != mods) continue;
    if (a.pagina && a.pagina != topo) continue;
    if (a.acao()) return true;
  }
  // Back: Alt+Left pops the top page.
  if (tecla == GDK_KEY_Left && mods == GDK_MOD1_MASK) return voltar();
  return false;
}

double DesktopNavigator::larguraLogica() const { return core::logicalWidthFor(get_allocated_width()); }
double DesktopNavigator::alturaLogica() const { return get_allocated_height() / core::currentUiScale(); }

}  // namespace narvo::ui_kit
