#pragma once
// The keyboard-shortcut help's content: the four groups of the help table and the mouse tips, in
// two columns when the content is at least 700 px wide, else one. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <cstddef>
#include <string>
#include <vector>

namespace narvo::shell {

// One raised key cap of the help (at least 26 x 24 px) with its text in bold. Main thread only.
class TeclaDesktop : public Gtk::Box {
 public:
  explicit TeclaDesktop(const std::string& texto);
  std::string texto() const { return rotulo_.get_text(); }

 private:
  Gtk::Label rotulo_;
};

}  // namespace narvo::shell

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
  static constexpr double kTwoColumnWidth = 700;

  explicit ShortcutsContent(const l10n::AppLocalizations* texts);

  void layOut(bool twoColumns);

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  // The group titles (as shown, in upper case) of a column, top to bottom; column 1 is empty
  // in the one-column layout.
  std::vector<std::string> columnTitles(int column) const;
  Gtk::Box oneColumn_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box twoColumnBox_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box left_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box right_{Gtk::ORIENTATION_VERTICAL};
  std::vector<std::string> titles_;  // four key groups, then the mouse group
  std::vector<std::vector<std::vector<std::string>>> combos_;
  bool twoColumns_ = false;
};

}  // namespace narvo::shell
