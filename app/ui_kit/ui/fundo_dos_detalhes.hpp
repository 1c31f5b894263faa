#pragma once
#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>

#include <optional>
#include <string>

#include "app/ui_kit/regras_das_pecas.hpp"
#include "app/ui_kit/ui/imagem_do_conteudo.hpp"

namespace narvo::ui_kit {

class BlurredImage;

namespace test {
struct FundoDosDetalhesTestAccess;
}

// A full-width box of `altura`, clipped: the backdrop (layout mode, asked at 1600), else the
// poster (480) dimmed to 55 % and blurred, else the placeholder; under a top-to-bottom and a
// left-edge gradient towards the page background. An address that cannot be loaded counts as
// none, and a backdrop whose load fails gives way to the poster.
class FundoDosDetalhes : public Gtk::Overlay {
  // The tests reach its state through it.
  friend struct test::FundoDosDetalhesTestAccess;

 public:
  FundoDosDetalhes(std::optional<std::string> urlDoFundo, std::optional<std::string> urlDaCapa, double altura = 640);

  const EscolhaDoFundo& escolha() const { return escolha_; }
  // The picture shown (inside the blur when the poster is used).
  ImagemDoConteudo& imagem() { return *imagem_; }

 private:
  bool desenharGradientes(const Cairo::RefPtr<Cairo::Context>& cr);
  void mostrar();
  void usarACapa();
  std::optional<std::string> urlDaCapa_;
  EscolhaDoFundo escolha_;
  ImagemDoConteudo* imagem_ = nullptr;
  BlurredImage* desfocada_ = nullptr;
  Gtk::DrawingArea gradientes_;
};

}  // namespace narvo::ui_kit
