#pragma once
// The password checklist: the five rules, each with a circle that animates over 120 ms when it
// changes. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <array>
#include <string>

#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::account {

// One rule's circle: transparent with a thin border when not met, green with a check mark when
// met; a change crossfades over 120 ms on the frame clock.
class CirculoDaRegra : public Gtk::DrawingArea {
 public:
  CirculoDaRegra();
  void definirCumprida(bool cumprida, bool animar = true);
  bool cumprida() const { return cumprida_; }
  // 0 (not met) .. 1 (met), as drawn now.
  double progresso() const { return progresso_; }
  bool animando() const { return tique_.running(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  bool cumprida_ = false;
  double progresso_ = 0;
  double de_ = 0;
  ui_kit::FrameTicker tique_{*this};
};

namespace test {
struct MedidorDeForcaDaSenhaTestAccess;
}

class MedidorDeForcaDaSenha : public Gtk::Box {
  // The tests reach its state through it.
  friend struct test::MedidorDeForcaDaSenhaTestAccess;

 public:
  explicit MedidorDeForcaDaSenha(const std::string& senha = {});
  void definirSenha(const std::string& senha);

  const std::array<Gtk::Label*, 5>& textos() const { return textos_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::array<CirculoDaRegra*, 5> circulos_{};
  std::array<Gtk::Label*, 5> textos_{};
};

}  // namespace narvo::account
