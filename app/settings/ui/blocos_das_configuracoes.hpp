#pragma once
// The pieces every settings section is made of: the page, the group card, the row, the switch,
// the drop-down selector, the segmented control and the sidebar entry. None keeps state of its
// own: each shows what it is built with, and an owner that wants a change shown in place (with
// its animation, keeping the keyboard focus) hands the new value to the same widget.
//
// Child widgets handed in (rows, trailing controls, page children) must be managed
// (Gtk::make_managed); the block adopts them. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/item_de_menu_desktop.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::ui_kit {
class RolagemSuaveDesktop;
}

namespace narvo::settings {

// Below this row width (logical px) a row that asks for it puts its trailing control under the
// title.
inline constexpr double kLarguraEstreitaDaLinha = 470;
inline constexpr double kLarguraMaximaDaPagina = 820;
inline constexpr double kLarguraDoMenuDoSeletor = 240;
inline constexpr int kDuracaoDosBlocosUs = 200000;

// A logical length at the zoom in effect, as a CSS length ("12px").
std::string medidaCss(double logico);

// Whether a row stacks its trailing control at this logical width.
bool empilharNoEstreito(bool stackTrailingWhenNarrow, bool temTrailing, double larguraLogica);

// The page's column. Its natural width is the page's maximum, so aligned at the start it takes
// the width there is up to that maximum, while its minimum stays what its children need: the
// page shrinks with the window again after it was wide.
class ColunaDaPagina : public Gtk::Box {
 public:
  ColunaDaPagina();

 protected:
  void get_preferred_width_vfunc(int& minimo, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int altura, int& minimo, int& natural) const override;
};

// A vertical scroll view; its content is aligned top-left and at most 820 px wide: the title, the
// subtitle when given, then the children.
class SettingsPage : public Gtk::ScrolledWindow {
 public:
  explicit SettingsPage(std::string title, std::optional<std::string> subtitle = std::nullopt);
  ~SettingsPage() override;
  // Appends a managed child (usually a SettingsGroup).
  SettingsPage& adicionar(Gtk::Widget* filho);
  // Removes (and frees) every child added, keeping the title, the subtitle and the scroll place:
  // how a section rebuilds its groups when what it shows changes.
  void limpar();
  // The column the children stand in.
  Gtk::Box& conteudo() { return coluna_; }
  const std::string& title() const { return title_; }

 private:
  std::string title_;
  ColunaDaPagina coluna_;
  std::vector<Gtk::Widget*> filhos_;
  std::unique_ptr<ui_kit::RolagemSuaveDesktop> rolagem_;
};

// The label in upper case above a card holding the rows (a 1 px divider between two rows), the
// footer below it in small grey text.
class SettingsGroup : public Gtk::Box {
 public:
  explicit SettingsGroup(std::optional<std::string> label = std::nullopt,
                         std::optional<std::string> footer = std::nullopt);
  // Appends a managed row (usually a SettingsRow).
  SettingsGroup& adicionarLinha(Gtk::Widget* linha);
  Gtk::Box& cartao() { return cartao_; }
  std::size_t quantidadeDeLinhas() const { return linhas_; }

 private:
  Gtk::Box cartao_;
  std::size_t linhas_ = 0;
};

struct OpcoesDaLinha {
  std::string title;
  std::optional<std::string> subtitle;
  std::string icon;                  // a Material icon name, or empty
  Gtk::Widget* trailing = nullptr;   // managed; adopted by the row
  bool stackTrailingWhenNarrow = false;
  std::function<void()> onTap;       // absent: the row is inert (no hover, no hand cursor)
  bool destructive = false;
  bool showChevron = false;
  std::optional<ui_kit::Cor> accent;
};

// The icon on a tinted tile, the title with its subtitle, the trailing control, the chevron.
class SettingsRow : public ui_kit::AreaInterativaDesktop {
 public:
  explicit SettingsRow(OpcoesDaLinha opcoes);
  ~SettingsRow() override;

  bool trailingEmpilhado() const { return empilhado_; }
  ui_kit::Cor corDoTitulo() const;
  ui_kit::Cor corDoIcone() const;
  Gtk::Label& rotuloDoTitulo() { return titulo_; }
  Gtk::Label* rotuloDoSubtitulo() { return subtitulo_; }
  // A new subtitle in place (a value that changes under a row that keeps its focus).
  void definirSubtitulo(const std::string& subtitulo);

 protected:
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  void aplicarEstado(const ui_kit::EstadoDaInteracao& e);
  void posicionarTrailing(bool empilhar);

  OpcoesDaLinha o_;
  Gtk::Box fundo_;
  Gtk::Box textos_;
  Gtk::Label titulo_;
  Gtk::Label* subtitulo_ = nullptr;
  Gtk::Box lugarAoLado_;
  Gtk::Box lugarEmbaixo_;
  bool empilhado_ = false;
  std::optional<bool> pedido_;
};

// A pill track with a round thumb: on, brand red with the thumb at the right; off, faint grey
// (lighter while hovered) with the thumb at the left. Activation calls onChanged(!value).
class SettingsSwitch : public ui_kit::AreaInterativaDesktop {
 public:
  SettingsSwitch(bool value, std::function<void(bool)> onChanged, std::string label);
  bool value() const { return value_; }
  // Shows another value, gliding over 200 ms while mapped.
  void definirValor(bool value);
  // The thumb's place, 0 at the left end to 1 at the right (mid-glide values in between).
  double posicao() const { return posicao_; }

 private:
  bool desenhar(const Cairo::RefPtr<Cairo::Context>& cr);
  bool value_;
  std::function<void(bool)> onChanged_;
  Gtk::DrawingArea desenho_;
  double posicao_;
  ui_kit::FrameTicker tique_{desenho_};
};

template <class T>
struct DropdownOption {
  T value;
  std::string label;
};

// The value-free half of SettingsDropdown: options by position.
class SeletorDeAjuste : public ui_kit::AreaInterativaDesktop {
 public:
  // marcado: the position of the option equal to the value, if any.
  SeletorDeAjuste(std::vector<std::string> rotulos, std::optional<std::size_t> marcado,
                  std::function<void(std::size_t)> escolher);
  // The shown option's label: the marked one's, else the first's.
  std::string rotuloMostrado() const;
  std::optional<std::size_t> marcado() const { return marcado_; }
  // One entry per option, in order; only the marked one carries the check mark. Choosing one
  // calls the chooser with its position.
  std::vector<ui_kit::ItemDeMenuDesktop> itensDoMenu() const;
  // Opens the shared context menu 240 px wide, its top-right corner 6 px under the button's
  // lower-right corner.
  void abrirMenu();

 private:
  void aplicarEstado(const ui_kit::EstadoDaInteracao& e);
  std::vector<std::string> rotulos_;
  std::optional<std::size_t> marcado_;
  std::function<void(std::size_t)> escolher_;
  Gtk::Box caixa_;
  Gtk::Label rotulo_;
};

template <class T>
std::optional<std::size_t> posicaoDoValor(const std::vector<DropdownOption<T>>& options, const T& value) {
  for (std::size_t i = 0; i < options.size(); ++i)
    if (options[i].value == value) return i;
  return std::nullopt;
}

template <class T>
class SettingsDropdown : public SeletorDeAjuste {
 public:
  SettingsDropdown(T value, std::vector<DropdownOption<T>> options, std::function<void(const T&)> onChanged)
      : SeletorDeAjuste(rotulosDe(options), posicaoDoValor(options, value),
                        [options, onChanged](std::size_t i) {
                          if (onChanged && i < options.size()) onChanged(options[i].value);
                        }) {}

 private:
  static std::vector<std::string> rotulosDe(const std::vector<DropdownOption<T>>& options) {
    std::vector<std::string> r;
    for (const auto& o : options) r.push_back(o.label);
    return r;
  }
};

// The value-free half of SegmentedControl: segments by position.
class SegmentosDeAjuste : public Gtk::Box {
 public:
  SegmentosDeAjuste(std::vector<std::string> rotulos, std::optional<std::size_t> destacado,
                    std::function<void(std::size_t)> escolher);
  std::optional<std::size_t> destacado() const { return destacado_; }
  const std::vector<ui_kit::AreaInterativaDesktop*>& segmentos() const { return segmentos_; }

 private:
  std::optional<std::size_t> destacado_;
  std::vector<ui_kit::AreaInterativaDesktop*> segmentos_;
};

// options: value to label, in the order given (the map order); each value once.
template <class T>
class SegmentedControl : public SegmentosDeAjuste {
 public:
  SegmentedControl(T value, std::vector<std::pair<T, std::string>> options, std::function<void(const T&)> onChanged)
      : SegmentosDeAjuste(rotulosDe(options), posicaoDe(options, value),
                          [options, onChanged](std::size_t i) {
                            if (onChanged && i < options.size()) onChanged(options[i].first);
                          }) {}

 private:
  static std::vector<std::string> rotulosDe(const std::vector<std::pair<T, std::string>>& options) {
    std::vector<std::string> r;
    for (const auto& o : options) r.push_back(o.second);
    return r;
  }
  static std::optional<std::size_t> posicaoDe(const std::vector<std::pair<T, std::string>>& options, const T& value) {
    for (std::size_t i = 0; i < options.size(); ++i)
      if (options[i].first == value) return i;
    return std::nullopt;
  }
};

// A sidebar entry: icon and one-line label; selected, a light background, bold white label and
// the 3 x 18 px brand-red bar before the icon (its height glides to 0 when deselected).
class SettingsTabItem : public ui_kit::AreaInterativaDesktop {
 public:
  SettingsTabItem(std::string icon, std::string label, bool selected, std::function<void()> onTap);
  bool selected() const { return selected_; }
  void definirSelecionado(bool selected);
  // The bar's height as drawn now, in logical px.
  double alturaDaBarra() const { return alturaDaBarra_; }

 private:
  void aplicarEstado(const ui_kit::EstadoDaInteracao& e);
  bool desenharBarra(const Cairo::RefPtr<Cairo::Context>& cr);
  bool selected_;
  Gtk::Box linha_;
  Gtk::DrawingArea barra_;
  Gtk::Label* icone_ = nullptr;
  Gtk::Label rotulo_;
  double alturaDaBarra_;
  ui_kit::FrameTicker tique_{barra_};
};

}  // namespace narvo::settings
