/*
 * Shows one titled strip of cards and keeps its arrows and title button in step with hover and
 * scroll. The options live in opcoes_, and the callbacks handed to the virtual grid and the button
 * read them there when called, so update changes the data without rebuilding the strip. Offset and
 * range changes arrive through the strip's adjustment and end in updateArrows, which stores what
 * the position allows; aplicarSetas then combines that with the hover flag. The arrow step, the
 * drag and the button fade each work from a starting value noted when they begin.
 */
#include "app/browse/ui/content_row.hpp"

#include <gtkmm/adjustment.h>
#include <gtkmm/settings.h>

#include <algorithm>
#include <cmath>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/descarte_de_filhos.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/seta_da_fileira.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "app/ui_kit/ui/virtual_grid_view.hpp"

namespace narvo::browse {

namespace {
constexpr double kMargemDaFileira = 32;
constexpr double kEspacoAposCartao = 16;
constexpr double kOpacidadeEmRepouso = 0.55;
constexpr gint64 kFadeDoBotaoUs = 120000;
}  // namespace

// opcoes is moved away in the first initialiser, so the clock is read from opcoes_. This relies on
// opcoes_ being declared before clock_ in the class.
ContentRow::ContentRow(OpcoesDaFileira opcoes)
    : opcoes_(std::move(opcoes)), clock_(opcoes_.clock ? opcoes_.clock : &core::defaultClock()) {
  get_style_context()->add_class("nv-content-row");
  // Its own window, so moving onto a card (a window inside) reads as staying inside.
  set_visible_window(true);
  add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);

  // Title line: 36 px, 32 px at both ends.
  linhaDoTitulo_.set_size_request(-1, core::scaledPx(36));
  linhaDoTitulo_.set_margin_start(core::scaledPx(kMargemDaFileira));
  linhaDoTitulo_.set_margin_end(core::scaledPx(kMargemDaFileira));
  titulo_.set_xalign(0);
  titulo_.set_ellipsize(Pango::ELLIPSIZE_END);
  titulo_.set_valign(Gtk::ALIGN_CENTER);
  ui_kit::estiloProprio(titulo_, "color: #F5F5F7; font-weight: 600; letter-spacing: -0.1px; font-size: " +
                                     ui_kit::cssPxDeTexto(17, core::currentUiScale()) + ";");
  linhaDoTitulo_.pack_start(titulo_, Gtk::PACK_EXPAND_WIDGET);
  coluna_.pack_start(linhaDoTitulo_, Gtk::PACK_SHRINK);

  ui_kit::VirtualGridDefinition d;
  d.axis = ui_kit::GridAxis::horizontal;
  // These callbacks capture this rather than copies of the options, so a count or size given later
  // to update is served by the same grid. An empty fabrica yields a null card and an empty ligar
  // binds nothing.
  d.layout = [this](double) { return layout(); };
  d.factory = [this]() -> Gtk::Widget* { return opcoes_.fabrica ? opcoes_.fabrica() : nullptr; };
  d.bind = [this](Gtk::Widget& w, std::size_t i) {
    if (opcoes_.ligar) opcoes_.ligar(w, i);
  };
  d.rowsBehind = 2;  // cards, for a strip
  d.rowsAhead = 3;
  d.speedFactor = kFatorDeVelocidadeDaFileira;
  faixa_ = Gtk::manage(new ui_kit::VirtualGrid(std::move(d)));
  faixa_->set_margin_top(core::scaledPx(8));
  sobreposicao_.add(*faixa_);
  esquerda_ = Gtk::manage(new ui_kit::SetaDaFileira(-1, false, [this] { scrollBy(-1); }));
  direita_ = Gtk::manage(new ui_kit::SetaDaFileira(+1, false, [this] { scrollBy(+1); }));
  esquerda_->set_halign(Gtk::ALIGN_START);
  direita_->set_halign(Gtk::ALIGN_END);
  esquerda_->set_margin_top(core::scaledPx(8));
  direita_->set_margin_top(core::scaledPx(8));
  sobreposicao_.add_overlay(*esquerda_);
  sobreposicao_.add_overlay(*direita_);
  coluna_.pack_start(sobreposicao_, Gtk::PACK_SHRINK);
  add(coluna_);

  auto ajuste = faixa_->get_hadjustment();
  // The value changes when the strip scrolls; the other signal reports a changed range, as after a
  // resize or a new card count, which can enable or end an arrow without any scrolling.
  valor_ = ajuste->signal_value_changed().connect([this] { updateArrows(); });
  limites_ = ajuste->signal_changed().connect([this] { updateArrows(); });

  // Dragging the strip: claimed only past the drag threshold, so a click still reaches a card.
  arrasto_ = Gtk::GestureDrag::create(faixa_->view());
  arrasto_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  arrasto_->signal_drag_begin().connect([this](double, double) {
    // Each drag update is worked out from this starting offset, so rounding does not add up over
    // many small movements.
    inicioDoArrasto_ = faixa_->offset();
    arrastando_ = false;
  });
  arrasto_->signal_drag_update().connect([this](double dx, double) {
    int limiar = 8;
    if (auto c = faixa_->get_settings()) limiar = c->property_gtk_dnd_drag_threshold().get_value();
    if (!arrastando_ && std::abs(dx) < limiar) return;
    if (!arrastando_) {
      arrastando_ = true;
      // A running arrow step would overwrite the dragged offset on its next tick, so it ends
      // before the drag takes over.
      tique_.stop();
      arrasto_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
    }
    // dx is in screen pixels and the offset in unscaled units. At scale 2, starting from offset
    // 200, a drag 100 px to the left (dx = -100) gives 200 + 50 = 250.
    faixa_->setOffset(inicioDoArrasto_ - dx / core::currentUiScale());
  });
  arrasto_->signal_drag_end().connect([this](double, double) { arrastando_ = false; });

  aplicarOpcoes();
  show_all();
  agendarConferencia();
}

ContentRow::~ContentRow() {
  valor_.disconnect();
  limites_.disconnect();
  // The pending tick callback captures this, so it must not outlive the row.
  if (conferencia_ && gobj()) remove_tick_callback(conferencia_);
}

ui_kit::VirtualGridLayout ContentRow::layout() const {
  ui_kit::VirtualGridLayout l;
  l.axis = ui_kit::GridAxis::horizontal;
  l.cellWidth = opcoes_.itemWidth;
  l.cellHeight = opcoes_.itemHeight;
  l.columnGap = kEspacoAposCartao;
  l.leadingMargin = kMargemDaFileira;
  l.trailingMargin = kMargemDaFileira;
  l.topMargin = 12;
  return l;
}

void ContentRow::update(OpcoesDaFileira opcoes) {
  // Options without a clock keep the one held so far.
  if (!opcoes.clock) opcoes.clock = opcoes_.clock;
  opcoes_ = std::move(opcoes);
  aplicarOpcoes();
  agendarConferencia();
}

void ContentRow::aplicarOpcoes() {
  titulo_.set_text(opcoes_.title);
  faixa_->smoothScroll().definirRodaVerticalParaAPagina(opcoes_.rodaVerticalRolaAPagina);
  faixa_->set_name("fileira:" + opcoes_.rowKey);
  // At scale 1, cards 200 high ask for a strip of 226; layout() puts 12 of the extra 26 above the
  // cards.
  faixa_->set_size_request(-1, core::scaledPx(opcoes_.itemHeight + 26));
  // The button needs both a label and a handler; losing either one removes it.
  const bool comAcao = opcoes_.actionLabel && opcoes_.onAction;
  if (comAcao && !acao_) {
    ui_kit::ButtonOptions b;
    b.label = *opcoes_.actionLabel;
    b.onPressed = [this] {
      if (opcoes_.onAction) opcoes_.onAction();
    };
    b.variant = ui_kit::VarianteDoBotao::fantasma;
    b.compact = true;
    acao_ = Gtk::manage(new ui_kit::BotaoDesktop(b));
    acao_->set_valign(Gtk::ALIGN_CENTER);
    // A button made while the row is already hovered starts at the row's current opacity.
    acao_->set_opacity(opacidadeDoBotao_);
    linhaDoTitulo_.pack_end(*acao_, Gtk::PACK_SHRINK);
    acao_->show_all();
  } else if (!comAcao && acao_) {
    ui_kit::discardChild(linhaDoTitulo_, *acao_);
    acao_ = nullptr;
  }
  faixa_->setCount(opcoes_.itemCount);
}

void ContentRow::agendarConferencia() {
  // One check at a time is enough: it reads the strip's state when it runs, so it covers every
  // update made before it.
  if (conferencia_) return;
  // After the next frame: the strip has its size by then.
  conferencia_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
    // Returning false ends the callback, so the id is cleared here; otherwise the destructor would
    // remove a callback that is gone and no new check could be scheduled.
    conferencia_ = 0;
    updateArrows();
    return false;
  });
}

void ContentRow::updateArrows() {
  // GTK reports a width of 1 before the first allocation, when the offsets say nothing useful yet.
  if (faixa_->get_allocated_width() <= 1) return;
  SetasDaFileira novas = setasDaFileira(faixa_->offset(), faixa_->maxOffset());
  if (novas == setas_) return;
  setas_ = novas;
  ++mudancasDasSetas_;
  aplicarSetas();
}

void ContentRow::aplicarSetas() {
  esquerda_->definirVisivel(hovered_ && setas_.esquerda);
  direita_->definirVisivel(hovered_ && setas_.direita);
}

void ContentRow::scrollBy(int direcao) {
  if (faixa_->get_allocated_width() <= 1) return;
  const double de = faixa_->offset();
  const double para = alvoDoPassoDaFileira(de, faixa_->visibleExtent(), faixa_->maxOffset(), direcao);
  const auto inicio = clock_->now();
  // Start, target and time are fixed at the click, and each tick derives the offset from the
  // elapsed time, so dropped frames do not lengthen the step. The offset is set before the end
  // test, so the last tick still writes its value.
  tique_.start([this, de, para, inicio](gint64) {
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(clock_->now() - inicio).count();
    faixa_->setOffset(valorDoPassoDaFileira(de, para, us));
    return us < kDuracaoDoPassoDaFileiraUs;
  });
}

void ContentRow::setHovered(bool hovered) {
  if (hovered == hovered_) return;
  hovered_ = hovered;
  aplicarSetas();
  animarBotao();
}

void ContentRow::animarBotao() {
  if (!acao_) return;
  // Fading from the current opacity avoids a jump when the pointer turns back midway. From 0.55 to
  // 1.0, 60 ms gives t = 0.5 and an opacity of 0.775.
  const double de = opacidadeDoBotao_, para = hovered_ ? 1.0 : kOpacidadeEmRepouso;
  if (!get_mapped()) {
    opacidadeDoBotao_ = para;
    acao_->set_opacity(para);
    return;
  }
  tiqueDoBotao_.start([this, de, para](gint64 us) {
    double t = std::min(1.0, double(us) / kFadeDoBotaoUs);
    opacidadeDoBotao_ = de + (para - de) * t;
    // aplicarOpcoes may have discarded the button during the fade.
    if (acao_) acao_->set_opacity(opacidadeDoBotao_);
    return t < 1.0;
  });
}

bool ContentRow::on_enter_notify_event(GdkEventCrossing* ev) {
  setHovered(true);
  return Gtk::EventBox::on_enter_notify_event(ev);
}

bool ContentRow::on_leave_notify_event(GdkEventCrossing* ev) {
  // Moving onto a card (a window inside the row) is no exit.
  if (ev->detail != GDK_NOTIFY_INFERIOR) setHovered(false);
  return Gtk::EventBox::on_leave_notify_event(ev);
}

}  // namespace narvo::browse
