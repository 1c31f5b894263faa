// The parental tab in a real window over the real provider (a temporary vault and preferences),
// driven by real clicks and keys through the real PIN dialogs and the confirmation. Set
// NARVO_CAPTURAS to a folder to keep screenshots of its states.
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/l10n/app_localizations.hpp"
#include "app/settings/ui/parental_control_section.hpp"
#include "app/settings/ui/settings_group.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/dialogo_de_pin.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"
#include "tests/app/settings/parental_test_support.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/app/settings/ui/settings_row_test_access.hpp"
#include "tests/app/settings/parental_control_provider_test_access.hpp"
#include "tests/app/ui_kit/ui/desktop_navigator_test_access.hpp"
#include "tests/app/ui_kit/ui/dialogo_de_pin_test_access.hpp"
#include "tests/app/ui_kit/ui/desktop_messenger_test_access.hpp"
#include "tests/app/settings/ui/settings_switch_test_access.hpp"

// What the tests read of ParentalControlSection: test support, outside the product class.
namespace narvo::settings::test {

// Pointers come straight from the page's private fields. The page is rebuilt when the provider
// changes, so tests call these again after each change rather than keep a pointer. The filter and
// reset entries belong to groups that exist only once there is a PIN, so check them for null
// first.
struct ParentalControlSectionTestAccess {
  static bool flowRunning(const ParentalControlSection& t) { return t.fluxo_; }
  static SettingsSwitch* mainSwitch(const ParentalControlSection& t) { return t.principal_; }
  static SettingsRow* pinRow(const ParentalControlSection& t) { return t.linhaDoPin_; }
  static SettingsRow* filterRow(const ParentalControlSection& t) { return t.linhaDoFiltro_; }
  static SettingsSwitch* filterSwitch(const ParentalControlSection& t) { return t.filtro_; }
  static SettingsRow* resetRow(const ParentalControlSection& t) { return t.redefinir_; }
};

}  // namespace narvo::settings::test

using MessengerAccess = narvo::ui_kit::test::DesktopMessengerTestAccess;
using SwitchAccess = narvo::settings::test::SettingsSwitchTestAccess;
using PinDialogAccess = narvo::ui_kit::test::DialogoDePinTestAccess;
using NavigatorAccess = narvo::ui_kit::test::DesktopNavigatorTestAccess;
using ParentalAccess = narvo::settings::test::ParentalControlProviderTestAccess;
using SettingsRowAccess = narvo::settings::test::SettingsRowTestAccess;
using ParentalSectionAccess = narvo::settings::test::ParentalControlSectionTestAccess;

namespace narvo::settings::test {
namespace {

using namespace std::chrono_literals;
using ui_kit::DialogoDePin;
using ui_kit::test::achar;
using ui_kit::test::widgetNamed;

// Puts the page over a real provider inside the GUI test window. Each test calls abrir() first,
// since fim(), grupos() and criarPin() all dereference secao_. Steps then alternate: a click or
// key opens a dialog, dialogoCom() waits until it can take input, digitar() or Escape answers it,
// and fim() waits for the whole flow to end.
class SecaoParental : public ParentalFixture<ui_kit::test::KitGuiTest> {
 protected:
  // The base fixture goes first because start() builds on what it sets up. English is fixed before
  // any page exists, since the tests find dialogs, toasts and buttons by their English text.
  void SetUp() override {
    ParentalFixture::SetUp();
    l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("en")));
    controle_ = start(2000);
    ui_kit::ProviderScope::root().install(controle_);
  }
  // Undoes SetUp in reverse. The main loop runs between removing the provider and dropping the
  // localizations, so work still queued can finish while the texts and the base fixture exist.
  void TearDown() override {
    ui_kit::ProviderScope::root().remove<ParentalControlProvider>();
    narvo::test::runMainLoopFor(100ms);
    l10n::setCurrentLocalizations(nullptr);
    ParentalFixture::TearDown();
  }
  ParentalControlSection& abrir() {
    // A managed widget belongs to the container it is added to, so secao_ is a plain observer and
    // must not be deleted here.
    secao_ = Gtk::make_managed<ParentalControlSection>(controle_);
    secao_->set_size_request(760, 600);
    adicionar(*secao_);
    return *secao_;
  }
  void capturar(const std::string& nome) {
    // Without the variable the helper returns at once, so ordinary runs skip both the 300 ms
    // settling time and the file.
    const char* pasta = std::getenv("NARVO_CAPTURAS");
    if (!pasta) return;
    narvo::test::runMainLoopFor(300ms);
    narvo::test::saveWidgetScreenshot(GTK_WIDGET(janela_->gobj()), std::filesystem::path(pasta) / (nome + ".png"));
  }
  // The open PIN dialog once its subtitle reads `subtitulo` (the previous one may still be closing).
  DialogoDePin* dialogoCom(const std::string& subtitulo) {
    // Filled in by the polling lambda. A dialog counts once its subtitle matches and its entry is
    // sensitive; if several match, the last one found wins. It stays null after 5 s without a
    // match, so callers assert on the result before typing.
    DialogoDePin* d = nullptr;
    esperar([&] {
      std::vector<DialogoDePin*> todos;
      ui_kit::test::allOf(nav_.get(), todos);
      for (auto* x : todos)
        if (PinDialogAccess::shownSubtitle(*x) == subtitulo && x->entrada().is_sensitive()) d = x;
      return d != nullptr;
    }, 5s);
    if (!d) {
      // The screenshot is named after the subtitle that never came, which shows what was on screen
      // instead.
      capturar("falta_" + subtitulo);
      return nullptr;
    }
    // Keys go to whatever has the focus, so typing waits for the entry to take it. The result is
    // not checked: a dialog that never gets the focus is still returned, and the test fails at its
    // next step.
    esperar([&] { return d->entrada().has_focus(); }, 2s);
    narvo::test::runMainLoopFor(150ms);
    return d;
  }
  void digitar(const std::string& pin) {
    // Builds the key sequence with a space between keys and none in front: "1234" becomes "1 2 3
    // 4".
    std::string teclas;
    for (char c : pin) teclas += std::string(teclas.empty() ? "" : " ") + c;
    tecla(teclas);
  }
  bool semModais() { return esperar([&] { return nav_->modalCount() == 0; }, 5s); }
  // Both conditions are needed. One flow can span several dialogs, so a moment with no modal may
  // just be the gap between two of them, and a finished flow may still have a dialog closing. Call
  // it after every cancel or last step, before reading the provider or the page.
  bool fim() { return esperar([&] { return !ParentalSectionAccess::flowRunning(*secao_) && nav_->modalCount() == 0; }, 10s); }
  // The groups on the page, by name.
  std::vector<std::string> grupos() {
    // Direct children in page order; anything that is not a SettingsGroup is skipped. Comparing
    // the whole list therefore checks both which groups exist and their order.
    std::vector<std::string> nomes;
    for (auto* w : secao_->content().get_children())
      if (dynamic_cast<SettingsGroup*>(w)) nomes.push_back(w->get_name());
    return nomes;
  }
  std::string aviso() { return MessengerAccess::shownMessage(NavigatorAccess::messenger(*nav_)); }
  // Creates 1234 through the page, as a user would.
  void criarPin(const std::string& pin = "1234") {
    // ASSERT macros return without a value, so the helper has to be void. A failed one ends the
    // helper, not the test that called it.
    clicarNoMeio(*ParentalSectionAccess::pinRow(*secao_));
    auto* d = dialogoCom("Enter a 4-digit PIN");
    ASSERT_NE(d, nullptr);
    digitar(pin);
    d = dialogoCom("Enter the PIN again");
    ASSERT_NE(d, nullptr);
    digitar(pin);
    ASSERT_TRUE(fim());
    // Its toast lies over the page for a few seconds and queues the next one behind it.
    ASSERT_TRUE(esperar([&] { return aviso().empty() && MessengerAccess::queued(NavigatorAccess::messenger(*nav_)) == 0; }, 15s));
  }

  // The root scope and the page are both given this provider, so a test can change it directly and
  // watch the page, or click on the page and read the result here.
  std::shared_ptr<ParentalControlProvider> controle_;
  // Null until abrir() runs.
  ParentalControlSection* secao_ = nullptr;
};

// Walks the create flow three times on one page: cancelled at the first dialog, cancelled at the
// repeat, then completed after a mismatch. Cancelled runs must leave neither a PIN nor control
// switched on.
TEST_F(SecaoParental, CreatingAPinCancelledAtEitherStepLeavesNoneAndAMismatchKeepsTheRepeatOpen) {
  auto& secao = abrir();
  EXPECT_EQ(grupos(), (std::vector<std::string>{"cartao_do_estado", "grupo_do_pin"}));
  EXPECT_EQ(ParentalSectionAccess::pinRow(secao)->get_name(), "linha_criar_pin");
  EXPECT_FALSE(ParentalSectionAccess::mainSwitch(secao)->value());
  capturar("parental_sem_pin");

  // Cancelled at the first dialog.
  clicarNoMeio(*ParentalSectionAccess::pinRow(secao));
  ASSERT_NE(dialogoCom("Enter a 4-digit PIN"), nullptr);
  tecla("Escape");
  ASSERT_TRUE(fim());
  // Cancelled at the repeat.
  ParentalSectionAccess::pinRow(secao)->grab_focus();
  // Opened from the keyboard this time, so the row is checked for both click and Return.
  tecla("Return");
  ASSERT_NE(dialogoCom("Enter a 4-digit PIN"), nullptr);
  digitar("1234");
  ASSERT_NE(dialogoCom("Enter the PIN again"), nullptr);
  tecla("Escape");
  ASSERT_TRUE(fim());
  EXPECT_FALSE(controle_->hasPin());
  EXPECT_FALSE(controle_->enabled());

  // A different repeat shakes the dialog and keeps it open; the right one creates the PIN and
  // switches control on.
  clicarNoMeio(*ParentalSectionAccess::pinRow(secao));
  ASSERT_NE(dialogoCom("Enter a 4-digit PIN"), nullptr);
  digitar("1234");
  auto* repetir = dialogoCom("Enter the PIN again");
  ASSERT_NE(repetir, nullptr);
  digitar("4321");
  ASSERT_TRUE(esperar([&] { return PinDialogAccess::logic(*repetir).erro(); }));
  capturar("parental_repeticao_errada");
  // Still one modal: the mismatch neither closes the repeat dialog nor goes back to the first.
  EXPECT_EQ(nav_->modalCount(), 1u);
  // The retry is typed after the shake has ended, so its digits do not land in the middle of the
  // error animation.
  esperar([&] { return !PinDialogAccess::logic(*repetir).tremendo(); });
  digitar("1234");
  ASSERT_TRUE(fim());
  EXPECT_TRUE(controle_->hasPin());
  EXPECT_TRUE(controle_->enabled());
  // The check finishes asynchronously; wait() runs it to its result.
  EXPECT_TRUE(wait(controle_->verifyPin("1234")));
  EXPECT_EQ(aviso(), "PIN set up successfully");
  EXPECT_EQ(grupos(),
            (std::vector<std::string>{"cartao_do_estado", "grupo_do_pin", "grupo_dos_filtros", "grupo_de_redefinir"}));
  EXPECT_EQ(ParentalSectionAccess::pinRow(secao)->get_name(), "linha_trocar_pin");
  EXPECT_TRUE(ParentalSectionAccess::mainSwitch(secao)->value());
  capturar("parental_ativo");
}

TEST_F(SecaoParental, ChangingThePinAsksTheCurrentOneFirstAndCancelsCleanlyAtEachStep) {
  auto& secao = abrir();
  criarPin("1234");
  // Cancel at the current PIN, then at the new PIN, then at its repeat: the PIN stays.
  for (const char* ate : {"current", "new", "repeat"}) {
    SCOPED_TRACE(ate);
    clicarNoMeio(*ParentalSectionAccess::pinRow(secao));
    ASSERT_NE(dialogoCom("Enter your current PIN"), nullptr);
    // Each pass goes one dialog further before Escape: "current" types nothing, "new" types 1234,
    // and "repeat" types 1234 and then 5678. Even in the last pass 5678 was never confirmed, so
    // 1234 must still verify.
    if (std::string(ate) != "current") {
      digitar("1234");
      ASSERT_NE(dialogoCom("Enter a new 4-digit PIN"), nullptr);
      if (std::string(ate) == "repeat") {
        digitar("5678");
        ASSERT_NE(dialogoCom("Enter the new PIN again"), nullptr);
      }
    }
    tecla("Escape");
    ASSERT_TRUE(fim());
    EXPECT_TRUE(wait(controle_->verifyPin("1234")));
  }

  // A wrong current PIN keeps the dialog open and counts; the right one goes on.
  clicarNoMeio(*ParentalSectionAccess::pinRow(secao));
  auto* atual = dialogoCom("Enter your current PIN");
  ASSERT_NE(atual, nullptr);
  digitar("0000");
  // Checking a PIN takes time, so the test waits for the verdict and for the check to be over
  // before it reads the text and the counter.
  ASSERT_TRUE(esperar([&] { return PinDialogAccess::logic(*atual).erro() && !PinDialogAccess::logic(*atual).verificando(); }, 10s));
  EXPECT_EQ(PinDialogAccess::statusText(*atual), "Incorrect PIN");
  // All earlier entries in this test used the right PIN, so 0000 is the one failure counted.
  EXPECT_EQ(ParentalAccess::failedAttempts(*controle_), 1);
  esperar([&] { return !PinDialogAccess::logic(*atual).tremendo(); });
  digitar("1234");
  ASSERT_NE(dialogoCom("Enter a new 4-digit PIN"), nullptr);
  digitar("5678");
  ASSERT_NE(dialogoCom("Enter the new PIN again"), nullptr);
  digitar("5678");
  ASSERT_TRUE(fim());
  EXPECT_EQ(aviso(), "PIN changed successfully");
  EXPECT_TRUE(wait(controle_->verifyPin("5678")));
  EXPECT_FALSE(wait(controle_->verifyPin("1234")));
}

TEST_F(SecaoParental, ALockedOutCurrentPinDisablesTheEntryUntilTheLockoutEnds) {
  auto& secao = abrir();
  criarPin("1234");
  clicarNoMeio(*ParentalSectionAccess::pinRow(secao));
  auto* atual = dialogoCom("Enter your current PIN");
  ASSERT_NE(atual, nullptr);
  // Three wrong PINs in a row reach the lockout. Each pass waits for the check and the shake to
  // end, so every PIN is counted as a separate attempt.
  for (const char* errado : {"1111", "2222", "3333"}) {
    digitar(errado);
    ASSERT_TRUE(esperar([&] { return !PinDialogAccess::logic(*atual).verificando() && PinDialogAccess::logic(*atual).erro(); }, 10s));
    esperar([&] { return !PinDialogAccess::logic(*atual).tremendo(); });
  }
  ASSERT_TRUE(esperar([&] { return !atual->entrada().is_sensitive(); }));
  EXPECT_TRUE(controle_->bloqueadoAgora());
  capturar("parental_bloqueado");
  digitar("1234");
  EXPECT_EQ(atual->entrada().get_text(), "") << "the locked entry takes no digits";
  // Moves the test clock, not real time: 31 s is past the end of the lockout. The entry then has
  // to become usable and regain the focus by itself.
  clock_.advance(31s);
  ASSERT_TRUE(esperar([&] { return atual->entrada().is_sensitive() && atual->entrada().has_focus(); }));
  tecla("Escape");
  ASSERT_TRUE(fim());
}

TEST_F(SecaoParental, TheSwitchesAskThePinOnlyToSwitchProtectionOff) {
  auto& secao = abrir();
  criarPin("1234");
  ASSERT_TRUE(controle_->isActive());
  // Switched on directly through the provider, as setup; the page then has to catch up, hence the
  // wait for its filter switch.
  wait(controle_->setBlockAdult(true));
  ASSERT_TRUE(esperar([&] { return ParentalSectionAccess::filterSwitch(secao) && ParentalSectionAccess::filterSwitch(secao)->value(); }));

  // Off asks the PIN: cancelled, nothing changes; given, control goes off.
  clicarNoMeio(*ParentalSectionAccess::mainSwitch(secao));
  ASSERT_NE(dialogoCom("Enter your PIN to continue"), nullptr);
  tecla("Escape");
  ASSERT_TRUE(fim());
  EXPECT_TRUE(controle_->enabled());
  clicarNoMeio(*ParentalSectionAccess::mainSwitch(secao));
  ASSERT_NE(dialogoCom("Enter your PIN to continue"), nullptr);
  // The page rebuilt for the change shows a switch that starts where the old one stood and glides.
  std::optional<double> partida;
  // Keeps the first thumb position seen after a provider change, and later calls leave it alone. A
  // thumb at 1.0 is fully on and at 0.0 fully off, so a first reading of 1.0 means the switch did
  // not jump.
  const auto ouvinte = controle_->addListener([&] {
    if (!partida && ParentalSectionAccess::mainSwitch(secao)) partida = SwitchAccess::thumbPosition(*ParentalSectionAccess::mainSwitch(secao));
  });
  digitar("1234");
  // The result is stored rather than asserted on the spot, because a failed ASSERT would leave the
  // test with the listener still registered and holding references to its locals.
  const bool terminou = fim();
  controle_->removeListener(ouvinte);
  ASSERT_TRUE(terminou);
  EXPECT_FALSE(controle_->enabled());
  EXPECT_EQ(partida, std::optional<double>(1.0));
  // Value and thumb are awaited together: the value can already be off while the thumb is still
  // gliding to 0.0.
  ASSERT_TRUE(esperar([&] { return !ParentalSectionAccess::mainSwitch(secao)->value() && SwitchAccess::thumbPosition(*ParentalSectionAccess::mainSwitch(secao)) == 0.0; }));
  // On again needs no PIN.
  clicarNoMeio(*ParentalSectionAccess::mainSwitch(secao));
  EXPECT_TRUE(esperar([&] { return controle_->enabled(); }));
  ASSERT_TRUE(fim());
  EXPECT_EQ(nav_->modalCount(), 0u);

  // The adult filter: off through its row asks the PIN; on through its switch does not.
  clicarNoMeio(*ParentalSectionAccess::filterRow(secao), 1);
  ASSERT_NE(dialogoCom("Enter your PIN to continue"), nullptr);
  digitar("1234");
  ASSERT_TRUE(fim());
  EXPECT_FALSE(controle_->blockAdult());
  // Fetched anew, because the filter change may have rebuilt the row that was clicked.
  ASSERT_NE(ParentalSectionAccess::filterRow(secao), nullptr);
  EXPECT_EQ(SettingsRowAccess::subtitleLabel(*ParentalSectionAccess::filterRow(secao))->get_text(), "+18 categories unlocked");
  capturar("parental_filtro_desligado");
  clicarNoMeio(*ParentalSectionAccess::filterSwitch(secao));
  EXPECT_TRUE(esperar([&] { return controle_->blockAdult(); }));
  ASSERT_TRUE(fim());
}

TEST_F(SecaoParental, ResetAsksThePinThenTheConfirmationAndLeavesOnlyTheCreateRow) {
  auto& secao = abrir();
  criarPin("1234");
  ASSERT_NE(ParentalSectionAccess::resetRow(secao), nullptr);
  // Cancelled at the PIN, then at the confirmation.
  clicarNoMeio(*ParentalSectionAccess::resetRow(secao));
  ASSERT_NE(dialogoCom("Enter your PIN to continue"), nullptr);
  tecla("Escape");
  ASSERT_TRUE(fim());
  clicarNoMeio(*ParentalSectionAccess::resetRow(secao));
  ASSERT_NE(dialogoCom("Enter your PIN to continue"), nullptr);
  digitar("1234");
  // The PIN dialog is a modal too, so the count alone cannot tell the two apart. One modal with no
  // PIN dialog left means the confirmation is showing.
  ASSERT_TRUE(esperar([&] { return nav_->modalCount() == 1 && achar<DialogoDePin>(nav_.get()) == nullptr; }, 5s));
  narvo::test::runMainLoopFor(300ms);
  capturar("parental_confirmar_redefinir");
  tecla("Escape");
  ASSERT_TRUE(fim());
  EXPECT_TRUE(controle_->hasPin());

  clicarNoMeio(*ParentalSectionAccess::resetRow(secao));
  ASSERT_NE(dialogoCom("Enter your PIN to continue"), nullptr);
  digitar("1234");
  ASSERT_TRUE(esperar([&] { return nav_->modalCount() == 1 && achar<DialogoDePin>(nav_.get()) == nullptr; }, 5s));
  narvo::test::runMainLoopFor(300ms);
  std::vector<ui_kit::BotaoDesktop*> botoes;
  ui_kit::test::allOf(nav_.get(), botoes);
  ui_kit::BotaoDesktop* confirmar = nullptr;
  // Picks the confirm button by its label, so the order of buttons in the dialog does not matter.
  for (auto* b : botoes)
    if (b->opcoesDoBotao().label == "Reset") confirmar = b;
  ASSERT_NE(confirmar, nullptr);
  clicarNoMeio(*confirmar);
  ASSERT_TRUE(fim());
  EXPECT_FALSE(controle_->hasPin());
  EXPECT_FALSE(controle_->enabled());
  EXPECT_FALSE(controle_->blockAdult());
  EXPECT_EQ(aviso(), "Parental Control reset");
  // Back to the two groups of a page without a PIN, with the create row in place of the change
  // row.
  EXPECT_EQ(grupos(), (std::vector<std::string>{"cartao_do_estado", "grupo_do_pin"}));
  EXPECT_EQ(ParentalSectionAccess::pinRow(secao)->get_name(), "linha_criar_pin");
}

// With no PIN to ask for, the switch opens the same two dialogs as the create row, and finishing
// them turns control on.
TEST_F(SecaoParental, TheMainSwitchWithoutAPinRunsTheCreateFlow) {
  auto& secao = abrir();
  clicarNoMeio(*ParentalSectionAccess::mainSwitch(secao));
  ASSERT_NE(dialogoCom("Enter a 4-digit PIN"), nullptr);
  digitar("2468");
  ASSERT_NE(dialogoCom("Enter the PIN again"), nullptr);
  digitar("2468");
  ASSERT_TRUE(fim());
  EXPECT_TRUE(controle_->isActive());
  // The page follows the provider when something else changes it.
  wait(controle_->resetPin());
  // The reset bypassed the page, which must drop from four groups to two through its own reaction
  // to the provider.
  ASSERT_TRUE(esperar([&] { return grupos().size() == 2; }));
}

}  // namespace
}  // namespace narvo::settings::test
