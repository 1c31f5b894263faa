#include "app/ui_kit/ui/virtual_grid_view.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"

namespace narvo::ui_kit {

VirtualGridView::VirtualGridView(VirtualGridDefinition definicao)
    : Glib::ObjectBase("NarvoVisaoDaGradeVirtual"), definicao_(std::move(definicao)) {
  set_has_window(true);
  set_can_focus(true);
  set_redraw_on_allocate(false);
  add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::KEY_PRESS_MASK | Gdk::BUTTON_PRESS_MASK);
  property_hadjustment().signal_changed().connect(sigc::mem_fun(*this, &VirtualGridView::conectarAjustes));
  property_vadjustment().signal_changed().connect(sigc::mem_fun(*this, &VirtualGridView::conectarAjustes));
}

VirtualGridView::~VirtualGridView() {
  antecipadas_.stop();
  aoMudarH_.disconnect();
  aoMudarV_.disconnect();
}

void VirtualGridView::conectarAjustes() {
  aoMudarH_.disconnect();
  aoMudarV_.disconnect();
  hajuste_ = get_hadjustment();
  vajuste_ = get_vadjustment();
  if (hajuste_) aoMudarH_ = hajuste_->signal_value_changed().connect([this] { if (horizontal()) posicionar(false); });
  if (vajuste_) aoMudarV_ = vajuste_->signal_value_changed().connect([this] { if (!horizontal()) posicionar(false); });
  configurarAjuste();
}

Glib::RefPtr<Gtk::Adjustment> VirtualGridView::ajusteDoEixo() const { return horizontal() ? hajuste_ : vajuste_; }

double VirtualGridView::deslocamento() const {
  auto a = ajusteDoEixo();
  return a ? a->get_value() / core::currentUiScale() : 0.0;
}

double VirtualGridView::extensaoVisivel() const { return horizontal() ? larguraLogica_ : alturaLogica_; }

double VirtualGridView::extensaoMaxima() const {
  return std::max(0.0, geometria_.extensao() - extensaoVisivel());
}

void VirtualGridView::definirDeslocamento(double logico) {
  if (auto a = ajusteDoEixo())
    a->set_value(std::clamp(logico, 0.0, extensaoMaxima()) * core::currentUiScale());
}

void VirtualGridView::configurarAjuste() {
  double s = core::currentUiScale();
  auto eixo = ajusteDoEixo();
  auto cruzado = horizontal() ? vajuste_ : hajuste_;
  double visivel = extensaoVisivel() * s;
  double total = std::max(geometria_.extensao() * s, visivel);
  if (eixo) {
    double v = std::clamp(eixo->get_value(), 0.0, std::max(0.0, total - visivel));
    eixo->configure(v, 0, total, 40 * s, std::max(1.0, visivel * 0.9), visivel);
  }
  if (cruzado) {
    double c = (horizontal() ? alturaLogica_ : larguraLogica_) * s;
    cruzado->configure(0, 0, c, 1, c, c);
  }
}

void VirtualGridView::definirQuantidade(std::size_t n) {
  itens_ = n;
  if (foco_ && *foco_ >= n) foco_ = n ? std::optional<std::size_t>(n - 1) : std::nullopt;
  recarregar();
}

void VirtualGridView::recarregar() {
  for (auto& c : celulas_) c.indice.reset();
  esquecerMedidas();
  recalcular();
  configurarAjuste();
  // The rows in view first; the overscan after the frame, so a new list's first paint waits
  // for no card nobody sees yet.
  posicionar(false);
  queue_resize();
}

void VirtualGridView::descartarCelulas() {
  if (auto* f = get_focus_child(); f && f != inicio_ && f != fim_) grab_focus();
  auto velhas = std::move(celulas_);
  celulas_.clear();
  for (auto& c : velhas) c.widget->unparent();  // managed cells end with their parent reference
  queue_resize();
}

void VirtualGridView::trocar(Gtk::Widget*& lugar, Gtk::Widget* w) {
  if (lugar == w) return;
  if (lugar) lugar->unparent();
  lugar = w;
  if (w) {
    w->set_parent(*this);
    w->show();
  }
  queue_resize();
}

void VirtualGridView::definirInicio(Gtk::Widget* w) { trocar(inicio_, w); }

void VirtualGridView::definirFim(Gtk::Widget* w) { trocar(fim_, w); }

void VirtualGridView::scrollToIndex(std::size_t indice, double folga) {
  recalcular();
  configurarAjuste();
  definirDeslocamento(geometria_.deslocamentoDoIndice(indice, folga, extensaoVisivel()));
  posicionar();
}

void VirtualGridView::focarIndice(std::size_t indice, bool focar) {
  if (itens_ == 0) return;
  foco_ = std::min(indice, itens_ - 1);
  definirDeslocamento(geometria_.deslocamentoParaMostrar(*foco_, deslocamento(), extensaoVisivel()));
  if (focar) focoPendente_ = true;
  posicionar();
}

void VirtualGridView::moverFoco(std::size_t novo) { focarIndice(novo, true); }

Gtk::Widget* VirtualGridView::celulaDe(std::size_t indice) const {
  for (auto& c : celulas_)
    if (c.indice == indice) return c.widget;
  return nullptr;
}

std::vector<std::size_t> VirtualGridView::indicesLigados() const {
  std::vector<std::size_t> r;
  for (auto& c : celulas_)
    if (c.indice) r.push_back(*c.indice);
  std::sort(r.begin(), r.end());
  return r;
}

double VirtualGridView::extensaoDe(Gtk::Widget* w, double larguraLogica) const {
  if (!w || !w->get_visible()) return 0;
  double s = core::currentUiScale();
  int minimo = 0, natural = 0;
  if (horizontal()) {
    w->get_preferred_width(minimo, natural);
  } else {
    w->get_preferred_height_for_width(std::max(1, int(std::lround(larguraLogica * s))), minimo, natural);
  }
  return natural / s;
}

void VirtualGridView::recalcular() {
  auto a = get_allocation();
  double s = core::currentUiScale();
  larguraLogica_ = std::max(1, a.get_width()) / s;
  alturaLogica_ = std::max(1, a.get_height()) / s;
  VirtualGridLayout layout = definicao_.layout ? definicao_.layout(larguraLogica_) : VirtualGridLayout{};
  layout.eixo = definicao_.eixo;
  extensaoDoInicio_ = extensaoDe(inicio_, larguraLogica_);
  extensaoDoFim_ = extensaoDe(fim_, larguraLogica_);
  geometria_ = GridGeometry(layout, itens_, extensaoDoInicio_, extensaoDoFim_);
}

void VirtualGridView::alocar(Gtk::Widget& w, double x, double y, double largura, double altura) {
  double s = core::currentUiScale();
  int minimo = 0, natural = 0;
  w.get_preferred_width(minimo, natural);
  // Never below the child's minimum: GTK rejects it (a view still 1 px wide before its first
  // real allocation).
  int lw = std::max({1, minimo, int(std::lround(largura * s))});
  w.get_preferred_height_for_width(lw, minimo, natural);
  // Positions are rounded once, from the logical offset, so cells never drift apart.
  Gtk::Allocation a(int(std::lround(x * s)), int(std::lround(y * s)), lw, std::max(1, int(std::lround(altura * s))));
  w.size_allocate(a);
}

void VirtualGridView::alocarCelula(Celula& c, double x, double y, double largura, double altura) {
  const double s = core::currentUiScale();
  const int lw = std::max(1, int(std::lround(largura * s)));
  const int lh = std::max(1, int(std::lround(altura * s)));
  // Cell sizes come from the layout alone: a scroll moves a measured cell without asking it
  // again (its labels are not shaped anew).
  if (c.larguraMedida == lw && c.alturaMedida == lh) {
    Gtk::Allocation a(int(std::lround(x * s)), int(std::lround(y * s)), c.widget->get_allocated_width(), lh);
    c.widget->size_allocate(a);
    return;
  }
  alocar(*c.widget, x, y, largura, altura);
  c.larguraMedida = lw;
  c.alturaMedida = lh;
}

void VirtualGridView::esquecerMedidas() {
  for (auto& c : celulas_) c.larguraMedida = c.alturaMedida = 0;
}

void VirtualGridView::posicionar() { posicionar(!antecipadas_.running()); }

void VirtualGridView::posicionar(bool comAntecipadas) {
  if (posicionando_) return;
  posicionando_ = true;
  const double desl = deslocamento(), visivel = extensaoVisivel();
  const IndexRange faixa = geometria_.visiveis(desl, visivel, definicao_.linhasAntes, definicao_.linhasDepois);
  const IndexRange vistas = geometria_.visiveis(desl, visivel);

  // The cells whose index left the range go back to the pool; a focused one hands the focus to
  // the view first, so its ring never shows on the item it is bound to next.
  std::vector<std::size_t> livres;
  std::vector<bool> ocupado(faixa.vazia() ? 0 : faixa.fim - faixa.inicio, false);
  for (std::size_t k = 0; k < celulas_.size(); ++k) {
    auto& c = celulas_[k];
    if (c.indice && faixa.contem(*c.indice)) {
      ocupado[*c.indice - faixa.inicio] = true;
      continue;
    }
    if (get_focus_child() == c.widget) grab_focus();
    c.indice.reset();
    livres.push_back(k);
  }
  // While scrolling, only the rows in view are bound at once; the overscan follows once the
  // frame is drawn, so a frame never pays for rows nobody sees yet.
  bool faltam = false;
  std::size_t proximoLivre = 0;
  for (std::size_t i = faixa.inicio; i < faixa.fim; ++i) {
    if (ocupado[i - faixa.inicio]) continue;
    if (!comAntecipadas && !vistas.contem(i)) {
      faltam = true;
      continue;
    }
    std::size_t k;
    if (proximoLivre < livres.size()) {
      k = livres[proximoLivre++];
    } else {
      Gtk::Widget* w = definicao_.fabrica ? definicao_.fabrica() : nullptr;
      if (!w) break;
      w->set_parent(*this);
      w->show();
      celulas_.push_back({w, std::nullopt});
      k = celulas_.size() - 1;
    }
    auto& c = celulas_[k];
    c.indice = i;
    c.larguraMedida = c.alturaMedida = 0;
    if (definicao_.ligar) definicao_.ligar(*c.widget, i);
    ++ligacoes_;
    c.widget->set_child_visible(true);
  }
  // Parked cells are unmapped: their picture requests are cancelled.
  for (; proximoLivre < livres.size(); ++proximoLivre) celulas_[livres[proximoLivre]].widget->set_child_visible(false);
  // The rest after the frame, on its tick: an idle below the redraws would wait as long as slow
  // frames keep coming, and the cells would stay unbound.
  // While the offset moves further in a frame than the overscan reaches, rows bound ahead would
  // be gone before they were seen: the overscan waits until the scroll slows down or stops.
  if (faltam && !antecipadas_.running()) {
    deslocamentoNoTique_ = desl;
    antecipadas_.start([this](gint64 decorridoUs) {
      const double agora = deslocamento();
      const double salto = std::abs(agora - deslocamentoNoTique_);
      deslocamentoNoTique_ = agora;
      if (decorridoUs == 0) return true;
      if (salto > geometria_.passo() * double(std::max<std::size_t>(1, definicao_.linhasDepois))) return true;
      antecipadas_.stop();
      posicionar(true);
      return false;
    });
  }
  else if (!faltam && comAntecipadas)
    antecipadas_.stop();

  const bool h = horizontal();
  for (auto& c : celulas_) {
    if (!c.indice) continue;
    auto r = geometria_.celula(*c.indice);
    if (h) alocarCelula(c, r.x - desl, r.y, r.largura, r.altura);
    else alocarCelula(c, r.x, r.y - desl, r.largura, r.altura);
  }
  if (inicio_ && inicio_->get_visible()) {
    if (h) alocar(*inicio_, -desl, 0, extensaoDoInicio_, alturaLogica_);
    else alocar(*inicio_, 0, -desl, larguraLogica_, extensaoDoInicio_);
  }
  if (fim_ && fim_->get_visible()) {
    double p = geometria_.inicioDoFinal() - desl;
    if (h) alocar(*fim_, p, 0, extensaoDoFim_, alturaLogica_);
    else alocar(*fim_, 0, p, larguraLogica_, extensaoDoFim_);
  }
  posicionando_ = false;
  if (focoPendente_ || has_focus()) focarCelulaDoIndice();
  queue_draw();
}

void VirtualGridView::focarCelulaDoIndice() {
  if (!foco_) return;
  auto* w = celulaDe(*foco_);
  if (!w || !get_mapped()) return;
  bool pendente = focoPendente_;
  focoPendente_ = false;
  if (pendente || has_focus()) w->grab_focus();
}

void VirtualGridView::on_set_focus_child(Gtk::Widget* filho) {
  Gtk::Container::on_set_focus_child(filho);
  if (!filho || filho == inicio_ || filho == fim_) return;
  for (auto& c : celulas_)
    if (c.widget == filho && c.indice) foco_ = c.indice;
}

void VirtualGridView::forall_vfunc(gboolean, GtkCallback callback, gpointer dados) {
  // Copies first: a callback may remove the child it is given.
  std::vector<Gtk::Widget*> filhos;
  filhos.reserve(celulas_.size() + 2);
  if (inicio_) filhos.push_back(inicio_);
  for (auto& c : celulas_) filhos.push_back(c.widget);
  if (fim_) filhos.push_back(fim_);
  for (auto* w : filhos) callback(w->gobj(), dados);
}

void VirtualGridView::on_add(Gtk::Widget* filho) {
  // Cells come from the factory; add() puts a widget after the cells.
  definirFim(filho);
}

void VirtualGridView::on_remove(Gtk::Widget* filho) {
  if (filho == inicio_) inicio_ = nullptr;
  else if (filho == fim_) fim_ = nullptr;
  else {
    auto it = std::find_if(celulas_.begin(), celulas_.end(), [&](const Celula& c) { return c.widget == filho; });
    if (it == celulas_.end()) return;
    celulas_.erase(it);
  }
  bool visivel = filho->get_visible();
  filho->unparent();
  if (visivel && get_visible()) queue_resize();
}

GType VirtualGridView::child_type_vfunc() const { return GTK_TYPE_WIDGET; }

Gtk::SizeRequestMode VirtualGridView::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void VirtualGridView::get_preferred_width_vfunc(int& minimo, int& natural) const {
  minimo = 1;
  natural = core::scaledPx(horizontal() ? 400 : 600);
}

void VirtualGridView::get_preferred_height_vfunc(int& minimo, int& natural) const {
  minimo = 1;
  // A strip is as high as its cells and padding; a grid takes what its page gives it.
  natural = horizontal() ? core::scaledPx(geometria_.layout().margemSuperior + geometria_.layout().alturaDaCelula)
                         : core::scaledPx(400);
}

void VirtualGridView::get_preferred_height_for_width_vfunc(int, int& minimo, int& natural) const {
  get_preferred_height_vfunc(minimo, natural);
}

void VirtualGridView::on_size_allocate(Gtk::Allocation& a) {
  const auto antes = get_allocation();
  set_allocation(a);
  if (janela_) janela_->move_resize(a.get_x(), a.get_y(), a.get_width(), a.get_height());
  // Only another size measures every cell again. The same size comes back whenever a cell's
  // text changes (a label queues a resize up to the window): newly bound cells are measured
  // anyway, and a measured cell's size comes from the layout, its children laid out again by
  // its own allocation.
  if (antes.get_width() != a.get_width() || antes.get_height() != a.get_height()) esquecerMedidas();
  recalcular();
  configurarAjuste();
  posicionar();
}

void VirtualGridView::on_realize() {
  set_realized(true);
  auto a = get_allocation();
  GdkWindowAttr attr{};
  attr.x = a.get_x();
  attr.y = a.get_y();
  attr.width = a.get_width();
  attr.height = a.get_height();
  attr.window_type = GDK_WINDOW_CHILD;
  attr.wclass = GDK_INPUT_OUTPUT;
  attr.visual = gtk_widget_get_visual(GTK_WIDGET(Gtk::Container::gobj()));
  attr.event_mask = get_events() | GDK_EXPOSURE_MASK;
  janela_ = Gdk::Window::create(get_parent_window(), &attr, GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL);
  set_window(janela_);
  register_window(janela_);
}

void VirtualGridView::on_unrealize() {
  Gtk::Container::on_unrealize();  // unregisters and destroys the window
  janela_.reset();
}

void VirtualGridView::on_map() {
  Gtk::Container::on_map();
  if (focoPendente_) focarCelulaDoIndice();
}

bool VirtualGridView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  return Gtk::Container::on_draw(cr);
}

bool VirtualGridView::on_key_press_event(GdkEventKey* ev) {
  if (ev->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) return false;
  if (itens_ == 0) return false;
  // Keys from the leading or trailing widgets are theirs.
  auto* filho = get_focus_child();
  if (filho && (filho == inicio_ || filho == fim_)) return false;
  std::size_t atual = foco_.value_or(geometria_.visiveis(deslocamento(), extensaoVisivel()).inicio);
  const bool h = horizontal();
  std::optional<std::size_t> novo;
  switch (ev->keyval) {
    case GDK_KEY_Left: case GDK_KEY_KP_Left:
      if (atual == 0 || (!h && atual % geometria_.colunas() == 0)) return false;
      novo = geometria_.indiceAoLado(atual, -1);
      break;
    case GDK_KEY_Right: case GDK_KEY_KP_Right:
      if (atual + 1 >= itens_ || (!h && (atual + 1) % geometria_.colunas() == 0)) return false;
      novo = geometria_.indiceAoLado(atual, +1);
      break;
    case GDK_KEY_Up: case GDK_KEY_KP_Up:
      if (h || atual < std::size_t(geometria_.colunas())) return false;
      novo = geometria_.indiceAcima(atual, -1);
      break;
    case GDK_KEY_Down: case GDK_KEY_KP_Down:
      if (h || atual / geometria_.colunas() + 1 >= geometria_.linhas()) return false;
      novo = geometria_.indiceAcima(atual, +1);
      break;
    case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: novo = geometria_.indiceDaPagina(atual, -1, extensaoVisivel()); break;
    case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: novo = geometria_.indiceDaPagina(atual, +1, extensaoVisivel()); break;
    case GDK_KEY_Home: case GDK_KEY_KP_Home: novo = 0; break;
    case GDK_KEY_End: case GDK_KEY_KP_End: novo = itens_ - 1; break;
    default: return false;
  }
  moverFoco(*novo);
  return true;
}

bool VirtualGridView::on_focus(Gtk::DirectionType direcao) {
  const bool tab = direcao == Gtk::DIR_TAB_FORWARD || direcao == Gtk::DIR_TAB_BACKWARD;
  const bool paraTras = direcao == Gtk::DIR_TAB_BACKWARD || direcao == Gtk::DIR_UP || direcao == Gtk::DIR_LEFT;
  auto* filho = get_focus_child();
  enum Parte { nenhuma = -1, inicio = 0, grade = 1, fim = 2 };
  Parte atual = nenhuma;
  if (filho && filho == inicio_) atual = inicio;
  else if (filho && filho == fim_) atual = fim;
  else if (filho || has_focus()) atual = grade;

  auto tentar = [&](Parte p) -> bool {
    if (p == inicio) return inicio_ && inicio_->get_visible() && inicio_->child_focus(direcao);
    if (p == fim) return fim_ && fim_->get_visible() && fim_->child_focus(direcao);
    if (itens_ == 0) return false;
    if (!foco_) foco_ = geometria_.visiveis(deslocamento(), extensaoVisivel()).inicio;
    focarIndice(*foco_, true);
    if (auto* w = celulaDe(*foco_)) {
      if (!w->has_focus()) w->grab_focus();
      return true;
    }
    grab_focus();
    return true;
  };
  // Inside the leading or trailing widget: it moves first.
  if (atual == inicio || atual == fim) {
    if (tentar(atual)) return true;
  } else if (atual == grade && !tab) {
    // Arrows at the grid's edge: only upwards into the leading widget, downwards into the end.
    if (paraTras) return direcao == Gtk::DIR_UP && tentar(inicio);
    return direcao == Gtk::DIR_DOWN && tentar(fim);
  }
  int passo = paraTras ? -1 : +1;
  int de = atual == nenhuma ? (paraTras ? 3 : -1) : int(atual);
  for (int p = de + passo; p >= 0 && p <= 2; p += passo)
    if (tentar(Parte(p))) return true;
  return false;
}

}  // namespace narvo::ui_kit
