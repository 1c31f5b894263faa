#pragma once
#include <gtkmm/drawingarea.h>

#include "app/ui_kit/ui/imagem_do_conteudo.hpp"

namespace narvo::ui_kit {

// The placeholder of desenharIniciais as a widget of its own.
class IniciaisDoConteudo : public Gtk::DrawingArea {
 public:
  explicit IniciaisDoConteudo(MarkerOptions opcoes);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  MarkerOptions opcoes_;
};

}  // namespace narvo::ui_kit
