#pragma once
// The keyboard-shortcut help's content: the four groups of the help table and the mouse tips, in
// two columns when the content is at least 700 px wide, else one. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/stack.h>

#include <cstddef>
#include <string>
#include <vector>

namespace narvo::l10n {
class AppLocalizations;
}

namespace narvo::shell {

namespace test {
struct ShortcutsContentTestAccess;
}

// The groups under the dialog's header, laid out both ways; the width picks the one shown.
class ShortcutsContent : public Gtk::Stack {
  // The tests reach its state through it.
  friend struct test::ShortcutsContentTestAccess;

 public:
  static constexpr double kLarguraDeDuasColunas = 700;

  explicit ShortcutsContent(const l10n::AppLocalizations& textos);

  void distribuir(bool duasColunas);

 protected:
  void on_size_allocate(Gtk::Allocation& alocacao) override;

 private:
  // The group titles (as shown, in upper case) of a column, top to bottom; column 1 is empty
  // in the one-column layout.
  std::vector<std::string> titulosDaColuna(int coluna) const;
  Gtk::Box uma_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box duas_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box esquerda_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box direita_{Gtk::ORIENTATION_VERTICAL};
  std::vector<std::string> titulos_;  // four key groups, then the mouse group
  std::vector<std::vector<std::vector<std::string>>> combinacoes_;
  bool duasColunas_ = false;
};

}  // namespace narvo::shell
