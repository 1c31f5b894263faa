#pragma once
#include <gtkmm/bin.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>

#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::ui_kit {

namespace test {
struct LineClipTestAccess;
}

// Shows its label from the top-left, cut to at most `limite` lines, and glides to a new
// height over 200 ms when the limit changes (the child keeps its full height and is clipped).
// After each allocation it reports how many lines the text takes at the allocated width.
class LineClip : public Gtk::Bin {
  // The tests reach its state through it.
  friend struct test::LineClipTestAccess;

 public:
  explicit LineClip(Gtk::Label& texto);
  ~LineClip() override;

  void definirLimite(std::optional<int> limite, bool animar);
  bool animando() const { return tique_.running(); }
  int alturaDasLinhas(int linhas, int largura) const;
  void aoMedir(std::function<void(int linhas)> f) { aoMedir_ = std::move(f); }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimo, int& natural) const override;
  void get_preferred_height_vfunc(int& minimo, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int largura, int& minimo, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& a) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  // Lines of the text at `largura` px, and the height of the first `linhas` of them.
  int linhasNaLargura(int largura) const;
  int alturaAlvo(int largura) const;
  void pararAnimacao();

  Gtk::Label& texto_;
  std::optional<int> limite_;
  int alturaInicial_ = 0;
  double progresso_ = 1.0;
  FrameTicker tique_{*this};
  std::function<void(int)> aoMedir_;
};

}  // namespace narvo::ui_kit
