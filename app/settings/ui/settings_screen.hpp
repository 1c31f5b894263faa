#pragma once
// The page of the shell's settings section: the 252 px sidebar with one entry per settings tab
// and, beside it, the selected tab's section. The selected tab is the navigation state's
// abaDeConfiguracoes, not the screen's: choosing an entry sets it, and every change of it
// (a click here, another screen opening settings on a tab, a reset of the navigation) shows that
// tab's section, built afresh, fading in while it slides up from 1.2 % of its height below over
// 200 ms as the old one fades out. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/stack.h>

#include <memory>
#include <vector>

#include "app/settings/ui/secoes_das_configuracoes.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::settings {

class SettingsTabItem;

inline constexpr double kLarguraDaBarraDeConfiguracoes = 252;
inline constexpr int kDuracaoDaTrocaDeSecaoMs = 200;

namespace test {
struct SettingsScreenTestAccess;
}

class SettingsScreen : public Gtk::Box {
  // The tests reach its state through it.
  friend struct test::SettingsScreenTestAccess;

 public:
  // Looks up NavegacaoDesktop once from `context`'s scope (a private one when none is installed).
  explicit SettingsScreen(Gtk::Widget& context);
  SettingsScreen(std::shared_ptr<shell::NavegacaoDesktop> navigation, Gtk::Widget& context);
  ~SettingsScreen() override;

 private:
  bool inTransition() const;
  void showTab(AbaDeConfiguracoes tab, bool animate, Gtk::Widget& context);
  void onTabChanged();
  void discardHidden();

  std::shared_ptr<shell::NavegacaoDesktop> navigation_;
  core::ChangeNotifier::ListenerId listener_ = 0;
  AbaDeConfiguracoes shownTab_;
  Gtk::Box sidebar_;
  Gtk::Stack stack_;
  std::vector<SettingsTabItem*> tabItems_;
  Gtk::Widget* currentSection_ = nullptr;
  std::vector<std::unique_ptr<Gtk::Widget>> sections_;
  int generation_ = 0;
  ui_kit::FrameTicker ticker_{stack_};
};

// The section page builder's entry for the settings section.
std::unique_ptr<Gtk::Widget> buildSettingsScreen(Gtk::Widget& context);

}  // namespace narvo::settings
