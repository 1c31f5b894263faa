#pragma once
// The pieces of the movie and series detail pages: the background of the header, the poster,
// the metadata line and its items, the label-and-value lines and the grey blocks shown while a
// list loads. Each is built from its fields and holds no state of its own. Sizes are logical px
// drawn at the interface zoom. Main thread.
#include <gtkmm/box.h>
#include <gtkmm/container.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <optional>
#include <string>
#include <vector>

#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/regras_das_pecas.hpp"
#include "app/ui_kit/ui/imagem_do_conteudo.hpp"

namespace narvo::ui_kit {

class BlurredImage;

// A full-width box of `altura`, clipped: the backdrop (layout mode, asked at 1600), else the
// poster (480) dimmed to 55 % and blurred, else the placeholder; under a top-to-bottom and a
// left-edge gradient towards the page background.
class FundoDosDetalhes : public Gtk::Overlay {
 public:
  FundoDosDetalhes(std::optional<std::string> urlDoFundo, std::optional<std::string> urlDaCapa, double altura = 640);

  const EscolhaDoFundo& escolha() const { return escolha_; }
  // The picture shown (inside the blur when the poster is used).
  ImagemDoConteudo& imagem() { return *imagem_; }
  // Null unless the poster is used.
  BlurredImage* desfocada() { return desfocada_; }

 private:
  bool desenharGradientes(const Cairo::RefPtr<Cairo::Context>& cr);
  EscolhaDoFundo escolha_;
  ImagemDoConteudo* imagem_ = nullptr;
  BlurredImage* desfocada_ = nullptr;
  Gtk::DrawingArea gradientes_;
};

// The poster of a detail page: 240 x 360, #1B1B22, radius 14, a deep shadow; the picture and,
// while `progresso` is above 0, a 5 px bar along the bottom edge, clipped to the corners.
class CapaDosDetalhes : public Gtk::Box {
 public:
  CapaDosDetalhes(std::optional<std::string> url, std::string titulo, std::optional<double> progresso = std::nullopt);

  // The bar's value, nullopt while no bar is shown.
  std::optional<double> valorDaBarra() const { return barra_; }
  ImagemDoConteudo& imagem() { return *imagem_; }

 private:
  bool desenharBarra(const Cairo::RefPtr<Cairo::Context>& cr);
  std::optional<double> barra_;
  Gtk::Overlay pilha_;
  ImagemDoConteudo* imagem_ = nullptr;
  Gtk::DrawingArea desenhoDaBarra_;
};

struct MetadataRowOptions {
  double espaco = 14;
  double espacoEntreLinhas = 8;
  bool centrar = true;  // false: lines start at the left edge (the details pages' buttons and chips)
};

// Items wrapped in centred lines, 14 px apart, lines 8 px apart. Takes over managed items.
class LinhaDeMetadados : public Gtk::Container {
 public:
  explicit LinhaDeMetadados(const std::vector<Gtk::Widget*>& itens = {}, MetadataRowOptions opcoes = {});
  ~LinhaDeMetadados() override;

  // Lines at the last allocation.
  int linhas() const { return linhas_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimo, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int largura, int& minimo, int& natural) const override;
  void get_preferred_height_vfunc(int& minimo, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int altura, int& minimo, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& alocacao) override;
  void forall_vfunc(gboolean incluirInternos, GtkCallback callback, gpointer dados) override;
  void on_add(Gtk::Widget* filho) override;
  void on_remove(Gtk::Widget* filho) override;
  GType child_type_vfunc() const override;

 private:
  DisposicaoEmLinhas dispor(int largura) const;
  std::vector<Gtk::Widget*> filhos_;
  MetadataRowOptions opcoes_;
  int linhas_ = 0;
};

// An optional icon (15 px, `cor`, amber when none), 5 px, then the text (13.5 px, 600, `cor`,
// near-white at 92 % when none).
class ItemDeMetadado : public Gtk::Box {
 public:
  explicit ItemDeMetadado(const std::string& texto, const std::string& icone = "", std::optional<Cor> cor = std::nullopt);
};

// One paragraph: the label in grey, two spaces, the value. Texts are shown as given (escaped).
class RotuloEValor : public Gtk::Label {
 public:
  RotuloEValor(const std::string& rotulo, const std::string& valor);
};

// The markup of RotuloEValor.
std::string marcacaoDeRotuloEValor(const std::string& rotulo, const std::string& valor);

// A full-width grey block, 96 px high, radius 10.
class BlocoDeCarregamento : public Gtk::Box {
 public:
  BlocoDeCarregamento();
};

// The stylesheet rules of these pieces and of pecas_de_cartao.hpp.
std::string cssDePecas(double zoom);

}  // namespace narvo::ui_kit
