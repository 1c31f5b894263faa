#include "app/ui_kit/ui/virtual_grid_view.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"

namespace narvo::ui_kit {

VirtualGridView::VirtualGridView(VirtualGridDefinition definicao)
    : Glib::ObjectBase("NarvoVisaoDaGradeVirtual"), definition_(std::move(definicao)) {
  set_has_window(true);
  set_can_focus(true);
  set_redraw_on_allocate(false);
  add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::KEY_PRESS_MASK | Gdk::BUTTON_PRESS_MASK);
  property_hadjustment().signal_changed().connect(sigc::mem_fun(*this, &VirtualGridView::connectAdjustments));
  property_vadjustment().signal_changed().connect(sigc::mem_fun(*this, &VirtualGridView::connectAdjustments));
}

VirtualGridView::~VirtualGridView() {
  overscanTicker_.stop();
  hChanged_.disconnect();
  vChanged_.disconnect();
}

void VirtualGridView::connectAdjustments() {
  hChanged_.disconnect();
  vChanged_.disconnect();
  hadjustment_ = get_hadjustment();
  vadjustment_ = get_vadjustment();
  if (hadjustment_) hChanged_ = hadjustment_->signal_value_changed().connect([this] { if (horizontal()) posicionar(false); });
  if (vadjustment_) vChanged_ = vadjustment_->signal_value_changed().connect([this] { if (!horizontal()) posicionar(false); });
  configureAdjustment();
}

Glib::RefPtr<Gtk::Adjustment> VirtualGridView::axisAdjustment() const { return horizontal() ? hadjustment_ : vadjustment_; }

double VirtualGridView::offset() const {
  auto a = axisAdjustment();
  return a ? a->get_value() / core::currentUiScale() : 0.0;
}

double VirtualGridView::visibleExtent() const { return horizontal() ? logicalWidth_ : logicalHeight_; }

double VirtualGridView::maxOffset() const {
  return std::max(0.0, geometry_.extensao() - visibleExtent());
}

void VirtualGridView::setOffset(double logico) {
  if (auto a = axisAdjustment())
    a->set_value(std::clamp(logico, 0.0, maxOffset()) * core::currentUiScale());
}

void VirtualGridView::configureAdjustment() {
  double s = core::currentUiScale();
  auto eixo = axisAdjustment();
  auto cruzado = horizontal() ? vadjustment_ : hadjustment_;
  double visivel = visibleExtent() * s;
  double total = std::max(geometry_.extensao() * s, visivel);
  if (eixo) {
    double v = std::clamp(eixo->get_value(), 0.0, std::max(0.0, total - visivel));
    eixo->configure(v, 0, total, 40 * s, std::max(1.0, visivel * 0.9), visivel);
  }
  if (cruzado) {
    double c = (horizontal() ? logicalHeight_ : logicalWidth_) * s;
    cruzado->configure(0, 0, c, 1, c, c);
  }
}

void VirtualGridView::setCount(std::size_t n) {
  items_ = n;
  if (focus_ && *focus_ >= n) focus_ = n ? std::optional<std::size_t>(n - 1) : std::nullopt;
  reload();
}

void VirtualGridView::reload() {
  for (auto& c : cells_) c.index.reset();
  forgetMeasurements();
  recompute();
  configureAdjustment();
  // The rows in view first; the overscan after the frame, so a new list's first paint waits
  // for no card nobody sees yet.
  posicionar(false);
  queue_resize();
}

void VirtualGridView::discardCells() {
  if (auto* f = get_focus_child(); f && f != leading_ && f != trailing_) grab_focus();
  auto velhas = std::move(cells_);
  cells_.clear();
  for (auto& c : velhas) c.widget->unparent();  // managed cells end with their parent reference
  queue_resize();
}

void VirtualGridView::replaceChild(Gtk::Widget*& lugar, Gtk::Widget* w) {
  if (lugar == w) return;
  if (lugar) lugar->unparent();
  lugar = w;
  if (w) {
    w->set_parent(*this);
    w->show();
  }
  queue_resize();
}

void VirtualGridView::setLeading(Gtk::Widget* w) { replaceChild(leading_, w); }

void VirtualGridView::setTrailing(Gtk::Widget* w) { replaceChild(trailing_, w); }

void VirtualGridView::scrollToIndex(std::size_t indice, double folga) {
  recompute();
  configureAdjustment();
  setOffset(geometry_.deslocamentoDoIndice(indice, folga, visibleExtent()));
  place();
}

void VirtualGridView::focusIndex(std::size_t indice, bool focar) {
  if (items_ == 0) return;
  focus_ = std::min(indice, items_ - 1);
  setOffset(geometry_.deslocamentoParaMostrar(*focus_, offset(), visibleExtent()));
  if (focar) focusPending_ = true;
  place();
}

void VirtualGridView::moveFocus(std::size_t novo) { focusIndex(novo, true); }

Gtk::Widget* VirtualGridView::cellAt(std::size_t indice) const {
  for (auto& c : cells_)
    if (c.index == indice) return c.widget;
  return nullptr;
}

std::vector<std::size_t> VirtualGridView::boundIndexes() const {
  std::vector<std::size_t> r;
  for (auto& c : cells_)
    if (c.index) r.push_back(*c.index);
  std::sort(r.begin(), r.end());
  return r;
}

double VirtualGridView::extentOf(Gtk::Widget* w, double larguraLogica) const {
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

void VirtualGridView::recompute() {
  auto a = get_allocation();
  double s = core::currentUiScale();
  logicalWidth_ = std::max(1, a.get_width()) / s;
  logicalHeight_ = std::max(1, a.get_height()) / s;
  VirtualGridLayout layout = definition_.layout ? definition_.layout(logicalWidth_) : VirtualGridLayout{};
  layout.eixo = definition_.axis;
  leadingExtent_ = extentOf(leading_, logicalWidth_);
  trailingExtent_ = extentOf(trailing_, logicalWidth_);
  geometry_ = GridGeometry(layout, items_, leadingExtent_, trailingExtent_);
}

void VirtualGridView::allocateChild(Gtk::Widget& w, double x, double y, double largura, double altura) {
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

void VirtualGridView::allocateCell(Cell& c, double x, double y, double largura, double altura) {
  const double s = core::currentUiScale();
  const int lw = std::max(1, int(std::lround(largura * s)));
  const int lh = std::max(1, int(std::lround(altura * s)));
  // Cell sizes come from the layout alone: a scroll moves a measured cell without asking it
  // again (its labels are not shaped anew).
  if (c.measuredWidth == lw && c.measuredHeight == lh) {
    Gtk::Allocation a(int(std::lround(x * s)), int(std::lround(y * s)), c.widget->get_allocated_width(), lh);
    c.widget->size_allocate(a);
    return;
  }
  allocateChild(*c.widget, x, y, largura, altura);
  c.measuredWidth = lw;
  c.measuredHeight = lh;
}

void VirtualGridView::forgetMeasurements() {
  for (auto& c : cells_) c.measuredWidth = c.measuredHeight = 0;
}

void VirtualGridView::place() { posicionar(!overscanTicker_.running()); }

void VirtualGridView::posicionar(bool comAntecipadas) {
  if (placing_) return;
  placing_ = true;
  const double desl = offset(), visivel = visibleExtent();
  const IndexRange faixa = geometry_.visiveis(desl, visivel, definition_.rowsBehind, definition_.rowsAhead);
  const IndexRange vistas = geometry_.visiveis(desl, visivel);

  // The cells whose index left the range go back to the pool; a focused one hands the focus to
  // the view first, so its ring never shows on the item it is bound to next.
  std::vector<std::size_t> livres;
  std::vector<bool> ocupado(faixa.vazia() ? 0 : faixa.fim - faixa.inicio, false);
  for (std::size_t k = 0; k < cells_.size(); ++k) {
    auto& c = cells_[k];
    if (c.index && faixa.contem(*c.index)) {
      ocupado[*c.index - faixa.inicio] = true;
      continue;
    }
    if (get_focus_child() == c.widget) grab_focus();
    c.index.reset();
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
      Gtk::Widget* w = definition_.factory ? definition_.factory() : nullptr;
      if (!w) break;
      w->set_parent(*this);
      w->show();
      cells_.push_back({w, std::nullopt});
      k = cells_.size() - 1;
    }
    auto& c = cells_[k];
    c.index = i;
    c.measuredWidth = c.measuredHeight = 0;
    if (definition_.bind) definition_.bind(*c.widget, i);
    ++bindCount_;
    c.widget->set_child_visible(true);
  }
  // Parked cells are unmapped: their picture requests are cancelled.
  for (; proximoLivre < livres.size(); ++proximoLivre) cells_[livres[proximoLivre]].widget->set_child_visible(false);
  // The rest after the frame, on its tick: an idle below the redraws would wait as long as slow
  // frames keep coming, and the cells would stay unbound.
  // While the offset moves further in a frame than the overscan reaches, rows bound ahead would
  // be gone before they were seen: the overscan waits until the scroll slows down or stops.
  if (faltam && !overscanTicker_.running()) {
    offsetAtTick_ = desl;
    overscanTicker_.start([this](gint64 decorridoUs) {
      const double agora = offset();
      const double salto = std::abs(agora - offsetAtTick_);
      offsetAtTick_ = agora;
      if (decorridoUs == 0) return true;
      if (salto > geometry_.passo() * double(std::max<std::size_t>(1, definition_.rowsAhead))) return true;
      overscanTicker_.stop();
      posicionar(true);
      return false;
    });
  }
  else if (!faltam && comAntecipadas)
    overscanTicker_.stop();

  const bool h = horizontal();
  for (auto& c : cells_) {
    if (!c.index) continue;
    auto r = geometry_.celula(*c.index);
    if (h) allocateCell(c, r.x - desl, r.y, r.largura, r.altura);
    else allocateCell(c, r.x, r.y - desl, r.largura, r.altura);
  }
  if (leading_ && leading_->get_visible()) {
    if (h) allocateChild(*leading_, -desl, 0, leadingExtent_, logicalHeight_);
    else allocateChild(*leading_, 0, -desl, logicalWidth_, leadingExtent_);
  }
  if (trailing_ && trailing_->get_visible()) {
    double p = geometry_.inicioDoFinal() - desl;
    if (h) allocateChild(*trailing_, p, 0, trailingExtent_, logicalHeight_);
    else allocateChild(*trailing_, 0, p, logicalWidth_, trailingExtent_);
  }
  placing_ = false;
  if (focusPending_ || has_focus()) focusCellOfIndex();
  queue_draw();
}

void VirtualGridView::focusCellOfIndex() {
  if (!focus_) return;
  auto* w = cellAt(*focus_);
  if (!w || !get_mapped()) return;
  bool pendente = focusPending_;
  focusPending_ = false;
  if (pendente || has_focus()) w->grab_focus();
}

void VirtualGridView::on_set_focus_child(Gtk::Widget* filho) {
  Gtk::Container::on_set_focus_child(filho);
  if (!filho || filho == leading_ || filho == trailing_) return;
  for (auto& c : cells_)
    if (c.widget == filho && c.index) focus_ = c.index;
}

void VirtualGridView::forall_vfunc(gboolean, GtkCallback callback, gpointer dados) {
  // Copies first: a callback may remove the child it is given.
  std::vector<Gtk::Widget*> filhos;
  filhos.reserve(cells_.size() + 2);
  if (leading_) filhos.push_back(leading_);
  for (auto& c : cells_) filhos.push_back(c.widget);
  if (trailing_) filhos.push_back(trailing_);
  for (auto* w : filhos) callback(w->gobj(), dados);
}

void VirtualGridView::on_add(Gtk::Widget* filho) {
  // Cells come from the factory; add() puts a widget after the cells.
  setTrailing(filho);
}

void VirtualGridView::on_remove(Gtk::Widget* filho) {
  if (filho == leading_) leading_ = nullptr;
  else if (filho == trailing_) trailing_ = nullptr;
  else {
    auto it = std::find_if(cells_.begin(), cells_.end(), [&](const Cell& c) { return c.widget == filho; });
    if (it == cells_.end()) return;
    cells_.erase(it);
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
  natural = horizontal() ? core::scaledPx(geometry_.layout().margemSuperior + geometry_.layout().alturaDaCelula)
                         : core::scaledPx(400);
}

void VirtualGridView::get_preferred_height_for_width_vfunc(int, int& minimo, int& natural) const {
  get_preferred_height_vfunc(minimo, natural);
}

void VirtualGridView::on_size_allocate(Gtk::Allocation& a) {
  const auto antes = get_allocation();
  set_allocation(a);
  if (window_) window_->move_resize(a.get_x(), a.get_y(), a.get_width(), a.get_height());
  // Only another size measures every cell again. The same size comes back whenever a cell's
  // text changes (a label queues a resize up to the window): newly bound cells are measured
  // anyway, and a measured cell's size comes from the layout, its children laid out again by
  // its own allocation.
  if (antes.get_width() != a.get_width() || antes.get_height() != a.get_height()) forgetMeasurements();
  recompute();
  configureAdjustment();
  place();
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
  window_ = Gdk::Window::create(get_parent_window(), &attr, GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL);
  set_window(window_);
  register_window(window_);
}

void VirtualGridView::on_unrealize() {
  Gtk::Container::on_unrealize();  // unregisters and destroys the window
  window_.reset();
}

void VirtualGridView::on_map() {
  Gtk::Container::on_map();
  if (focusPending_) focusCellOfIndex();
}

bool VirtualGridView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  return Gtk::Container::on_draw(cr);
}

bool VirtualGridView::on_key_press_event(GdkEventKey* ev) {
  if (ev->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) return false;
  if (items_ == 0) return false;
  // Keys from the leading or trailing widgets are theirs.
  auto* filho = get_focus_child();
  if (filho && (filho == leading_ || filho == trailing_)) return false;
  std::size_t atual = focus_.value_or(geometry_.visiveis(offset(), visibleExtent()).inicio);
  const bool h = horizontal();
  std::optional<std::size_t> novo;
  switch (ev->keyval) {
    case GDK_KEY_Left: case GDK_KEY_KP_Left:
      if (atual == 0 || (!h && atual % geometry_.colunas() == 0)) return false;
      novo = geometry_.indiceAoLado(atual, -1);
      break;
    case GDK_KEY_Right: case GDK_KEY_KP_Right:
      if (atual + 1 >= items_ || (!h && (atual + 1) % geometry_.colunas() == 0)) return false;
      novo = geometry_.indiceAoLado(atual, +1);
      break;
    case GDK_KEY_Up: case GDK_KEY_KP_Up:
      if (h || atual < std::size_t(geometry_.colunas())) return false;
      novo = geometry_.indiceAcima(atual, -1);
      break;
    case GDK_KEY_Down: case GDK_KEY_KP_Down:
      if (h || atual / geometry_.colunas() + 1 >= geometry_.linhas()) return false;
      novo = geometry_.indiceAcima(atual, +1);
      break;
    case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: novo = geometry_.indiceDaPagina(atual, -1, visibleExtent()); break;
    case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: novo = geometry_.indiceDaPagina(atual, +1, visibleExtent()); break;
    case GDK_KEY_Home: case GDK_KEY_KP_Home: novo = 0; break;
    case GDK_KEY_End: case GDK_KEY_KP_End: novo = items_ - 1; break;
    default: return false;
  }
  moveFocus(*novo);
  return true;
}

bool VirtualGridView::on_focus(Gtk::DirectionType direcao) {
  const bool tab = direcao == Gtk::DIR_TAB_FORWARD || direcao == Gtk::DIR_TAB_BACKWARD;
  const bool paraTras = direcao == Gtk::DIR_TAB_BACKWARD || direcao == Gtk::DIR_UP || direcao == Gtk::DIR_LEFT;
  auto* filho = get_focus_child();
  enum Parte { nenhuma = -1, inicio = 0, grade = 1, fim = 2 };
  Parte atual = nenhuma;
  if (filho && filho == leading_) atual = inicio;
  else if (filho && filho == trailing_) atual = fim;
  else if (filho || has_focus()) atual = grade;

  auto tentar = [&](Parte p) -> bool {
    if (p == inicio) return leading_ && leading_->get_visible() && leading_->child_focus(direcao);
    if (p == fim) return trailing_ && trailing_->get_visible() && trailing_->child_focus(direcao);
    if (items_ == 0) return false;
    if (!focus_) focus_ = geometry_.visiveis(offset(), visibleExtent()).inicio;
    focusIndex(*focus_, true);
    if (auto* w = cellAt(*focus_)) {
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
