// The form components and the PIN dialog. Flags: --pin opens the dialog at start, --pin-erro also
// types a wrong PIN, --pin-bloqueado opens it during a lockout.
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "app/ui_kit/demo/secoes.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/aviso_em_linha.hpp"
#include "app/ui_kit/ui/dialogo_de_pin.hpp"
#include "app/ui_kit/ui/link_de_texto.hpp"
#include "app/ui_kit/ui/passo_numerado.hpp"

namespace narvo::ui_kit::demo {

namespace {

using namespace std::chrono_literals;

// The parental rule in small: the third wrong PIN in a row locks entry for 30 s.
class DemoLock : public PinLockout {
 public:
  // Compares with the clock on each call, so the lock lapses by itself and `fim` need not be
  // cleared. At the exact end time entry is open again.
  bool bloqueadoAgora() const override { return fim && core::defaultClock().wallNow() < *fim; }
  // Still returns the end time after it has passed, so a caller must compare it with the clock or
  // ask bloqueadoAgora().
  std::optional<core::WallTime> lockoutUntil() const override { return fim; }
  std::optional<core::WallTime> fim;
  int falhas = 0;
};

// Both parameters are taken by value, so the coroutine keeps its own copies across the delay even
// if the caller's are gone by then.
core::Task<bool> verificarNaDemo(std::shared_ptr<DemoLock> b, std::string pin) {
  co_await core::delay(600ms);  // a check takes a moment: the spinner shows
  // The lock is tested after the wait and before the PIN. During a lockout even the right PIN is
  // refused, and the attempt is not counted.
  if (b->bloqueadoAgora()) co_return false;
  if (pin == "1234") {
    b->falhas = 0;
    co_return true;
  }
  // Only a right PIN resets the count. After a lock lapses the count is still 3, so one more wrong
  // PIN makes it 4 and locks for another 30 s.
  if (++b->falhas >= 3) b->fim = core::defaultClock().wallNow() + 30s;
  co_return false;
}

// Searches the widget tree depth first and returns the first dialog found, or null. A null `w`
// also gives null, since dynamic_cast passes it through.
DialogoDePin* dialogoAberto(Gtk::Widget* w) {
  if (auto* d = dynamic_cast<DialogoDePin*>(w)) return d;
  if (auto* c = dynamic_cast<Gtk::Container*>(w))
    for (auto* f : c->get_children())
      if (auto* d = dialogoAberto(f)) return d;
  return nullptr;
}

// `nav` and `resultado` are plain pointers used across the wait for the dialog, so both widgets
// must still exist when it closes.
core::Task<void> abrirPin(DesktopNavigator* nav, std::shared_ptr<DemoLock> bloqueio, Gtk::Label* resultado) {
  OpcoesDoDialogoDePin o;
  o.titulo = "Unlock Content";
  o.mensagem = "Enter your PIN to continue";
  // The callback and `controleParental` share one lock object, so a lock set by a wrong PIN here
  // is the one the dialog reads.
  o.verificar = [bloqueio](std::string pin) { return verificarNaDemo(bloqueio, std::move(pin)); };
  o.controleParental = bloqueio;
  bool aceito = co_await mostrarDialogoDePin(nav, o);
  resultado->set_text(aceito ? "PIN accepted" : "Cancelled");
}

}  // namespace

Gtk::Widget* secaoFormularios(DesktopNavigator& nav, const std::vector<std::string>& argumentos) {
  auto tem = [&](const char* f) { return std::find(argumentos.begin(), argumentos.end(), f) != argumentos.end(); };
  auto* col = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 14));
  col->set_size_request(420, -1);
  col->set_halign(Gtk::ALIGN_START);

  col->pack_start(*tituloDaSecao("AvisoEmLinha"), Gtk::PACK_SHRINK);
  col->pack_start(*AvisoEmLinha::sucesso("We sent a confirmation link to your e-mail."), Gtk::PACK_SHRINK);
  col->pack_start(*AvisoEmLinha::erro("Incorrect email or password. If you created the account with Google, use "
                                      "the Google option. To get back in, use account recovery."),
                  Gtk::PACK_SHRINK);

  col->pack_start(*tituloDaSecao("LinkDeTexto"), Gtk::PACK_SHRINK);
  auto* links = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
  auto* clicado = Gtk::manage(new Gtk::Label(""));
  links->pack_start(*Gtk::manage(new LinkDeTexto("Terms of Use", [clicado] { clicado->set_text("Terms opened"); })),
                    Gtk::PACK_SHRINK);
  links->pack_start(*Gtk::manage(new LinkDeTexto("Privacy Policy", [clicado] { clicado->set_text("Privacy opened"); })),
                    Gtk::PACK_SHRINK);
  links->pack_start(*clicado, Gtk::PACK_SHRINK);
  col->pack_start(*links, Gtk::PACK_SHRINK);

  col->pack_start(*tituloDaSecao("PassoNumerado"), Gtk::PACK_SHRINK);
  col->pack_start(*Gtk::manage(new PassoNumerado("1", "Open your provider's page and copy the M3U address.")),
                  Gtk::PACK_SHRINK);
  col->pack_start(*Gtk::manage(new PassoNumerado("2", "Paste it in the field below. Addresses with a user name and "
                                                      "password work too.")),
                  Gtk::PACK_SHRINK);
  col->pack_start(*Gtk::manage(new PassoNumerado("3", "Save: the channels load in the background.")), Gtk::PACK_SHRINK);

  col->pack_start(*tituloDaSecao("DialogoDePin (PIN 1234)"), Gtk::PACK_SHRINK);
  // Created once per page and shared by the button and the timer, so wrong PINs add up across
  // dialogs that are closed and opened again.
  auto bloqueio = std::make_shared<DemoLock>();
  if (tem("--pin-bloqueado")) {
    // Matches the state that three wrong PINs leave behind: the count at 3 and an end time 30 s
    // ahead.
    bloqueio->falhas = 3;
    bloqueio->fim = core::defaultClock().wallNow() + 30s;
  }
  auto* resultado = Gtk::manage(new Gtk::Label(""));
  DesktopNavigator* navp = &nav;
  ButtonOptions b;
  b.label = "Open PIN dialog";
  b.variant = VarianteDoBotao::secundario;
  b.onPressed = [navp, bloqueio, resultado] { core::detach(abrirPin(navp, bloqueio, resultado), "demo PIN"); };
  auto* linha = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  linha->pack_start(*Gtk::manage(new BotaoDesktop(b)), Gtk::PACK_SHRINK);
  linha->pack_start(*resultado, Gtk::PACK_SHRINK);
  col->pack_start(*linha, Gtk::PACK_SHRINK);

  if (tem("--pin") || tem("--pin-erro") || tem("--pin-bloqueado")) {
    // Read into a bool now because the timer fires after this function has returned, when `tem`
    // and the arguments it refers to may be gone.
    bool erro = tem("--pin-erro");
    // The timer runs from the main loop, after the page has been returned, so the caller can place
    // it in the window before the dialog opens.
    Glib::signal_timeout().connect_once(
        [navp, bloqueio, resultado, erro] {
          core::detach(abrirPin(navp, bloqueio, resultado), "demo PIN");
          if (!erro) return;
          // A second timer gives the dialog 100 ms to appear before the tree is searched. If none
          // is found, nothing is typed. "1111" differs from the accepted "1234".
          Glib::signal_timeout().connect_once(
              [navp] {
                if (auto* d = dialogoAberto(navp)) d->entrada().set_text("1111");
              },
              100);
        },
        50);
  }
  return col;
}

}  // namespace narvo::ui_kit::demo
