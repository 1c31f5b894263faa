#pragma once
// The virtualised view: a grid (rows that scroll up and down) or a strip (one row that scrolls
// sideways) of any number of cells, of which only those of the visible rows and a small overscan
// exist. Cells come from a pool: a factory makes them, a bind callback points one at an index as
// it scrolls in; the pool never grows with the item count. GTK 3 has no recycling list, so the
// inner view implements Gtk::Scrollable itself: its extent is rows x row height on the
// adjustment only; no child or window is ever taller or wider than the view.
//
// Layout comes from a callback of the view's logical width (cell size, columns, gaps, padding).
// Leading and trailing widgets scroll with the cells. Keyboard: arrows, Page Up/Down and
// Home/End move a focused index and scroll it into view; the focused index survives recycling
// (the view holds the focus while its cell is away); Tab leaves the view. Wheel steps glide
// (RolagemSuaveDesktop). Cells outside the visible rows but inside the overscan are mapped, so
// their pictures are asked for ahead; a cell that is re-bound or parked (unmapped) cancels its
// picture request. Main thread.
#include <gtkmm/container.h>
#include <gtkmm/scrollable.h>
#include <gtkmm/scrolledwindow.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/ui_kit/grid_geometry.hpp"
#include "app/ui_kit/ui/rolagem_suave_desktop.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::ui_kit {

struct VirtualGridDefinition {
  GridAxis eixo = GridAxis::vertical;
  // The layout for the view's logical width (allocation over the interface zoom).
  std::function<VirtualGridLayout(double larguraLogica)> layout;
  // A new, unbound, managed cell (Gtk::manage); the view owns it and frees it as it lets go.
  std::function<Gtk::Widget*()> fabrica;
  // Points a cell (made by fabrica) at an item.
  std::function<void(Gtk::Widget& celula, std::size_t indice)> ligar;
  std::size_t linhasAntes = 1;   // overscan behind the visible rows
  std::size_t linhasDepois = 2;  // and ahead of them
  double fatorDeVelocidade = 1.0;
};

class VirtualGridView;

class VirtualGrid : public Gtk::ScrolledWindow {
 public:
  explicit VirtualGrid(VirtualGridDefinition definicao);
  ~VirtualGrid() override;

  // The number of items; every live cell is bound again (the items may have changed).
  void definirQuantidade(std::size_t itens);
  std::size_t quantidade() const;
  // Binds every live cell again (same count, other facts) and recomputes the layout.
  void recarregar();
  // Destroys the pool: the next cells come from the factory (cells of another kind).
  void descartarCelulas();
  // Widgets that scroll with the cells before and after them (the view manages them; null
  // removes). Along the axis they take their natural extent for the view's width.
  void definirInicio(Gtk::Widget* widget);
  void definirFim(Gtk::Widget* widget);

  // Scrolls so that the cell of `indice` starts `folgaLogica` from the view's start.
  void scrollToIndex(std::size_t indice, double folgaLogica = 0);
  // Moves the focused index (and scrolls it into view); the cell takes the focus when `focar`.
  void focarIndice(std::size_t indice, bool focar = true);
  std::optional<std::size_t> indiceFocado() const;

  // The offset and the visible length along the axis, in logical px.
  double deslocamento() const;
  double extensaoVisivel() const;
  double extensaoMaxima() const;  // the largest offset
  void definirDeslocamento(double logico);

  std::size_t celulasVivas() const;  // the pool
  // The cell bound to an index, if any is.
  Gtk::Widget* celulaDe(std::size_t indice) const;
  // The bound indexes, in index order.
  std::vector<std::size_t> indicesLigados() const;
  // Bind callbacks so far (tests; one per cell scrolled in).
  std::size_t ligacoes() const;
  const GridGeometry& geometria() const;
  RolagemSuaveDesktop& rolagem() { return *rolagem_; }
  VirtualGridView& visao() { return *visao_; }
  Glib::RefPtr<Gtk::Adjustment> ajusteDoEixo() const;

 private:
  VirtualGridView* visao_;
  std::unique_ptr<RolagemSuaveDesktop> rolagem_;
};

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
