#pragma once
// The one horizontal row of cards of the browsing screens: a title line with an optional
// see-all button (55 % opaque unless the row is hovered), then a strip of cards on the
// virtualised view (fixed extent itemWidth + 16 per card, 32 px padding at both ends) with the
// two scroll arrows over its edges. The arrows show while the row is hovered and the strip can
// move that way; a click steps the strip by most of its width over 420 ms. The wheel glides,
// and the strip can be dragged. The strip is named "fileira:" + rowKey. Main thread.
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/browse/regras_da_fileira.hpp"
#include "app/core/async/clock.hpp"
#include "app/ui_kit/ui/virtual_grid.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::ui_kit {
class BotaoDesktop;
class SetaDaFileira;
}  // namespace narvo::ui_kit

namespace narvo::browse {

struct OpcoesDaFileira {
  std::string rowKey;
  std::string title;
  std::size_t itemCount = 0;
  // The cards: a factory of unbound cards and the binding of one to an index (the strip
  // recycles them as it scrolls).
  std::function<Gtk::Widget*()> fabrica;
  std::function<void(Gtk::Widget& cartao, std::size_t indice)> ligar;
  double itemWidth = 0;
  double itemHeight = 0;
  std::optional<std::string> actionLabel;
  std::function<void()> onAction;
  core::Clock* clock = nullptr;  // the arrow step's time; defaultClock() when null
  // In a vertical page (the start page): a plain vertical wheel step scrolls the page, and only
  // horizontal steps and Shift+wheel move the strip. Off: every wheel step moves the strip.
  bool rodaVerticalRolaAPagina = false;
};

namespace test {
struct ContentRowTestAccess;
}

class ContentRow : public Gtk::EventBox {
  // The tests reach the arrows, the see-all button and the options through it.
  friend struct test::ContentRowTestAccess;

 public:
  explicit ContentRow(OpcoesDaFileira opcoes);
  ~ContentRow() override;

  // New parameters (count, cards, title, action); the arrows are checked after the next frame.
  void update(OpcoesDaFileira opcoes);

  // The arrow step (direction -1 left, +1 right); nothing before the strip has a size.
  void scrollBy(int direcao);
  // Recomputes the arrow flags; the arrows change only when a flag does.
  void updateArrows();

  ui_kit::VirtualGrid& strip() { return *faixa_; }
  // Marks the row hovered or not, as the pointer does.
  void setHovered(bool hovered);

 protected:
  bool on_enter_notify_event(GdkEventCrossing* ev) override;
  bool on_leave_notify_event(GdkEventCrossing* ev) override;

 private:
  ui_kit::VirtualGridLayout layout() const;
  void aplicarOpcoes();
  void aplicarSetas();
  void animarBotao();
  void agendarConferencia();

  OpcoesDaFileira opcoes_;
  core::Clock* clock_;
  bool hovered_ = false;
  SetasDaFileira setas_;
  int mudancasDasSetas_ = 0;
  double opacidadeDoBotao_ = 0.55;

  Gtk::Box coluna_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box linhaDoTitulo_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label titulo_;
  ui_kit::BotaoDesktop* acao_ = nullptr;
  Gtk::Overlay sobreposicao_;
  ui_kit::VirtualGrid* faixa_;
  ui_kit::SetaDaFileira* esquerda_;
  ui_kit::SetaDaFileira* direita_;
  Glib::RefPtr<Gtk::GestureDrag> arrasto_;
  double inicioDoArrasto_ = 0;
  bool arrastando_ = false;

  // The arrow step's animation (frame clock ticks, time from clock_).
  ui_kit::FrameTicker tique_{*this};
  ui_kit::FrameTicker tiqueDoBotao_{*this};
  sigc::connection valor_, limites_;
  guint conferencia_ = 0;
};

}  // namespace narvo::browse
