#pragma once
// Frame-clock animation driver for hand-drawn widgets: runs a step on every frame the widget's
// clock paints, with the time since the first of them.
#include <gtkmm/widget.h>

#include <functional>

namespace narvo::ui_kit {

// Owned by the widget it drives (a member), so it never outlives it. Main thread.
class TiqueDeQuadros {
 public:
  // Microseconds since the first frame after iniciar(); answering false ends the run.
  using Passo = std::function<bool(gint64 decorridoUs)>;

  explicit TiqueDeQuadros(Gtk::Widget& widget) : widget_(widget) {}
  ~TiqueDeQuadros() { parar(); }
  TiqueDeQuadros(const TiqueDeQuadros&) = delete;
  TiqueDeQuadros& operator=(const TiqueDeQuadros&) = delete;

  // Starts a run from 0; a run in progress is replaced.
  void iniciar(Passo passo);
  void parar();
  bool ativo() const { return id_ != 0; }

 private:
  static gboolean aoQuadro(GtkWidget*, GdkFrameClock* relogio, gpointer dados);

  Gtk::Widget& widget_;
  Passo passo_;
  guint id_ = 0;
  gint64 inicio_ = -1;
};

}  // namespace narvo::ui_kit
