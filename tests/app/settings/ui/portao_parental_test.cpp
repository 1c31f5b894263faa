// The parental gate and its PIN prompt in a real window, with the real providers in the root
// scope, driven by real keys, clicks and the clipboard. Set NARVO_CAPTURAS to a folder to keep
// screenshots of the prompt's states.
#include <gtkmm/clipboard.h>

#include <cstdlib>
#include <filesystem>

#include "app/catalogue/xtream_provider.hpp"
#include "app/core/async/fake_clock.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/settings/ui/portao_parental.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/dialogo_de_pin.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"
#include "tests/app/catalogue/account_store_support.hpp"
#include "tests/app/settings/parental_test_support.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/app/settings/parental_control_provider_test_access.hpp"
#include "tests/app/ui_kit/ui/desktop_navigator_test_access.hpp"
#include "tests/app/ui_kit/ui/dialogo_de_pin_test_access.hpp"
#include "tests/app/ui_kit/ui/desktop_messenger_test_access.hpp"

using MessengerAccess = narvo::ui_kit::test::DesktopMessengerTestAccess;
using PinDialogAccess = narvo::ui_kit::test::DialogoDePinTestAccess;
using NavigatorAccess = narvo::ui_kit::test::DesktopNavigatorTestAccess;
using ParentalAccess = narvo::settings::test::ParentalControlProviderTestAccess;

namespace narvo::settings::test {
namespace {

using namespace std::chrono_literals;
using ui_kit::DialogoDePin;
using ui_kit::ProviderScope;
using ui_kit::test::achar;

// The key carries a "movie_" prefix while the id stays bare: filme("7", c) has id "7" and key
// "movie_7", which is the form the blocked list written in SetUp uses for a movie.
ItemDoPortaoParental filme(std::string id, std::string categoria) {
  return {false, id, "movie_" + id, std::move(categoria)};
}
// For a channel the key is the id itself, with no prefix, so canal("55", c) matches the blocked
// entry "55" and canal("7", c) cannot match "movie_7".
ItemDoPortaoParental canal(std::string id, std::string categoria) { return {true, id, id, std::move(categoria)}; }

// Builds a catalogue with two accounts and a parental control with PIN 2580, enabled and blocking
// adult categories, then installs both in the root scope for the gate to find. No account is
// active after SetUp: a test that wants the blocked list to count calls setActiveAccount first.
class PortaoParental : public ParentalFixture<ui_kit::test::KitGuiTest> {
 protected:
  void SetUp() override {
    ParentalFixture::SetUp();
    l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("en")));
    // The accounts have to be in the secure store before the provider is created over it, so that
    // setActiveAccount("a1") and ("a2") name accounts it knows.
    wait(store().write(catalogue::kAccountsKey,
                       catalogue::test::encode({catalogue::test::account("a1", "http://tv.example.org", "ana", "pw"),
                                                catalogue::test::account("a2", "http://tv2.example.org", "bia", "pw")}),
                       {}));
    catalogue::XtreamProviderOptions o;
    o.secureStorage = [this]() -> core::SecureStorage& { return store(); };
    o.supportFolder = home_.dataHome();
    catalogo_ = wait(catalogue::XtreamProvider::create(std::move(o), [this] {
      return core::Task<core::AppPreferences*>::fromValue(prefs_.get());
    }));
    // The blocked list is kept per account, with the account id as the last part of the preference
    // key. Only a1 gets one, holding movie_7 and channel 55, and it is written before the control
    // starts.
    prefs_->setString("parental_control.blocked.a1",
                      R"([{"id":"movie_7","type":"movie","name":"F","imageUrl":null,"accountId":"a1"},)"
                      R"({"id":"55","type":"live","name":"C","imageUrl":null,"accountId":"a1"}])");
    controle_ = start(kParentalPinIterations);
    ASSERT_TRUE(wait(controle_->createPin("2580")));
    wait(controle_->setEnabled(true));
    wait(controle_->setBlockAdult(true));
    controle_->forgetLocalState();  // no memo: the first right PIN hashes
    // Loads the control again from what was stored, since the line above dropped what it held in
    // memory.
    wait(controle_->reload());
    ProviderScope::root().install(catalogo_);
    ProviderScope::root().install(controle_);
  }
  void TearDown() override {
    // The providers leave the root scope first, then the loop runs for a moment so that work
    // already queued can finish while the catalogue still exists, and only then is the catalogue
    // released.
    ProviderScope::root().remove<ParentalControlProvider>();
    ProviderScope::root().remove<catalogue::XtreamProvider>();
    narvo::test::runMainLoopFor(100ms);
    catalogo_.reset();
    l10n::setCurrentLocalizations(nullptr);
    ParentalFixture::TearDown();
  }

  // Does nothing unless NARVO_CAPTURAS is set, so the short wait for the window to be drawn costs
  // time only when pictures are wanted.
  void capturar(const std::string& nome) {
    const char* pasta = std::getenv("NARVO_CAPTURAS");
    if (!pasta) return;
    narvo::test::runMainLoopFor(200ms);
    narvo::test::saveWidgetScreenshot(GTK_WIDGET(janela_->gobj()), std::filesystem::path(pasta) / (nome + ".png"));
  }
  // The gate's answer when it did not ask; nullopt when a prompt opened (it is then left open).
  std::shared_ptr<core::test::Outcome<bool>> portao(ItemDoPortaoParental item) {
    auto saida = watch(passParentalGate(pagina_, std::move(item)));
    // Two ends are possible: the gate answers by itself, or a prompt opens and the answer stays
    // pending. The test for a prompt is modalCount() == 1, so an earlier dialog must be gone
    // before this is called again.
    esperar([&] { return saida->done || nav_->modalCount() == 1; });
    narvo::test::runMainLoopFor(250ms);
    return saida;
  }
  // Looked up in the widget tree on each call, and null while no prompt is open. A pointer from an
  // earlier prompt must not be kept for the next one.
  DialogoDePin* dialogo() { return achar<DialogoDePin>(nav_.get()); }
  void digitar(const std::string& teclas) {
    tecla(teclas);
    narvo::test::runMainLoopFor(50ms);
  }
  // The PIN check runs apart from the key press, so the loop has to turn until the dialog's logic
  // stops verifying. Hashing can be slow, hence 10 s; the result is false if that runs out.
  bool esperarVerificacao(DialogoDePin& d) {
    return esperar([&] { return !PinDialogAccess::logic(d).verificando(); }, 10s);
  }

  narvo::test::TempHome home_;
  std::shared_ptr<catalogue::XtreamProvider> catalogo_;
  std::shared_ptr<ParentalControlProvider> controle_;
};

TEST_F(PortaoParental, WithoutAnActiveAccountEveryItemPassesWithoutAsking) {
  // The ids 7 and 55 are on a1's list and "XXX Adultos" is an adult category, so these three would
  // ask if an account were active.
  for (auto item : {filme("7", ""), canal("55", ""), filme("8", "XXX Adultos")}) {
    auto saida = portao(item);
    ASSERT_TRUE(saida->done) << item.key;
    EXPECT_EQ(saida->value, std::optional<bool>(true));
    EXPECT_EQ(nav_->modalCount(), 0u);
  }
}

// Walks one table through the gate under a1, then repeats chosen items under a2 and with the
// control switched off, to show that the answer depends on the account and the switch and not on
// the item alone.
TEST_F(PortaoParental, WithAnActiveAccountOnlyItsBlockedItemsAndAdultCategoriesAsk) {
  catalogo_->setActiveAccount("a1");
  struct Caso {
    const char* nome;
    ItemDoPortaoParental item;
    bool pergunta;
  };
  const Caso casos[] = {
      {"a blocked movie by its key", filme("7", "Ação"), true},
      {"a blocked channel by its id", canal("55", "Notícias"), true},
      {"an adult category", filme("8", "+18 Filmes"), true},
      {"a free movie", filme("8", "Ação"), false},
      {"a channel whose id is a blocked movie's number", canal("7", ""), false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto saida = portao(c.item);
    // An item that should pass must be answered already when portao() returns, with no prompt to
    // close before the next case.
    if (!c.pergunta) {
      ASSERT_TRUE(saida->done);
      EXPECT_EQ(saida->value, std::optional<bool>(true));
      continue;
    }
    ASSERT_FALSE(saida->done);
    ASSERT_NE(dialogo(), nullptr);
    digitar("Escape");
    ASSERT_TRUE(esperar([&] { return saida->done; }));
    EXPECT_EQ(saida->value, std::optional<bool>(false)) << "a cancelled prompt refuses";
    // The answer can arrive before the dialog has left the navigator. Without this wait the next
    // portao() call could count the old prompt as a new one.
    ASSERT_TRUE(esperar([&] { return nav_->modalCount() == 0; }));
  }

  // The other account has no blocked list; the adult filter still holds there.
  catalogo_->setActiveAccount("a2");
  // The same movie that asked under a1 passes here, because its entry sits in a1's list.
  auto livre = portao(filme("7", "Ação"));
  ASSERT_TRUE(livre->done);
  EXPECT_EQ(livre->value, std::optional<bool>(true));

  // Control off: nothing asks, whatever the lists and the filter hold.
  wait(controle_->setEnabled(false));
  catalogo_->setActiveAccount("a1");
  auto desligado = portao(filme("8", "XXX"));
  ASSERT_TRUE(desligado->done);
  EXPECT_EQ(desligado->value, std::optional<bool>(true));
}

// Takes one prompt through three wrong PINs, the lock and its countdown on the fake clock, and a
// right PIN by paste, then opens a second prompt.
TEST_F(PortaoParental, WrongPinsLockTheEntryWithACountdownAndTheRightPinOpensLater) {
  core::FakeClock& relogio = clock_;
  catalogo_->setActiveAccount("a1");
  auto saida = portao(filme("7", ""));
  ASSERT_FALSE(saida->done);
  DialogoDePin* d = dialogo();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(PinDialogAccess::shownSubtitle(*d), "Enter your PIN to continue");
  EXPECT_TRUE(d->entrada().has_focus());
  capturar("portao_pin_pedido");

  // The spaces separate key names, so "1 1 1 1" is four presses of the 1 key. The fourth digit
  // submits by itself; no Return is sent.
  for (const char* errado : {"1 1 1 1", "2 2 2 2", "3 3 3 3"}) {
    digitar(errado);
    ASSERT_TRUE(esperarVerificacao(*d));
    ASSERT_TRUE(esperar([&] { return PinDialogAccess::logic(*d).erro(); }));
    bool tremeu = false;
    // The shake's offset is back at zero once it ends, so it is sampled on each turn of the wait
    // and tremeu remembers whether it was ever non-zero.
    esperar([&] {
      tremeu = tremeu || PinDialogAccess::appliedOffset(*d) != 0;
      return !PinDialogAccess::logic(*d).tremendo();
    });
    EXPECT_TRUE(tremeu) << errado;
    // The third wrong PIN locks the entry and the countdown takes the place of "Incorrect PIN", so
    // that text is checked only while the control is not locked.
    if (!controle_->bloqueadoAgora()) {
      EXPECT_EQ(PinDialogAccess::statusText(*d), "Incorrect PIN");
      capturar("portao_pin_errado");
    }
  }
  EXPECT_EQ(ParentalAccess::failedAttempts(*controle_), 3);
  ASSERT_TRUE(esperar([&] { return PinDialogAccess::statusText(*d) == "Try again in 30s"; })) << PinDialogAccess::statusText(*d);
  EXPECT_EQ(PinDialogAccess::shownSubtitle(*d), "Too many incorrect attempts");
  EXPECT_FALSE(d->entrada().is_sensitive());
  digitar("2 5 8 0");
  EXPECT_EQ(d->entrada().get_text(), "") << "the locked entry takes no digits";
  // The countdown follows the fake clock: 30 s less the 12 s advanced leaves the 18 s expected
  // below.
  relogio.advance(12s);
  EXPECT_EQ(PinDialogAccess::statusText(*d), "Try again in 18s");
  capturar("portao_pin_bloqueado");

  // 12 s and 19 s make 31 s, just past the 30 s lock. The entry must also take the focus back by
  // itself, as the paste below goes to whatever holds it.
  relogio.advance(19s);
  ASSERT_TRUE(esperar([&] { return d->entrada().is_sensitive() && d->entrada().has_focus(); }));
  EXPECT_EQ(PinDialogAccess::shownSubtitle(*d), "Enter your PIN to continue");
  // Pasted: the letters are dropped, the four digits submit.
  Gtk::Clipboard::get()->set_text("2a5-80");
  // Gives the loop a turn between setting the clipboard and the key that asks for its text.
  narvo::test::runMainLoopFor(100ms);
  digitar("ctrl+v");
  ASSERT_TRUE(esperar([&] { return saida->done; }, 10s));
  EXPECT_EQ(saida->value, std::optional<bool>(true));
  // A right PIN clears the count, so the three failures before it do not weigh on a later prompt.
  EXPECT_EQ(ParentalAccess::failedAttempts(*controle_), 0);

  // Asked again on the next open, and the same PIN is taken at once from the memo.
  auto denovo = portao(filme("8", "Hentai"));
  ASSERT_FALSE(denovo->done);
  d = dialogo();
  ASSERT_NE(d, nullptr);
  digitar("2 5 8 0");
  // The limit is 2 s here against 10 s for the first right PIN, because no hash should be needed
  // this time.
  ASSERT_TRUE(esperar([&] { return denovo->done; }, 2s));
  EXPECT_EQ(denovo->value, std::optional<bool>(true));
}

// Both ways of leaving the prompt without a PIN must answer false, not leave the caller waiting.
TEST_F(PortaoParental, CancelAndTheBarrierRefuse) {
  catalogo_->setActiveAccount("a1");
  auto saida = portao(canal("55", ""));
  ASSERT_NE(dialogo(), nullptr);
  // The first desktop button found inside the dialog is the one that cancels.
  clicarNoMeio(*achar<ui_kit::BotaoDesktop>(dialogo()));
  ASSERT_TRUE(esperar([&] { return saida->done; }));
  EXPECT_EQ(saida->value, std::optional<bool>(false));
  ASSERT_TRUE(esperar([&] { return nav_->modalCount() == 0; }));

  auto outra = portao(canal("55", ""));
  ASSERT_NE(dialogo(), nullptr);
  // The point (10, 10) lies near the navigator's corner, away from the dialog, so the click lands
  // on the barrier behind it.
  apontar(*nav_, 10, 10);
  ASSERT_EQ(std::system("xdotool click 1"), 0);
  ASSERT_TRUE(esperar([&] { return outra->done; }));
  EXPECT_EQ(outra->value, std::optional<bool>(false));
}

TEST_F(PortaoParental, AnUnreadablePinRefusesEveryGatedItemAndSaysWhy) {
  catalogo_->setActiveAccount("a1");
  // Overwrites the vault's file with text it cannot read, then restarts the store so that the
  // damaged file is what the control reloads from.
  narvo::test::writeFile(cofre().file(), "damaged");
  restartStore();
  wait(controle_->reload());
  ASSERT_TRUE(controle_->pinUnreadable());
  // Movie 12345 is not on the blocked list and "Infantil" is not an adult category. It is refused
  // all the same, because with an unreadable PIN the control can no longer tell who may pass.
  auto saida = portao(filme("12345", "Infantil"));
  ASSERT_TRUE(saida->done);
  EXPECT_EQ(saida->value, std::optional<bool>(false));
  EXPECT_EQ(nav_->modalCount(), 0u) << "no prompt that could never accept";
  // The refusal is explained by a message in the navigator's messenger, which is where the reason
  // must be looked for as no dialog opens.
  EXPECT_NE(MessengerAccess::shownMessage(NavigatorAccess::messenger(*nav_)).find("could not be read"), std::string::npos)
      << MessengerAccess::shownMessage(NavigatorAccess::messenger(*nav_));
  capturar("portao_pin_ilegivel");
}

}  // namespace
}  // namespace narvo::settings::test
