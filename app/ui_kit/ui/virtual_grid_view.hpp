#pragma once
#include <gtkmm/adjustment.h>
#include <gtkmm/container.h>
#include <gtkmm/scrollable.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "app/ui_kit/grid_geometry.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/ui_kit/ui/virtual_grid.hpp"

namespace narvo::ui_kit {

// The scrollable inner view. Interfaces before the object: glibmm then hands the scrollable
// properties to the custom type when it registers it.
class VirtualGridView : public Gtk::Scrollable, public Gtk::Container {
 public:
  explicit VirtualGridView(VirtualGridDefinition definicao);
  ~VirtualGridView() override;

  void definirQuantidade(std::size_t itens);
  std::size_t quantidade() const { return itens_; }
  void recarregar();
  void descartarCelulas();
  void definirInicio(Gtk::Widget* widget);
  void definirFim(Gtk::Widget* widget);
  void scrollToIndex(std::size_t indice, double folga);
  void focarIndice(std::size_t indice, bool focar);
  std::optional<std::size_t> indiceFocado() const { return foco_; }
  double deslocamento() const;
  double extensaoVisivel() const;
  double extensaoMaxima() const;
  void definirDeslocamento(double logico);
  std::size_t celulasVivas() const { return celulas_.size(); }
  Gtk::Widget* celulaDe(std::size_t indice) const;
  std::vector<std::size_t> indicesLigados() const;
  std::size_t ligacoes() const { return ligacoes_; }
  const GridGeometry& geometria() const { return geometria_; }
  Glib::RefPtr<Gtk::Adjustment> ajusteDoEixo() const;

 protected:
  void forall_vfunc(gboolean incluirInternos, GtkCallback callback, gpointer dados) override;
  void on_add(Gtk::Widget* filho) override;
  void on_remove(Gtk::Widget* filho) override;
  GType child_type_vfunc() const override;
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimo, int& natural) const override;
  void get_preferred_height_vfunc(int& minimo, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int largura, int& minimo, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& a) override;
  void on_realize() override;
  void on_unrealize() override;
  void on_map() override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_key_press_event(GdkEventKey* ev) override;
  bool on_focus(Gtk::DirectionType direcao) override;
  void on_set_focus_child(Gtk::Widget* filho) override;

 private:
  struct Celula {
    Gtk::Widget* widget;
    std::optional<std::size_t> indice;
    // The size it was measured and allocated at for its binding (0 until then): a pure move
    // keeps it, so the cell is only placed again.
    int larguraMedida = 0, alturaMedida = 0;
  };
  void conectarAjustes();
  void trocar(Gtk::Widget*& lugar, Gtk::Widget* w);
  void configurarAjuste();
  void recalcular();
  // Binds and places the cells for the offset; the overscan rows too when comAntecipadas, else
  // in an idle after the frame (the no-argument form: at once unless such an idle is pending).
  void posicionar();
  void posicionar(bool comAntecipadas);
  void alocar(Gtk::Widget& w, double x, double y, double largura, double altura);
  // A cell: measured only when its binding or its size changed since it was last measured.
  void alocarCelula(Celula& c, double x, double y, double largura, double altura);
  void esquecerMedidas();
  double extensaoDe(Gtk::Widget* w, double larguraLogica) const;
  bool horizontal() const { return definicao_.eixo == GridAxis::horizontal; }
  void moverFoco(std::size_t novo);
  void focarCelulaDoIndice();

  VirtualGridDefinition definicao_;
  std::size_t itens_ = 0;
  std::vector<Celula> celulas_;
  Gtk::Widget* inicio_ = nullptr;
  Gtk::Widget* fim_ = nullptr;
  GridGeometry geometria_{VirtualGridLayout{}, 0};
  double larguraLogica_ = 0, alturaLogica_ = 0;
  double extensaoDoInicio_ = 0, extensaoDoFim_ = 0;
  std::optional<std::size_t> foco_;
  bool focoPendente_ = false;
  bool posicionando_ = false;
  double deslocamentoNoTique_ = 0;  // the offset at the overscan's last tick
  std::size_t ligacoes_ = 0;
  Glib::RefPtr<Gdk::Window> janela_;
  Glib::RefPtr<Gtk::Adjustment> hajuste_, vajuste_;
  sigc::connection aoMudarH_, aoMudarV_;
  FrameTicker antecipadas_{*this};
};

}  // namespace narvo::ui_kit
