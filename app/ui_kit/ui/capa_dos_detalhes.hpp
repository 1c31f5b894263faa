#pragma once
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>

#include <optional>
#include <string>

#include "app/ui_kit/ui/imagem_do_conteudo.hpp"

namespace narvo::ui_kit {

namespace test {
struct CapaDosDetalhesTestAccess;
}

// The poster of a detail page: 240 x 360, #1B1B22, radius 14, a deep shadow; the picture and,
// while `progresso` is above 0, a 5 px bar along the bottom edge, clipped to the corners.
class CapaDosDetalhes : public Gtk::Box {
  // The tests reach its state through it.
  friend struct test::CapaDosDetalhesTestAccess;

 public:
  CapaDosDetalhes(std::optional<std::string> url, std::string titulo, std::optional<double> progresso = std::nullopt);

  ImagemDoConteudo& imagem() { return *imagem_; }

 private:
  bool desenharBarra(const Cairo::RefPtr<Cairo::Context>& cr);
  std::optional<double> barra_;
  Gtk::Overlay pilha_;
  ImagemDoConteudo* imagem_ = nullptr;
  Gtk::DrawingArea desenhoDaBarra_;
};

}  // namespace narvo::ui_kit
