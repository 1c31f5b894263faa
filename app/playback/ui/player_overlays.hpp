#pragma once
// The pieces every player lays over its picture: the icon button, the fading wrapper of the
// bars, the top bar, the volume control and the on-screen message. They know nothing of the
// screen that uses them: each shows what it is given and runs the actions it is given, so the
// full-window player and the live views share them. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/async/change_notifier.hpp"
#include "app/core/async/value_notifier.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::playback {

struct PlayerIconButtonOptions {
  std::string icon;
  std::string tooltip;
  std::function<void()> action;  // none: disabled
  int iconSize = 22;
  bool highlighted = false;
  std::string label;
};

// 40 px high, at least 40 wide, radius 8; colours and background animate over 120 ms.
class PlayerIconButton : public ui_kit::AreaInterativaDesktop {
 public:
  explicit PlayerIconButton(PlayerIconButtonOptions options);
  void setIcon(const std::string& icon, const std::string& tooltip);
  void setHighlighted(bool highlighted);
  void setLabel(const std::string& label);
  const PlayerIconButtonOptions& options() const { return o_; }
  // The colours now drawn (for checks).
  ui_kit::Cor foreground() const { return frente_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void aplicar(const ui_kit::EstadoDaInteracao& estado);
  void pintar();

  PlayerIconButtonOptions o_;
  Gtk::Box linha_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label icone_, rotulo_;
  ui_kit::Cor frente_, fundo_, deFrente_, deFundo_, alvoFrente_, alvoFundo_;
  bool primeiro_ = true;
  ui_kit::FrameTicker tique_{*this};
};

// The colours of a PlayerIconButton in a state.
struct PlayerIconButtonLook {
  ui_kit::Cor foreground;
  ui_kit::Cor background;
  bool operator==(const PlayerIconButtonLook&) const = default;
};
PlayerIconButtonLook playerIconButtonLook(const ui_kit::EstadoDaInteracao& state, bool highlighted);

// Fades the wrapped bar in and out over 200 ms; while hidden it takes no pointer input.
class PlayerAutoHide : public Gtk::EventBox {
 public:
  PlayerAutoHide(Gtk::Widget& bar, std::function<void(bool)> onHover);
  void setShown(bool shown);
  bool shown() const { return shown_; }
  double opacity() const { return opacidade_; }

 protected:
  bool on_enter_notify_event(GdkEventCrossing* ev) override;
  bool on_leave_notify_event(GdkEventCrossing* ev) override;

 private:
  std::function<void(bool)> onHover_;
  bool shown_ = true;
  double opacidade_ = 1, de_ = 1;
  ui_kit::FrameTicker tique_{*this};
};

// Back button, title and subtitle on a gradient that fades towards the picture's centre.
class PlayerTopBar : public Gtk::Box {
 public:
  PlayerTopBar(std::string backTooltip, std::function<void()> onBack);
  void setTitle(const std::string& title, const std::optional<std::string>& subtitle);
  // Views appended to the row (not owned).
  void append(Gtk::Widget& extra);
  PlayerIconButton& backButton() { return voltar_; }
  const Gtk::Label& titleLabel() const { return titulo_; }
  const Gtk::Label& subtitleLabel() const { return subtitulo_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  PlayerIconButton voltar_;
  Gtk::Box textos_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label titulo_, subtitulo_;
};

struct PlayerVolumeControlTexts {
  std::string mute, unmute;
};

// The mute button and a slider that opens to 96 px while hovered or dragged (not when compact).
class PlayerVolumeControl : public Gtk::EventBox {
 public:
  PlayerVolumeControl(core::ValueNotifier<double>& volume, PlayerVolumeControlTexts texts,
                      std::function<void(double)> onVolume, std::function<void()> onMute);
  ~PlayerVolumeControl() override;
  void setMuted(bool muted);
  void setCompact(bool compact);
  double shownValue() const;
  bool sliderOpen() const { return abertoAlvo_; }
  double sliderWidth() const { return largura_; }
  PlayerIconButton& muteButton() { return mudo_; }
  // Slider input in its own pixels (also what the pointer handlers call).
  void sliderPress(double x);
  void sliderMotion(double x);
  void sliderRelease();
  bool dragging() const { return arrastando_; }

 protected:
  bool on_enter_notify_event(GdkEventCrossing* ev) override;
  bool on_leave_notify_event(GdkEventCrossing* ev) override;

 private:
  void atualizar();
  void animar();
  bool desenhar(const Cairo::RefPtr<Cairo::Context>& cr);
  double valorEm(double x) const;

  core::ValueNotifier<double>& volume_;
  core::ChangeNotifier::ListenerId ouvinte_ = 0;
  PlayerVolumeControlTexts textos_;
  std::function<void(double)> onVolume_;
  bool muted_ = false, compact_ = false, hovered_ = false, arrastando_ = false, abertoAlvo_ = false;
  double largura_ = 0, deLargura_ = 0;
  Gtk::Box linha_{Gtk::ORIENTATION_HORIZONTAL};
  PlayerIconButton mudo_;
  Gtk::EventBox areaDoSlider_;
  Gtk::DrawingArea slider_;
  ui_kit::FrameTicker tique_{*this};
};

// The short on-screen message: a pill with an icon and a text; nothing while there is none.
// A new text cross-fades over 140 ms. It never takes pointer input.
struct PlayerToastMessage {
  std::string text;
  std::string icon;
};
class PlayerMessageToast : public Gtk::Box {
 public:
  PlayerMessageToast();
  void setMessage(const std::optional<PlayerToastMessage>& message);
  std::string text() const { return texto_.get_text(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Gtk::Box pilula_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label icone_, texto_;
  double opacidade_ = 1;
  ui_kit::FrameTicker tique_{*this};
};

// The names the live views use for the same pieces.
using BotaoDoPlayer = PlayerIconButton;
using VisibilidadeDoPlayer = PlayerAutoHide;
using BarraSuperiorDoPlayer = PlayerTopBar;
using ControleDeVolumeDoPlayer = PlayerVolumeControl;
using MensagemNaTelaDoPlayer = PlayerMessageToast;

// The bars' dark gradient over a w x h box: `borda` opaque-ish at the edge it starts from (the
// top, or the bottom when `deBaixo`), `meio` halfway, clear at the other edge.
void pintarGradienteDaBarra(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, bool deBaixo, double borda,
                            double meio);

// A label with the Material icon font at a size of the kit's table.
void styleIcon(Gtk::Label& label, const std::string& icon, int size);

}  // namespace narvo::playback
