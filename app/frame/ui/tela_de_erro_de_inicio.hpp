#pragma once
// The start-up error screen: an icon, a title and the error's text. No retry: the user restarts.
// Sizes and colours come from the theme (#icone-do-erro, #titulo-do-erro, #texto-do-erro).
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

#include "app/frame/ui/barra_de_titulo_desktop.hpp"
#include "app/frame/ui/rotulo_com_largura_maxima.hpp"

namespace narvo::frame {

// Logical width the error text may take at most.
inline constexpr int kLarguraMaximaDoErro = 520;

namespace test {
struct TelaDeErroDeInicioTestAccess;
}

class TelaDeErroDeInicio : public Gtk::Box {
  // The tests reach its state through it.
  friend struct test::TelaDeErroDeInicioTestAccess;

 public:
  // titulo: the localized title, or "Error" when no message set is available.
  // texto: the error's text form, already masked for display.
  // larguraMaxima: kLarguraMaximaDoErro in drawn pixels (logical width times the UI zoom).
  TelaDeErroDeInicio(const std::string& titulo, const std::string& texto, int larguraMaxima = kLarguraMaximaDoErro);


 private:
  BarraDeTituloDesktop barra_{""};  // the start-up frame's title-bar slot: no room on Linux
  Gtk::Label* icone_;  // the kit's icon font, managed by the box
  Gtk::Label titulo_;
  RotuloComLarguraMaxima texto_;
};

}  // namespace narvo::frame
