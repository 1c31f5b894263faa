#pragma once
// The parental-control tab of the settings screen: the status card with its switch, the PIN row
// (create, or change), and while a PIN exists the adult-filter row and the destructive reset row.
// Every flow goes through ParentalControlProvider and the PIN dialog; the page follows the
// provider, so groups appear and disappear as the PIN is created or reset. Main thread only.
#include <gtkmm/widget.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/async/change_notifier.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"
#include "app/settings/secret_text.hpp"
#include "app/settings/ui/settings_page.hpp"
#include "app/settings/ui/settings_row.hpp"
#include "app/settings/ui/settings_switch.hpp"
#include "app/ui_kit/pin_do_dialogo.hpp"

namespace narvo::settings {

class ParentalControlProvider;

namespace test {
struct ParentalControlSectionTestAccess;
}

class ParentalControlSection : public SettingsPage {
  // The tests reach its state through it.
  friend struct test::ParentalControlSectionTestAccess;

 public:
  explicit ParentalControlSection(std::shared_ptr<ParentalControlProvider> provedor);
  ~ParentalControlSection() override;

  // The flows; each ends quietly when a dialog is cancelled or the page goes away. One runs at a
  // time: starting another while one runs does nothing.
  core::Task<void> createPinFlow();
  core::Task<void> changePinFlow();
  core::Task<void> resetPinFlow();
  core::Task<void> toggleParentalControl(bool novo);
  core::Task<void> toggleAdultFilter(bool novo);
  // Two PIN dialogs, the second accepting only the first's PIN: that PIN, or none.
  core::Task<std::optional<SecretText>> askNewPinTwice(bool forChange);
  // The PIN dialog with these texts; no value counts as false.
  core::Task<bool> showPinDialog(std::string title, std::string subtitle, ui_kit::VerificarPin verify);


 private:
  void rebuild();
  void iniciar(std::function<core::Task<void>()> fluxo, const char* nome);

  std::shared_ptr<ParentalControlProvider> provedor_;
  core::ChangeNotifier::ListenerId ouvinte_ = 0;
  bool fluxo_ = false;
  std::optional<bool> ativoMostrado_, filtroMostrado_;
  SettingsSwitch* principal_ = nullptr;
  SettingsRow* linhaDoPin_ = nullptr;
  SettingsRow* linhaDoFiltro_ = nullptr;
  SettingsSwitch* filtro_ = nullptr;
  SettingsRow* redefinir_ = nullptr;
  core::LifetimeGuard vida_;
};

// The tab's builder: the section over the provider of `contexto`'s scope.
std::unique_ptr<Gtk::Widget> buildParentalControlSection(Gtk::Widget& contexto);

}  // namespace narvo::settings
