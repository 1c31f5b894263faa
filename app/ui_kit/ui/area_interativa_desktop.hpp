#pragma once
// The one clickable and focusable surface: tracks hover, keyboard focus and press, hands them to
// the caller's builder and turns clicks, double clicks, right clicks, the menu key, Shift+F10 and
// Enter/Space into callbacks. It draws nothing but the focus ring (AnelDeFocoDesktop).
//
// Positions handed to onSecondaryTap are in the toplevel window's coordinates (GTK pixels), the
// same space showContextMenu takes. Main thread only.
#include <gtkmm/eventbox.h>

#include <functional>
#include <optional>
#include <string>

#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/regras_de_toque.hpp"
#include "app/ui_kit/tap_recognizer.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::ui_kit {

struct InteractiveAreaOptions {
  std::function<void()> onTap;
  std::function<void()> onDoubleTap;
  std::function<void(Ponto posicaoNaJanela)> onSecondaryTap;
  bool enabled = true;
  bool autofocus = false;
  std::optional<std::string> cursor;  // a GDK cursor name ("pointer", "default", "text")
  std::string semanticLabel;
  std::string tooltip;
};

// The ring drawn around a control while it shows keyboard focus: width 2, white, `folga` outside
// the box, corners of the child's radius plus gap plus width. It takes no layout space; it fades
// in and out over 90 ms.
struct AnelDeFocoDesktop {
  double raio = 8;
  double folga = 2;
  double largura = 2;
  bool circular = false;  // the ring follows a circle around the box
};

namespace test {
struct AreaInterativaDesktopTestAccess;
}

class AreaInterativaDesktop : public Gtk::EventBox {
  // The tests reach its state through it.
  friend struct test::AreaInterativaDesktopTestAccess;

 public:
  using Construtor = std::function<void(const EstadoDaInteracao&)>;

  explicit AreaInterativaDesktop(InteractiveAreaOptions opcoes = {});
  ~AreaInterativaDesktop() override;

  // Called with every state change (and once now); the stylesheet classes "hover", "foco",
  // "pressionado" and "desabilitado" follow the state on this widget and on its child.
  void definirConstrutor(Construtor construtor);
  void definirOpcoes(InteractiveAreaOptions opcoes);
  void definirHabilitado(bool habilitado);
  const InteractiveAreaOptions& opcoes() const { return opcoes_; }
  // Draws the focus ring while focused; none until set.
  void definirAnel(AnelDeFocoDesktop anel);

  EstadoDaInteracao estado() const;

  // The secondary action at the box's centre (menu key, Shift+F10).
  void abrirMenuNoCentro();

 protected:
  bool on_button_press_event(GdkEventButton* ev) override;
  bool on_button_release_event(GdkEventButton* ev) override;
  bool on_enter_notify_event(GdkEventCrossing* ev) override;
  bool on_leave_notify_event(GdkEventCrossing* ev) override;
  bool on_key_press_event(GdkEventKey* ev) override;
  bool on_focus_in_event(GdkEventFocus* ev) override;
  bool on_focus_out_event(GdkEventFocus* ev) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_size_allocate(Gtk::Allocation& a) override;
  void on_map() override;

 private:
  void atualizar();
  void aplicarCursor(GdkWindow* janela);
  Ponto naJanela(double xRaiz, double yRaiz) const;
  void animarAnel();
  bool aoPerderCaptura(GdkEventGrabBroken* ev);

  InteractiveAreaOptions opcoes_;
  Construtor construtor_;
  std::optional<AnelDeFocoDesktop> anel_;
  TapRecognizer toque_;
  bool hovered_ = false;
  bool temFoco_ = false;
  std::optional<EstadoDaInteracao> ultimoEstado_;
  double opacidadeDoAnel_ = 0;
  FrameTicker tiqueDoAnel_{*this};
  bool autofocoFeito_ = false;
};

// The focus-ring extent outside a box, in GTK pixels at the current zoom.
int extensaoDoAnel(const AnelDeFocoDesktop& anel);

// A GtkOverlay gives each of its overlay children a window of the child's own size, which cuts
// off a ring drawn outside the child. The returned box (managed, shown) holds `filho` with room
// for a ring around it and takes over its alignment and margins, so `filho` stays where it was;
// add the box to the overlay instead.
Gtk::Widget& comFolgaParaOAnel(Gtk::Widget& filho);

}  // namespace narvo::ui_kit
