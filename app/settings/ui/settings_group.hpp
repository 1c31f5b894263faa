#pragma once
// The group card of a settings section. Rows handed in must be managed (Gtk::make_managed); the
// group adopts them. Main thread only.
#include <gtkmm/box.h>

#include <cstddef>
#include <optional>
#include <string>

namespace narvo::settings {

namespace test {
struct SettingsGroupTestAccess;
}

// The label in upper case above a card holding the rows (a 1 px divider between two rows), the
// footer below it in small grey text.
class SettingsGroup : public Gtk::Box {
  // The tests reach its state through it.
  friend struct test::SettingsGroupTestAccess;

 public:
  explicit SettingsGroup(std::optional<std::string> label = std::nullopt,
                         std::optional<std::string> footer = std::nullopt);
  // Appends a managed row (usually a SettingsRow).
  SettingsGroup& addRow(Gtk::Widget* linha);
  Gtk::Box& card() { return cartao_; }

 private:
  Gtk::Box cartao_;
  std::size_t linhas_ = 0;
};

}  // namespace narvo::settings
