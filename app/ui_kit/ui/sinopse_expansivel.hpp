#pragma once
// The synopsis block of the detail screens: four lines, and a "More" / "Collapse" toggle only
// when the text needs more at the width it is given. Main thread.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>

#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/ui_kit/ui/line_clip.hpp"

namespace narvo::ui_kit {

inline constexpr int kLinhasDaSinopseRecolhida = 4;
inline constexpr gint64 kDuracaoDaSinopseUs = 200'000;

namespace test {
struct SinopseExpansivelTestAccess;
}

class SinopseExpansivel : public Gtk::Box {
  // The tests reach its state through it.
  friend struct test::SinopseExpansivelTestAccess;

 public:
  explicit SinopseExpansivel(std::string texto = {});

  // A new text keeps `expandida`; the toggle follows the new measurement.
  void definirTexto(const std::string& texto);
  std::string texto() const { return texto_.get_text(); }
  void alternar();


 private:
  void aoMedir(int linhas);
  void aplicarAlternador();
  void atualizarRotulo();

  Gtk::Label texto_;
  LineClip recorte_{texto_};
  AreaInterativaDesktop alternador_;
  Gtk::Label rotuloDoAlternador_;
  bool expandida_ = false;
  bool transborda_ = false;
};

std::string cssDeSinopseExpansivel(double zoom);

}  // namespace narvo::ui_kit
