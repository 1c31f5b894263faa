#pragma once
// A row of a settings group and what it is built with. The trailing control handed in must be
// managed (Gtk::make_managed); the row adopts it. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>

#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"

namespace narvo::settings {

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

namespace test {
struct SettingsRowTestAccess;
}

// The icon on a tinted tile, the title with its subtitle, the trailing control, the chevron.
class SettingsRow : public ui_kit::AreaInterativaDesktop {
  // The tests reach its state through it.
  friend struct test::SettingsRowTestAccess;

 public:
  explicit SettingsRow(OpcoesDaLinha opcoes);
  ~SettingsRow() override;

  ui_kit::Cor corDoIcone() const;
  // A new subtitle in place (a value that changes under a row that keeps its focus).
  void definirSubtitulo(const std::string& subtitulo);

 protected:
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  ui_kit::Cor corDoTitulo() const;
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

}  // namespace narvo::settings
