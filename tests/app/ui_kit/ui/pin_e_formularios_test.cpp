// The PIN dialog and the form components in a real window, driven by real keys and clicks.
// Set NARVO_CAPTURAS to a folder to keep screenshots of the states.
#include <cstdlib>
#include <filesystem>

#include "app/core/async/completer.hpp"
#include "app/core/async/fake_clock.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/ui_kit/ui/aviso_em_linha.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/dialogo_de_pin.hpp"
#include "app/ui_kit/ui/link_de_texto.hpp"
#include "app/ui_kit/ui/passo_numerado.hpp"
#include "app/ui_kit/ui/pin_digit_row.hpp"
#include "tests/app/ui_kit/ui/dialogo_de_pin_test_access.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"
#include "tests/support/screenshot.hpp"

// What the tests read of PinDigitRow: test support, outside the product class.
namespace narvo::ui_kit::test {

// Reads the look a box is heading for, not the one drawn at this instant, so the checks below hold
// however far the fade has got.
struct PinDigitRowTestAccess {
  // The look box `i` is fading to.
  static const PinBoxAppearance& target(const PinDigitRow& t, int i) { return t.target_[i]; }
};

}  // namespace narvo::ui_kit::test

using PinDialogAccess = narvo::ui_kit::test::DialogoDePinTestAccess;
using PinRowAccess = narvo::ui_kit::test::PinDigitRowTestAccess;

namespace narvo::ui_kit::test {
namespace {

// A lockout whose end the test sets through `fim`. Time comes from the clock passed in, so moving
// that clock past `fim` ends the lockout with no further call. The clock is held by reference and
// must outlive this object.
class BloqueioFalso : public PinLockout {
 public:
  explicit BloqueioFalso(core::Clock& relogio) : relogio_(relogio) {}
  // The comparison is strict: at the very instant of `fim` the lockout is already over. An empty
  // `fim` means never locked.
  bool bloqueadoAgora() const override { return fim && relogio_.wallNow() < *fim; }
  // Keeps answering the same instant after it has passed; only bloqueadoAgora looks at the clock.
  std::optional<core::WallTime> lockoutUntil() const override { return fim; }
  std::optional<core::WallTime> fim;
  core::Clock& relogio_;
};

// Each dialog test fills an options object, opens the dialog through abrirDialogo and then drives
// it with keys, clicks or a moved clock. The answer arrives in `saida`, which becomes done only
// once the dialog has closed.
class PinEFormularios : public KitGuiTest {
 protected:
  // The program installs a set before any dialog shows; these tests read the English one.
  void SetUp() override {
    KitGuiTest::SetUp();
    // The tests pass in the title and message but not the status lines, so texts such as
    // "Incorrect PIN" and "Try again in 5s" depend on this set.
    l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("en")));
  }
  void TearDown() override {
    // The current set is global, so it is cleared here to keep it from leaking into the next test.
    l10n::setCurrentLocalizations(nullptr);
    KitGuiTest::TearDown();
  }
  // Does nothing unless the variable is set. With it set, the loop first runs for 200 ms so that
  // running fades can settle, which also makes the test take longer at each capture.
  void capturar(const std::string& nome) {
    const char* pasta = std::getenv("NARVO_CAPTURAS");
    if (!pasta) return;
    narvo::test::runMainLoopFor(200ms);
    narvo::test::saveWidgetScreenshot(GTK_WIDGET(janela_->gobj()), std::filesystem::path(pasta) / (nome + ".png"));
  }
  // Overwrites the title and message, so callers set only the verifier, lockout and clock. The
  // outcome goes out through `saida` because the return value is the dialog itself. That pointer
  // is not owned by the caller, may be null when nothing is found, and must not be used once the
  // dialog has closed.
  DialogoDePin* abrirDialogo(OpcoesDoDialogoDePin o, std::shared_ptr<core::test::Outcome<bool>>& saida) {
    o.titulo = "Unlock Content";
    o.mensagem = "Enter your PIN to continue";
    saida = watch(mostrarDialogoDePin(pagina_, o));
    EXPECT_TRUE(esperar([&] { return nav_->modalCount() == 1; }));
    // Being on the modal layer is not enough for input: this gives the opening time to finish
    // before keys are sent.
    narvo::test::runMainLoopFor(250ms);
    return achar<DialogoDePin>(nav_.get());
  }
};

TEST_F(PinEFormularios, TypingRefusesLettersAndFifthDigitSubmitsOnFourthAndShowsRefusal) {
  // Keeps the verification pending until the test completes it, so the state in between, with the
  // spinner showing, can be checked for as long as needed.
  core::Completer<bool> resposta;
  std::vector<std::string> recebidos;
  OpcoesDoDialogoDePin o;
  o.verificar = [&](std::string pin) {
    // Every submission is recorded, so a second one caused by the fifth digit would show up as an
    // extra element.
    recebidos.push_back(pin);
    return resposta.task();
  };
  std::shared_ptr<core::test::Outcome<bool>> saida;
  auto* d = abrirDialogo(o, saida);
  ASSERT_NE(d, nullptr);
  capturar("pin_normal");
  EXPECT_TRUE(d->entrada().has_focus());  // autofocus
  EXPECT_EQ(PinDialogAccess::shownSubtitle(*d), "Enter your PIN to continue");
  tecla("Tab");  // to Cancel; a click on the row brings the focus back to the entry
  ASSERT_FALSE(d->entrada().has_focus());
  clicarNoMeio(d->linha());
  EXPECT_TRUE(d->entrada().has_focus());

  // The letter is dropped and the three digits stay, one short of a submission.
  tecla("a 1 2 3");
  EXPECT_EQ(d->entrada().get_text(), "123");
  EXPECT_TRUE(recebidos.empty());
  tecla("4 5");  // no Enter: the fourth digit submits; the fifth is refused
  EXPECT_EQ(recebidos, std::vector<std::string>{"1234"});
  EXPECT_EQ(d->entrada().get_text(), "1234");
  EXPECT_TRUE(PinDialogAccess::spinnerVisible(*d));
  // Index 3 is the fourth box, the one just filled when the verification starts.
  EXPECT_EQ(PinRowAccess::target(d->linha(), 3).width, 1.2);
  capturar("pin_verificando");

  resposta.complete(false);
  ASSERT_TRUE(esperar([&] { return PinDialogAccess::logic(*d).erro(); }));
  // The dialog redraws from the refusal on a later turn of the loop.
  ASSERT_TRUE(esperar([&] { return PinDialogAccess::statusText(*d) == "Incorrect PIN"; })) << PinDialogAccess::statusText(*d);
  EXPECT_FALSE(PinDialogAccess::spinnerVisible(*d));
  // A refusal empties the entry but leaves the focus in it, so the PIN can be typed again at once.
  EXPECT_EQ(d->entrada().get_text(), "");
  EXPECT_TRUE(d->entrada().has_focus());
  EXPECT_EQ(PinRowAccess::target(d->linha(), 2).border, paleta::vermelhoDePerigo);
  bool tremeu = false;
  // The condition doubles as a sampler: it notes any offset other than zero each time it is
  // polled, until the shake ends. A single reading could fall on a moment when the row is passing
  // through zero.
  esperar([&] {
    tremeu = tremeu || PinDialogAccess::appliedOffset(*d) != 0;
    return !PinDialogAccess::logic(*d).tremendo();
  });
  EXPECT_TRUE(tremeu);
  // The row settles on the next frame after the shake's time is up.
  EXPECT_TRUE(esperar([&] { return PinDialogAccess::appliedOffset(*d) == 0; }, 1s)) << PinDialogAccess::appliedOffset(*d);
  capturar("pin_erro");

  // The first digit after a refusal clears the message and the red borders. With one digit in, box
  // 1 is next and box 0 goes back to the faint border.
  tecla("7");
  EXPECT_EQ(PinDialogAccess::statusText(*d), "");
  EXPECT_EQ(PinRowAccess::target(d->linha(), 1).border, branco(1));  // the box taking the next digit
  EXPECT_EQ(PinRowAccess::target(d->linha(), 0).border, branco(0.18));
  tecla("Escape");
  ASSERT_TRUE(esperar([&] { return saida->done; }));
  // Closing gives a real false, not a missing value.
  EXPECT_FALSE(*saida->value);
}

TEST_F(PinEFormularios, LockedAtOpenShowsCountdownThenComesBackAndAccepts) {
  // The dialog and the lockout must share this clock, or the countdown and the end of the lockout
  // would drift apart.
  core::FakeClock relogio;
  auto bloqueio = std::make_shared<BloqueioFalso>(relogio);
  // The half second shows the rounding: 5.5 s left reads as "5s", and after 2 s the remaining 3.5
  // s reads as "3s".
  bloqueio->fim = relogio.wallNow() + std::chrono::milliseconds(5500);
  OpcoesDoDialogoDePin o;
  o.clock = &relogio;
  o.controleParental = bloqueio;
  // The lambda captures nothing, so the coroutine cannot outlive anything it needs; `pin` is taken
  // by value and lives in the coroutine's own frame.
  o.verificar = [](std::string pin) -> core::Task<bool> { co_return pin == "2468"; };
  std::shared_ptr<core::test::Outcome<bool>> saida;
  auto* d = abrirDialogo(o, saida);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(PinDialogAccess::shownSubtitle(*d), "Too many incorrect attempts");
  EXPECT_EQ(PinDialogAccess::statusText(*d), "Try again in 5s");
  EXPECT_FALSE(d->entrada().is_sensitive());
  tecla("1");
  EXPECT_EQ(d->entrada().get_text(), "");
  capturar("pin_bloqueado");

  // The text is read right after this call without turning the main loop, so the test relies on
  // the due ticks running inside advance.
  relogio.advance(std::chrono::seconds(2));
  EXPECT_EQ(PinDialogAccess::statusText(*d), "Try again in 3s");
  relogio.advance(std::chrono::seconds(4));  // the tick at 6 s is the first after the end
  EXPECT_EQ(PinDialogAccess::shownSubtitle(*d), "Enter your PIN to continue");
  EXPECT_EQ(PinDialogAccess::statusText(*d), "");
  EXPECT_TRUE(d->entrada().is_sensitive());
  // Sensitivity is back at once but the focus may take a few turns of the loop; digits sent before
  // it arrives would miss the entry.
  EXPECT_TRUE(esperar([&] { return d->entrada().has_focus(); }));
  tecla("2 4 6 8");
  ASSERT_TRUE(esperar([&] { return saida->done; }));
  EXPECT_TRUE(*saida->value);
}

TEST_F(PinEFormularios, EscapeDuringLockoutAndCancelAndBarrierGiveFalse) {
  struct Caso {
    const char* nome;
    bool bloqueado;
    std::function<void(DialogoDePin&)> fechar;
  };
  const Caso casos[] = {
      {"Escape while locked", true, [this](DialogoDePin&) { tecla("Escape"); }},
      {"Cancel button", false, [this](DialogoDePin& d) { clicarNoMeio(*achar<BotaoDesktop>(&d)); }},
      {"barrier click", false,
       [this](DialogoDePin&) {
         // A point near the navigator's corner lies outside the dialog, so the click lands on the
         // barrier.
         apontar(*nav_, 10, 10);
         // A failed ASSERT leaves only this lambda, which therefore has to return void; the test
         // body goes on to the wait that follows.
         ASSERT_EQ(std::system("xdotool click 1"), 0);
       }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto bloqueio = std::make_shared<BloqueioFalso>(core::defaultClock());
    // One minute on the real clock, long enough for the lockout to last through the whole case.
    if (c.bloqueado) bloqueio->fim = core::defaultClock().wallNow() + std::chrono::seconds(60);
    OpcoesDoDialogoDePin o;
    o.controleParental = bloqueio;
    // The verifier would accept any PIN, so a false outcome can only come from the way the dialog
    // was closed.
    o.verificar = [](std::string) -> core::Task<bool> { co_return true; };
    std::shared_ptr<core::test::Outcome<bool>> saida;
    auto* d = abrirDialogo(o, saida);
    ASSERT_NE(d, nullptr);
    c.fechar(*d);
    ASSERT_TRUE(esperar([&] { return saida->done; }));
    EXPECT_FALSE(*saida->value);
    // The old dialog must be gone before the next case, or the wait for one modal in abrirDialogo
    // would be met by it.
    ASSERT_TRUE(esperar([&] { return nav_->modalCount() == 0; }));
  }
}

TEST_F(PinEFormularios, LinkReachedWithTabShowsHoverLookAndRunsOnEnterAndSpace) {
  int cliques = 0;
  // Gives the focus a place to start from, so that the link is reached by a real Tab and left
  // again by shift+Tab.
  auto* antes = Gtk::manage(new BotaoDesktop(ButtonOptions{"Antes", [] {}}));
  auto* link = Gtk::manage(new LinkDeTexto("Terms of Use", [&] { ++cliques; }));
  auto* linha = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  linha->pack_start(*antes, Gtk::PACK_SHRINK);
  linha->pack_start(*link, Gtk::PACK_SHRINK);
  adicionar(*linha);
  antes->grab_focus();
  tecla("Tab");
  ASSERT_TRUE(link->has_focus());
  EXPECT_TRUE(link->rotulo().get_style_context()->has_class("foco"));
  tecla("Return");
  tecla("space");
  EXPECT_EQ(cliques, 2);
  tecla("shift+Tab");
  EXPECT_FALSE(link->rotulo().get_style_context()->has_class("foco"));
  clicarNoMeio(*link);
  EXPECT_EQ(cliques, 3);
  // The click leaves the pointer resting on the link, so the hover look stays on afterwards.
  EXPECT_TRUE(link->rotulo().get_style_context()->has_class("hover"));
}

TEST_F(PinEFormularios, LongNoticeWrapsUnderItselfWithTheIconAtTheTop) {
  auto* col = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 14));
  col->set_size_request(380, -1);
  // Without this the column would fill the width of the page, and the long notice might not need
  // to wrap.
  col->set_halign(Gtk::ALIGN_START);
  auto* aviso = AvisoEmLinha::erro(
      "Incorrect email or password. If you created the account with Google, use the Google option. To get back "
      "in, use account recovery in the app on your phone.");
  col->pack_start(*aviso, Gtk::PACK_SHRINK);
  col->pack_start(*AvisoEmLinha::sucesso("Saved."), Gtk::PACK_SHRINK);
  col->pack_start(*Gtk::manage(new PassoNumerado("1", "Open your provider's page and copy the M3U address.")),
                  Gtk::PACK_SHRINK);
  col->pack_start(*Gtk::manage(new PassoNumerado("2", "Paste it in the field below.")), Gtk::PACK_SHRINK);
  adicionar(*col);
  EXPECT_LE(aviso->get_allocated_width(), 380);
  auto& msg = aviso->mensagem();
  auto& icone = aviso->icone();
  EXPECT_GT(msg.get_allocated_height(), 2 * icone.get_allocated_height());  // several lines
  EXPECT_LT(icone.get_allocated_height(), msg.get_allocated_height() / 2);
  int ix = 0, iy = 0, mx = 0, my = 0;
  // Both positions are brought into the notice's own coordinates, so they can be compared
  // directly.
  icone.translate_coordinates(*aviso, 0, 0, ix, iy);
  msg.translate_coordinates(*aviso, 0, 0, mx, my);
  EXPECT_LE(iy - my, 2);  // the icon stays level with the first line
  // The text starts to the right of the icon's edge, so wrapped lines fall under the first line
  // and not under the icon.
  EXPECT_GT(mx, ix + icone.get_allocated_width());
  capturar("formularios");
}

}  // namespace
}  // namespace narvo::ui_kit::test
