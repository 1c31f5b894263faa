// Dialogs, confirmations, the context menu and toasts on the navigator's modal layer, driven by
// real keys and clicks.
#include "app/ui_kit/kit_texts.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/dialog_context.hpp"
#include "app/ui_kit/ui/dialogo_desktop.hpp"
#include "app/ui_kit/ui/lista_de_opcoes_desktop.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"
#include "tests/app/ui_kit/ui/desktop_navigator_test_access.hpp"
#include "tests/app/ui_kit/ui/desktop_messenger_test_access.hpp"

// What the tests read of ListaDeOpcoesDesktop: test support, outside the product class.
namespace narvo::ui_kit::test {

// The index counts every entry of the menu, sections and dividers included; -1 means nothing is
// highlighted.
struct ListaDeOpcoesDesktopTestAccess {
  static int highlighted(const ListaDeOpcoesDesktop& t) { return t.destaque_; }
};

}  // namespace narvo::ui_kit::test

using MessengerAccess = narvo::ui_kit::test::DesktopMessengerTestAccess;
using OptionListAccess = narvo::ui_kit::test::ListaDeOpcoesDesktopTestAccess;
using NavigatorAccess = narvo::ui_kit::test::DesktopNavigatorTestAccess;

namespace narvo::ui_kit::test {
namespace {

using Sobreposicoes = KitGuiTest;

// Searches depth first and returns the first list found, or null when no menu is open, which lets
// callers use it as a wait condition. The list belongs to the menu on screen, so the pointer must
// not be kept past its closing.
ListaDeOpcoesDesktop* listaAberta(DesktopNavigator& nav) {
  // The menu route's content is the list; find it under the navigator.
  std::function<ListaDeOpcoesDesktop*(Gtk::Widget*)> achar = [&](Gtk::Widget* w) -> ListaDeOpcoesDesktop* {
    // The widget is tested before its children, so the search stops at the list without walking
    // through its rows.
    if (auto* l = dynamic_cast<ListaDeOpcoesDesktop*>(w)) return l;
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
      for (auto* f : c->get_children())
        if (auto* l = achar(f)) return l;
    return nullptr;
  };
  return achar(&nav);
}

TEST_F(Sobreposicoes, ConfirmationYieldsTrueOnlyFromTheConfirmButton) {
  // `teclas` holds one or more key names separated by spaces, pressed in order; `esperado` is the
  // answer the call must give.
  struct Caso {
    const char* nome;
    bool destrutivo;
    std::string teclas;
    bool esperado;
  };
  // The last two cases show where the focus starts: in a destructive confirmation it is on cancel,
  // so Return alone gives false and one Tab is needed to reach confirm. In a plain one Return
  // alone is enough to confirm.
  const Caso casos[] = {
      {"Escape", false, "Escape", false},
      {"Enter confirms a plain confirmation", false, "Return", true},
      {"Enter in a destructive one activates cancel", true, "Return", false},
      {"Tab to confirm in a destructive one", true, "Tab Return", true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ConfirmationOptions o;
    o.destructive = c.destrutivo;
    auto saida = watch(mostrarConfirmacao(pagina_, "Sair?", "A sessão termina.", "Sair", o));
    ASSERT_TRUE(esperar([&] { return nav_->modalCount() == 1; }));
    // Lets the dialog finish opening and take the focus, so the keys do not reach the page
    // beneath.
    narvo::test::runMainLoopFor(250ms);
    tecla(c.teclas);
    ASSERT_TRUE(esperar([&] { return saida->done; }));
    EXPECT_EQ(*saida->value, c.esperado);
    // The next case waits for exactly one modal, which this dialog would satisfy if it were still
    // leaving.
    ASSERT_TRUE(esperar([&] { return nav_->modalCount() == 0; }));
  }
}

TEST_F(Sobreposicoes, BarrierClickClosesWithoutAValueUnlessNotDismissible) {
  auto saida = watch(mostrarConfirmacao(pagina_, "Título", "Mensagem", "Ok"));
  ASSERT_TRUE(esperar([&] { return nav_->modalCount() == 1; }));
  narvo::test::runMainLoopFor(250ms);
  apontar(*nav_, 10, 10);
  ASSERT_EQ(std::system("xdotool click 1"), 0);
  ASSERT_TRUE(esperar([&] { return saida->done; }));
  // A confirmation turns a dismissal into false, while the general dialog below keeps it apart as
  // an empty value.
  EXPECT_FALSE(*saida->value);

  ShowDialogOptions fixo;
  fixo.barrierDismissible = false;
  std::shared_ptr<DialogContext> ctx;
  auto outro = watch(mostrarDialogo(
      pagina_,
      [&](DialogContextPtr c) {
        ctx = c;
        DialogOptions d;
        d.title = "Fixo";
        return new DialogoDesktop(c, d);
      },
      fixo));
  ASSERT_TRUE(esperar([&] { return nav_->modalCount() == 1; }));
  narvo::test::runMainLoopFor(250ms);
  apontar(*nav_, 10, 10);
  ASSERT_EQ(std::system("xdotool click 1"), 0);
  // Nothing is expected to happen, so the loop must run for a while to give a wrong closing time
  // to show itself.
  narvo::test::runMainLoopFor(300ms);
  EXPECT_FALSE(outro->done);
  // Escape is a close request: no value.
  tecla("Escape");
  ASSERT_TRUE(esperar([&] { return outro->done; }));
  // The outcome holds an optional: the outer value says the call has returned, and the empty inner
  // one says that no answer was chosen.
  EXPECT_FALSE(outro->value->has_value());
}

TEST_F(Sobreposicoes, ACancelLabelDefaultsToTheKitText) {
  KitTexts t;
  t.cancel = "Cancel";
  // The kit texts are global and have to be in place before the dialog is built. No cancel label
  // is passed to the confirmation, so the one on the button must come from here.
  definirTextosDoKit(t);
  auto saida = watch(mostrarConfirmacao(pagina_, "T", "M", "Ok"));
  ASSERT_TRUE(esperar([&] { return nav_->modalCount() == 1; }));
  std::vector<std::string> rotulos;
  // Collects button labels in the order of the widget tree, so the comparison also checks that
  // cancel comes before confirm.
  std::function<void(Gtk::Widget*)> juntar = [&](Gtk::Widget* w) {
    if (auto* b = dynamic_cast<BotaoDesktop*>(w)) rotulos.push_back(b->opcoesDoBotao().label);
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
      for (auto* f : c->get_children()) juntar(f);
  };
  juntar(nav_.get());
  EXPECT_EQ(rotulos, (std::vector<std::string>{"Cancel", "Ok"}));
  // Puts the default texts back, so that later tests do not inherit the English label.
  definirTextosDoKit({});
  tecla("Escape");
  ASSERT_TRUE(esperar([&] { return saida->done; }));
}

TEST_F(Sobreposicoes, ShiftF10OpensTheMenuArrowsWrapAndEnterRunsTheActionAfterClosing) {
  std::vector<std::string> feitos;
  // Starts at a count the menu could not produce, so the 0 expected at the end proves that the
  // action ran and wrote it.
  std::size_t modaisNaAcao = 99;
  // Builds a fresh list for each opening. The positions matter below: 0 is the section, 1
  // "Primeiro", 2 the disabled entry, 3 the divider and 4 "Último", so only 1 and 4 can be
  // highlighted.
  auto itens = [&] {
    std::vector<ItemDeMenuDesktop> v;
    v.push_back(ItemDeMenuDesktop::secao("Seção"));
    ItemDeMenuDesktop a;
    a.rotulo = "Primeiro";
    a.acao = [&] {
      feitos.push_back("primeiro");
      modaisNaAcao = nav_->modalCount();
    };
    v.push_back(a);
    ItemDeMenuDesktop d;
    d.rotulo = "Desligado";
    d.desabilitado = true;
    v.push_back(d);
    v.push_back(ItemDeMenuDesktop::separador());
    ItemDeMenuDesktop u;
    u.rotulo = "Último";
    u.acao = [&] { feitos.push_back("ultimo"); };
    v.push_back(u);
    return v;
  };
  std::shared_ptr<core::test::Outcome<void>> fechou;
  InteractiveAreaOptions o;
  // Each opening replaces `fechou`, which is null until the first one. The keyboard shortcuts
  // arrive through this same callback, with a point to open at.
  o.onSecondaryTap = [&](Ponto p) { fechou = watch(showContextMenu(pagina_, itens(), p)); };
  auto* alvo = Gtk::manage(new AreaInterativaDesktop(o));
  auto* l = Gtk::manage(new Gtk::Label("cartão"));
  l->set_size_request(160, 90);
  alvo->add(*l);
  alvo->set_halign(Gtk::ALIGN_START);
  adicionar(*alvo);
  // The shortcut goes to the focused widget, so the area needs the focus before the key is sent.
  alvo->grab_focus();

  tecla("shift+F10");
  ASSERT_TRUE(esperar([&] { return nav_->modalCount() == 1 && listaAberta(*nav_); }));
  auto* lista = listaAberta(*nav_);
  narvo::test::runMainLoopFor(200ms);
  ASSERT_TRUE(lista->painel().has_focus());
  EXPECT_EQ(OptionListAccess::highlighted(*lista), -1);
  tecla("Return");  // nothing highlighted: stays open
  EXPECT_EQ(nav_->modalCount(), 1u);
  // With nothing highlighted, Up enters the list from its end.
  tecla("Up");
  EXPECT_EQ(OptionListAccess::highlighted(*lista), 4);  // the last selectable entry
  tecla("Down");
  EXPECT_EQ(OptionListAccess::highlighted(*lista), 1);  // wraps to the first
  tecla("Down");
  EXPECT_EQ(OptionListAccess::highlighted(*lista), 4);  // skips the disabled one, the divider and the section
  tecla("Down");
  EXPECT_EQ(OptionListAccess::highlighted(*lista), 1);
  tecla("Return");
  ASSERT_TRUE(esperar([&] { return fechou && fechou->done; }));
  EXPECT_EQ(feitos, (std::vector<std::string>{"primeiro"}));
  EXPECT_EQ(modaisNaAcao, 0u);  // the menu had closed before the action ran

  // Escape closes without running anything.
  alvo->grab_focus();
  tecla("Menu");
  ASSERT_TRUE(esperar([&] { return nav_->modalCount() == 1 && listaAberta(*nav_); }));
  narvo::test::runMainLoopFor(200ms);
  // An entry is highlighted first, so Escape is shown to ignore it instead of choosing it.
  tecla("Down");
  tecla("Escape");
  // `fechou` now belongs to the second opening. The wait for the open menu has to come first,
  // since the earlier outcome was already done and would pass at once.
  ASSERT_TRUE(esperar([&] { return fechou->done && nav_->modalCount() == 0; }));
  EXPECT_EQ(feitos.size(), 1u);
}

TEST_F(Sobreposicoes, AMenuOpenedAtTheBottomRightCornerIsShownWholeInside) {
  std::vector<ItemDeMenuDesktop> itens;
  for (int i = 0; i < 4; ++i) {
    ItemDeMenuDesktop a;
    a.rotulo = "Item " + std::to_string(i);
    itens.push_back(a);
  }
  // The exact bottom right corner leaves no room to the right or below, so both directions have to
  // be adjusted.
  auto fechou = watch(showContextMenu(pagina_, itens, Ponto{double(nav_->get_allocated_width()),
                                                            double(nav_->get_allocated_height())}));
  ASSERT_TRUE(esperar([&] { return listaAberta(*nav_) != nullptr; }));
  narvo::test::runMainLoopFor(200ms);
  auto* lista = listaAberta(*nav_);
  int x = 0, y = 0;
  lista->painel().translate_coordinates(*nav_, 0, 0, x, y);
  // Sideways the panel is pushed in until 8 px remain at the edge. Vertically it opens upwards, so
  // its bottom edge meets the point that was asked for.
  EXPECT_EQ(x + lista->painel().get_allocated_width(), nav_->get_allocated_width() - 8);
  EXPECT_EQ(y + lista->painel().get_allocated_height(), nav_->get_allocated_height());  // flipped above
  // Four rows of 34 px plus 12 px make 148 px, so no row is cut off to make the menu fit.
  EXPECT_EQ(lista->painel().get_allocated_height(), 12 + 4 * 34);
  tecla("a");  // other keys are consumed, the menu stays
  EXPECT_EQ(nav_->modalCount(), 1u);
  apontar(*nav_, 5, 5);
  ASSERT_EQ(std::system("xdotool click 1"), 0);  // outside: closes
  ASSERT_TRUE(esperar([&] { return fechou->done; }));
}

// Work always ready at the redraw priority, as a playing video keeps it: idles never run
// while it lasts.
class RedesenhoSemPausa {
 public:
  // GLib dispatches only the ready sources of the highest priority. This one is ready again on
  // each turn, so anything queued at a lower priority, such as a default idle, waits until it is
  // removed.
  RedesenhoSemPausa() {
    id_ = g_idle_add_full(
        GDK_PRIORITY_REDRAW,
        [](gpointer) -> gboolean {
          // The short sleep stands in for drawing work and keeps the loop from spinning flat out.
          g_usleep(1000);
          return G_SOURCE_CONTINUE;
        },
        nullptr, nullptr);
  }
  // The source would otherwise keep running in the main loop after the test, starving the tests
  // that follow.
  ~RedesenhoSemPausa() { g_source_remove(id_); }

 private:
  guint id_ = 0;
};

TEST_F(Sobreposicoes, UnderAPageThatRedrawsWithoutPauseEscapeStillTakesTheMenuAndTheDialogAway) {
  std::vector<ItemDeMenuDesktop> itens(1);
  itens[0].rotulo = "Item";
  struct Caso {
    const char* nome;
    // Opening gives back a question to ask later, which hides that the menu's outcome and the
    // confirmation's are of different types.
    std::function<std::function<bool()>()> abrir;  // answers whether the call has returned
  };
  const Caso casos[] = {
      {"menu",
       [&] {
         auto f = watch(showContextMenu(pagina_, itens, Ponto{200, 200}));
         // The outcome is captured by value, so it stays alive after the opening function has
         // returned.
         return std::function<bool()>([f] { return f->done; });
       }},
      {"confirmation",
       [&] {
         auto f = watch(mostrarConfirmacao(pagina_, "Sair?", "A sessão termina.", "Sair"));
         return std::function<bool()>([f] { return f->done; });
       }},
  };
  // Lives through both cases, so opening, fading in and closing all take place under constant
  // redraws. It is also removed when a failed ASSERT leaves the test early.
  RedesenhoSemPausa video;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto voltou = c.abrir();
    ASSERT_TRUE(esperar([&] { return nav_->modalCount() == 1; }));
    narvo::test::runMainLoopFor(300ms);  // faded in, the focus inside
    tecla("Escape");
    ASSERT_TRUE(esperar([&] { return nav_->modalCount() == 0 && voltou(); }))
        << "the route stayed over the page, unseen, taking every key";
    narvo::test::runMainLoopFor(100ms);
  }
}

TEST_F(Sobreposicoes, ANavigatorThatGoesAwayWhileTheMenuFadesOutEndsTheCallAndDropsTheChoice) {
  bool feito = false;
  std::vector<ItemDeMenuDesktop> itens(1);
  itens[0].rotulo = "Item";
  itens[0].acao = [&] { feito = true; };
  auto fechou = watch(showContextMenu(pagina_, itens, Ponto{200, 200}));
  ASSERT_TRUE(esperar([&] { return listaAberta(*nav_) != nullptr; }));
  narvo::test::runMainLoopFor(300ms);
  // Called directly and not through a key, so no turn of the loop comes between the choice and the
  // loss of the navigator.
  listaAberta(*nav_)->escolher(0);  // the fade out starts
  nav_.reset();
  // Turns the loop after the navigator is gone, so that anything still queued by the fade gets its
  // chance to run and would be noticed.
  narvo::test::runMainLoopFor(300ms);
  ASSERT_TRUE(fechou->done);
  EXPECT_FALSE(fechou->error) << "it ends as a menu closed without a choice, not as an abandoned call";
  EXPECT_FALSE(feito);
}

TEST_F(Sobreposicoes, ANewToastReplacesTheOneOnScreenAndQueuedOnesShowOneAtATime) {
  auto& m = NavigatorAccess::messenger(*nav_);
  // mostrarAviso takes no widget and finds the messenger through this global key, which points to
  // the navigator's own while one is alive.
  EXPECT_EQ(chaveDoMensageiroGlobal().current, &m);
  ToastOptions curto;
  curto.duration = 700ms;
  mostrarAviso("primeiro", curto);
  ASSERT_TRUE(esperar([&] { return m.get_child_revealed(); }));
  EXPECT_EQ(MessengerAccess::shownMessage(m), "primeiro");
  // The first toast is on screen and starts to leave at once. The second is not showing yet when
  // the third arrives, so the third queues behind it instead of replacing it.
  mostrarAviso("segundo", curto);
  mostrarAviso("terceiro", curto);
  EXPECT_TRUE(MessengerAccess::leaving(m));  // the first leaves early
  ASSERT_TRUE(esperar([&] { return MessengerAccess::shownMessage(m) == "segundo"; }));
  // Only "terceiro" is still waiting; the toast on screen is not counted.
  EXPECT_EQ(MessengerAccess::queued(m), 1u);
  // 400 ms is well inside the 700 ms duration, so a queue that cut the second toast short would
  // already show the third.
  narvo::test::runMainLoopFor(400ms);
  EXPECT_EQ(MessengerAccess::shownMessage(m), "segundo");  // shows its full duration
  ASSERT_TRUE(esperar([&] { return MessengerAccess::shownMessage(m) == "terceiro"; }));
  ASSERT_TRUE(esperar([&] { return MessengerAccess::shownMessage(m).empty(); }, 3s));
}

// Uses no fixture, so there is no navigator and no messenger. It also relies on earlier tests
// having left the global key empty, which the first line checks.
TEST(AvisoSemMensageiro, IsSilentlyIgnored) {
  ASSERT_EQ(chaveDoMensageiroGlobal().current, nullptr);
  // There is nothing to read back: the test passes when the call returns normally.
  mostrarAviso("ninguém ouve");
}

}  // namespace
}  // namespace narvo::ui_kit::test
