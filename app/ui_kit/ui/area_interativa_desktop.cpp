/*
 * Turns GTK pointer, key and focus events into one interaction state and a few callbacks. Pointer
 * and focus handlers update a flag or the tap recogniser and then call atualizar(), which, when
 * the state differs from the last one, sets the style classes, calls the builder and starts the
 * ring's fade. A release goes through the recogniser, which picks the callback; nested areas share
 * the last handled contact, so an inner one that takes a click keeps it from those around it. The
 * ring lies outside the allocation, so the clip and the surrounding layout must leave room for it.
 */
#include "app/ui_kit/ui/area_interativa_desktop.hpp"

#include "app/ui_kit/ui/desenho.hpp"

#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"

namespace narvo::ui_kit {

namespace {
constexpr double duracaoDoAnel = 90000;  // microseconds

void alternarClasse(Gtk::Widget* w, const char* classe, bool ligada) {
  // There may be no child, as when the constructor first sets the options.
  if (!w) return;
  auto ctx = w->get_style_context();
  if (ligada) ctx->add_class(classe);
  else ctx->remove_class(classe);
}

}  // namespace

int extensaoDoAnel(const AnelDeFocoDesktop& anel) {
  // Rounded up so a fractional zoom does not cut the ring: the default gap 2 and width 2 give 4
  // pixels at zoom 1 and 5 at zoom 1.25.
  return int(std::ceil(core::scaled(anel.folga + anel.largura)));
}

Gtk::Widget& comFolgaParaOAnel(Gtk::Widget& filho) {
  const int e = extensaoDoAnel(AnelDeFocoDesktop{}) + 1;
  auto* caixa = Gtk::manage(new Gtk::Box());
  caixa->set_border_width(e);
  caixa->set_halign(filho.get_halign());
  caixa->set_valign(filho.get_valign());
  caixa->set_hexpand(filho.get_hexpand());
  caixa->set_vexpand(filho.get_vexpand());
  // The border takes its share out of the margin: at zoom 1, e is 5, so a margin of 12 becomes 7
  // plus the border's 5. Margins of at least e keep the child in place; smaller ones stop at 0.
  caixa->set_margin_start(std::max(0, filho.get_margin_start() - e));
  caixa->set_margin_end(std::max(0, filho.get_margin_end() - e));
  caixa->set_margin_top(std::max(0, filho.get_margin_top() - e));
  caixa->set_margin_bottom(std::max(0, filho.get_margin_bottom() - e));
  // Cleared after the box has copied them, or the margins would count twice.
  filho.property_margin() = 0;
  filho.set_halign(Gtk::ALIGN_FILL);
  filho.set_valign(Gtk::ALIGN_FILL);
  caixa->pack_start(filho, true, true);
  caixa->show();
  return *caixa;
}

AreaInterativaDesktop::AreaInterativaDesktop(InteractiveAreaOptions opcoes) {
  // With no visible window the area paints on its parent's window, which lets the ring reach
  // outside its own box.
  set_visible_window(false);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK |
             Gdk::LEAVE_NOTIFY_MASK | Gdk::KEY_PRESS_MASK | Gdk::FOCUS_CHANGE_MASK);
  signal_grab_broken_event().connect(sigc::mem_fun(*this, &AreaInterativaDesktop::aoPerderCaptura), false);
  definirOpcoes(std::move(opcoes));
}

AreaInterativaDesktop::~AreaInterativaDesktop() = default;

void AreaInterativaDesktop::definirOpcoes(InteractiveAreaOptions opcoes) {
  opcoes_ = std::move(opcoes);
  set_can_focus(opcoes_.enabled);
  if (!opcoes_.enabled) {
    // Drops a press begun while enabled, so its release cannot fire a callback if the area is
    // enabled again in between.
    toque_.cancel();
  }
  // Only on a change: each set asks GTK for a tooltip query, a round trip to the X server, and
  // a grid sets the options of every cell it re-binds while it scrolls.
  if (!opcoes_.tooltip.empty()) {
    if (!get_has_tooltip() || get_tooltip_text() != opcoes_.tooltip) set_tooltip_text(opcoes_.tooltip);
  } else if (get_has_tooltip()) {
    set_has_tooltip(false);
  }
  auto acc = get_accessible();
  if (acc) {
    if (opcoes_.onTap) acc->set_role(Atk::ROLE_PUSH_BUTTON);
    if (!opcoes_.semanticLabel.empty()) acc->set_name(opcoes_.semanticLabel);
  }
  atualizar();
}

void AreaInterativaDesktop::definirHabilitado(bool habilitado) {
  // Works on a copy passed through definirOpcoes(), so focusability, the pending press and the
  // style classes change along with the flag.
  auto o = opcoes_;
  o.enabled = habilitado;
  definirOpcoes(std::move(o));
}

void AreaInterativaDesktop::definirConstrutor(Construtor construtor) {
  construtor_ = std::move(construtor);
  // With no last state, atualizar() cannot return early, so the new builder is called now even if
  // nothing changed.
  ultimoEstado_.reset();
  atualizar();
}

void AreaInterativaDesktop::definirAnel(AnelDeFocoDesktop anel) {
  anel_ = anel;
  // The clip depends on the ring's extent and is set in on_size_allocate(), so a new ring needs a
  // new allocation.
  queue_resize();
}

EstadoDaInteracao AreaInterativaDesktop::estado() const {
  EstadoDaInteracao e;
  e.enabled = opcoes_.enabled;
  // The raw flags go on following pointer and focus while disabled and are only masked here, so
  // enabling the area under a resting pointer shows hover at once.
  e.hovered = opcoes_.enabled && hovered_;
  e.focused = opcoes_.enabled && temFoco_;
  e.pressed = opcoes_.enabled && toque_.pressed();
  return e;
}

void AreaInterativaDesktop::atualizar() {
  auto e = estado();
  if (ultimoEstado_ && *ultimoEstado_ == e) return;
  bool focoMudou = !ultimoEstado_ || ultimoEstado_->focused != e.focused;
  // Stored before the builder runs, so a builder that leads back here is compared with the new
  // state and does not repeat the same change.
  ultimoEstado_ = e;
  for (Gtk::Widget* w : {static_cast<Gtk::Widget*>(this), get_child()}) {
    alternarClasse(w, "hover", e.hovered);
    alternarClasse(w, "foco", e.focused);
    alternarClasse(w, "pressionado", e.pressed);
    alternarClasse(w, "desabilitado", !e.enabled);
  }
  if (construtor_) construtor_(e);
  if (focoMudou && anel_) animarAnel();
}

void AreaInterativaDesktop::animarAnel() {
  // A fade needs frames, so an unmapped area takes the final opacity directly.
  if (!get_mapped()) {
    tiqueDoAnel_.stop();
    opacidadeDoAnel_ = estado().focused ? 1 : 0;
    return;
  }
  // A reversal mid-fade starts from the opacity shown now.
  const double inicial = opacidadeDoAnel_;
  tiqueDoAnel_.start([this, inicial](gint64 decorrido) {
    double alvo = estado().focused ? 1 : 0;
    // Fading in from 0, 45 ms gives 0.5; losing focus then fades from 0.5 to 0 over a full 90 ms.
    double t = std::min(1.0, decorrido / duracaoDoAnel);
    opacidadeDoAnel_ = inicial + (alvo - inicial) * t;
    queue_draw();
    return t < 1;
  });
}

void AreaInterativaDesktop::on_map() {
  Gtk::EventBox::on_map();
  // Mapping can happen again after a hide, and the flag keeps later ones from taking the focus
  // back.
  if (opcoes_.autofocus && opcoes_.enabled && !autofocoFeito_) {
    autofocoFeito_ = true;
    grab_focus();
  }
}

Ponto AreaInterativaDesktop::naJanela(double xRaiz, double yRaiz) const {
  // Root coordinates to the toplevel's, so positions agree with the modal layer.
  auto* top = const_cast<AreaInterativaDesktop*>(this)->get_toplevel();
  int ox = 0, oy = 0;
  // With the toplevel's origin at (100, 50), root (130, 90) becomes (30, 40). Without a window the
  // root coordinates are returned unchanged.
  if (top && top->get_window()) top->get_window()->get_origin(ox, oy);
  return Ponto{xRaiz - ox, yRaiz - oy};
}

namespace {
Contato contatoDe(GdkEventButton* ev) {
  Contato c;
  // GTK has no contact ids for the mouse; the event time and button tell contacts apart and are
  // the same for every target the event propagates through.
  c.ponteiro = (std::int64_t(ev->time) << 8) | ev->button;
  // Dividing by the zoom makes the drag and double-tap distances hold at every scale: 30 pixels at
  // 1.5 count as 20.
  double s = core::currentUiScale();
  c.posicao = Ponto{ev->x_root / s, ev->y_root / s};
  c.botoes = ev->button == 1 ? unsigned(botaoPrimario) : ev->button == 3 ? unsigned(botaoSecundario)
            : ev->button == 2 ? unsigned(botaoDoMeio) : 0u;
  auto* dev = gdk_event_get_source_device(reinterpret_cast<GdkEvent*>(ev));
  c.toque = dev && (gdk_device_get_source(dev) == GDK_SOURCE_TOUCHSCREEN || gdk_device_get_source(dev) == GDK_SOURCE_PEN);
  return c;
}
}  // namespace

bool AreaInterativaDesktop::on_button_press_event(GdkEventButton* ev) {
  // Double and triple clicks come as extra events; the tap rule keeps its own timing.
  if (ev->type != GDK_BUTTON_PRESS) return false;
  if (!opcoes_.enabled) return false;
  toque_.press(contatoDe(ev), true);
  atualizar();
  // Left to propagate: enclosing targets record the press too and take the release when this
  // one has no handler for it.
  return false;
}

bool AreaInterativaDesktop::on_button_release_event(GdkEventButton* ev) {
  if (!opcoes_.enabled) return false;
  HandlersDisponiveis h{bool(opcoes_.onTap), bool(opcoes_.onDoubleTap), bool(opcoes_.onSecondaryTap)};
  auto c = contatoDe(ev);
  auto reacao = toque_.release(c, true, h, g_get_monotonic_time());
  // Runs before the callback, so the pressed look is gone by the time the action starts.
  atualizar();
  switch (reacao) {
    case Reacao::nenhuma: {
      // Handled by an inner target (same contact id): stop here as well.
      auto& ultimo = ultimoPonteiroTratado();
      // Also true when this area took the contact but had nothing to run, as with the first tap
      // where only onDoubleTap is set; enclosing areas then leave it alone.
      return ultimo && *ultimo == c.ponteiro;
    }
    case Reacao::toque:
      if (opcoes_.onTap) opcoes_.onTap();
      return true;
    case Reacao::toqueDuplo:
      if (opcoes_.onDoubleTap) opcoes_.onDoubleTap();
      return true;
    case Reacao::toqueSecundario:
      // Uses the raw event position, not the contact's, because the callback expects window pixels
      // without the zoom divided out.
      if (opcoes_.onSecondaryTap) opcoes_.onSecondaryTap(naJanela(ev->x_root, ev->y_root));
      return true;
  }
  return true;
}

bool AreaInterativaDesktop::aoPerderCaptura(GdkEventGrabBroken*) {
  // The release may never arrive once the grab is lost, so the press is dropped here to keep the
  // area from staying pressed.
  toque_.cancel();
  atualizar();
  return false;
}

void AreaInterativaDesktop::aplicarCursor(GdkWindow* janela) {
  if (!janela) return;
  std::string nome;
  // An explicit name wins even while disabled; the pointer is chosen only for an enabled area with
  // some action.
  if (opcoes_.cursor) nome = *opcoes_.cursor;
  else if (opcoes_.enabled && (opcoes_.onTap || opcoes_.onDoubleTap || opcoes_.onSecondaryTap)) nome = "pointer";
  if (nome.empty()) {
    gdk_window_set_cursor(janela, nullptr);  // the cursor of what lies beneath
    return;
  }
  GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(janela), nome.c_str());
  gdk_window_set_cursor(janela, cursor);
  // The window holds its own reference, so this one is released. An unknown name gives null, which
  // leaves the parent's cursor in place.
  if (cursor) g_object_unref(cursor);
}

bool AreaInterativaDesktop::on_enter_notify_event(GdkEventCrossing* ev) {
  // Applied on every entry, so a cursor changed in the options shows the next time the pointer
  // comes in.
  aplicarCursor(ev->window);
  if (!hovered_) {
    hovered_ = true;
    atualizar();
  }
  return false;
}

bool AreaInterativaDesktop::on_leave_notify_event(GdkEventCrossing* ev) {
  // Moving onto an inner target's window keeps the pointer over this one.
  if (ev->detail == GDK_NOTIFY_INFERIOR) return false;
  if (hovered_) {
    hovered_ = false;
    atualizar();
  }
  return false;
}

bool AreaInterativaDesktop::on_key_press_event(GdkEventKey* ev) {
  // Unhandled keys travel up from a focused descendant, so without the focus check Enter in an
  // inner control would trigger this area's tap.
  if (!opcoes_.enabled || !has_focus()) return Gtk::EventBox::on_key_press_event(ev);
  // The mask drops lock keys such as Caps Lock and Num Lock, so Enter with either on still counts
  // as unmodified.
  auto mods = ev->state & gtk_accelerator_get_default_mod_mask();
  switch (ev->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
      if (mods == 0 && opcoes_.onTap) {
        opcoes_.onTap();
        return true;
      }
      break;
    case GDK_KEY_Menu:
      if (mods == 0 && opcoes_.onSecondaryTap) {
        abrirMenuNoCentro();
        return true;
      }
      break;
    case GDK_KEY_F10:
      if (mods == GDK_SHIFT_MASK && opcoes_.onSecondaryTap) {
        abrirMenuNoCentro();
        return true;
      }
      break;
    default:
      break;
  }
  return Gtk::EventBox::on_key_press_event(ev);
}

void AreaInterativaDesktop::abrirMenuNoCentro() {
  // Checks for a handler but not for enabled, which the key handler has already done before
  // calling.
  if (!opcoes_.onSecondaryTap) return;
  auto a = get_allocation();
  if (a.get_width() <= 0 || a.get_height() <= 0) return;
  auto* top = get_toplevel();
  int x = 0, y = 0;
  // The centre is converted to toplevel coordinates, the space right clicks report in: a 200 x 40
  // box uses its point (100, 20). It fails when the two share no realized ancestor, and then
  // nothing opens.
  if (!top || !translate_coordinates(*top, a.get_width() / 2, a.get_height() / 2, x, y)) return;
  opcoes_.onSecondaryTap(Ponto{double(x), double(y)});
}

bool AreaInterativaDesktop::on_focus_in_event(GdkEventFocus* ev) {
  temFoco_ = true;
  atualizar();
  return Gtk::EventBox::on_focus_in_event(ev);
}

bool AreaInterativaDesktop::on_focus_out_event(GdkEventFocus* ev) {
  temFoco_ = false;
  atualizar();
  return Gtk::EventBox::on_focus_out_event(ev);
}

void AreaInterativaDesktop::on_size_allocate(Gtk::Allocation& a) {
  Gtk::EventBox::on_size_allocate(a);
  if (!anel_) return;
  // The ring lies outside the box; widen the clip so the parent lets it be drawn.
  int e = extensaoDoAnel(*anel_) + 1;
  // At zoom 1 the default ring has e = 5, one pixel of it spare for antialiasing, so a 100 x 40
  // box gets a 110 x 50 clip.
  Gtk::Allocation clip(a.get_x() - e, a.get_y() - e, a.get_width() + 2 * e, a.get_height() + 2 * e);
  set_clip(clip);
}

bool AreaInterativaDesktop::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // The child is drawn first, so the ring ends up on top.
  bool r = Gtk::EventBox::on_draw(cr);
  if (anel_ && opacidadeDoAnel_ > 0.001) {
    auto a = get_allocation();
    double s = core::currentUiScale();
    double w = anel_->largura * s, g = anel_->folga * s;
    // A stroke is centred on its path, so the path runs half a width beyond the gap: 2 + 1 = 3
    // pixels out by default, with the line covering 2 to 4.
    double meia = g + w / 2;
    double x = -meia, y = -meia, lw = a.get_width() + 2 * meia, lh = a.get_height() + 2 * meia;
    // The corner grows by the same distance to stay parallel to the child's, 8 + 3 = 11 by
    // default; a circular ring takes half its shorter side.
    double raio = anel_->circular ? std::min(lw, lh) / 2 : (anel_->raio * s + g + w / 2);
    cr->save();
    caminhoArredondado(cr, x, y, lw, lh, raio);
    cr->set_source_rgba(1, 1, 1, opacidadeDoAnel_);
    cr->set_line_width(w);
    cr->stroke();
    cr->restore();
  }
  return r;
}

}  // namespace narvo::ui_kit
