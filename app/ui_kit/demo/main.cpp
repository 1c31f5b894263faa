// narvo-uikit-demo: every kit component in its states, for looking at the theme.
//   --dialogo   opens a confirmation        --menu    opens a context menu
//   --aviso     shows a toast               --captura=FILE.png  saves the window and quits
//   --zoom=F    draws at another interface zoom
//   --secao=NAME  shows one of the extra pages of secoes.hpp instead
#include <gtk/gtk.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/grid.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>
#include <glibmm/main.h>

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/core/async/main_thread.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/demo/secoes.hpp"
#include "app/ui_kit/formatar_tamanho.hpp"
#include "app/ui_kit/ui/barra_de_progresso_desktop.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/botao_redondo_desktop.hpp"
#include "app/ui_kit/ui/campo_de_texto_desktop.hpp"
#include "app/ui_kit/ui/chip_desktop.hpp"
#include "app/ui_kit/ui/dialogo_desktop.hpp"
#include "app/ui_kit/ui/lista_de_opcoes_desktop.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/logo_do_canal_desktop.hpp"
#include "app/ui_kit/ui/rolagem_suave_desktop.hpp"
#include "app/ui_kit/ui/selo_desktop.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "tests/support/screenshot.hpp"

using namespace narvo::ui_kit;

namespace {

Gtk::Widget* titulo(const std::string& t) { return narvo::ui_kit::demo::tituloDaSecao(t); }

// Shows a state that normally needs the pointer (hover, press) by setting its classes.
template <class W>
W* forcar(W* w, const char* classe) {
  // The class is set by hand, so the look shows in a still capture with no pointer over the
  // widget. The child gets it as well, for style rules that match the inner node; a widget with no
  // child is marked alone.
  w->get_style_context()->add_class(classe);
  if (auto* c = w->get_child()) c->get_style_context()->add_class(classe);
  return w;
}

// `espaco` is given before zoom and scaled here. The box is managed, so the container it is packed
// into owns it.
Gtk::Box* linha(int espaco = 12) {
  auto* b = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, int(narvo::core::scaled(espaco))));
  return b;
}

// The kit page: every component in its states. `focado` is the button that takes focus at start.
Gtk::Widget* paginaDoKit(BotaoDesktop*& focado) {
  // Spacing and margins are worked out once, while the page is built, and int() cuts off the
  // fraction.
  auto* col = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, int(narvo::core::scaled(14))));
  col->set_margin_start(int(narvo::core::scaled(32)));
  col->set_margin_top(int(narvo::core::scaled(24)));
  col->set_margin_end(int(narvo::core::scaled(32)));
  col->set_margin_bottom(int(narvo::core::scaled(24)));
  // Read in parallel with `nomes` by the index v, so both arrays and the loop's limit of 5 must
  // change together.
  const VarianteDoBotao variantes[] = {VarianteDoBotao::primario, VarianteDoBotao::secundario, VarianteDoBotao::claro,
                                       VarianteDoBotao::fantasma, VarianteDoBotao::perigo};
  const char* nomes[] = {"Primário", "Secundário", "Claro", "Fantasma", "Perigo"};
  col->pack_start(*titulo("BotaoDesktop: repouso · hover · pressionado · desabilitado · ocupado · compacto"), Gtk::PACK_SHRINK);
  for (int v = 0; v < 5; ++v) {
    auto* l = linha();
    // Builds one cell of the row. Without `acao`, onPressed stays empty, which is how the disabled
    // cell is made. The outer lambda captures by reference because it is used only inside this
    // pass of the loop; the stored action captures nothing, so it can run long after the row is
    // built.
    auto mk = [&](bool acao, bool ocupado, bool compacto, const std::string& icone) {
      ButtonOptions o;
      o.label = nomes[v];
      o.variant = variantes[v];
      if (acao) o.onPressed = [] { mostrarAviso("Botão pressionado"); };
      o.busy = ocupado;
      o.compact = compacto;
      o.icon = icone;
      auto* b = Gtk::manage(new BotaoDesktop(o));
      l->pack_start(*b, Gtk::PACK_SHRINK);
      return b;
    };
    // The six calls follow the order of the title: rest, hover, pressed, disabled, busy, compact.
    auto* b0 = mk(true, false, false, v == 0 ? "play_arrow" : "");
    forcar(mk(true, false, false, ""), "hover");
    forcar(mk(true, false, false, ""), "pressionado");
    mk(false, false, false, "");
    mk(true, true, false, "");
    mk(true, false, true, "add");
    // Only the resting button of the first variant is handed back, through the reference
    // parameter, for main() to focus once the window is shown.
    if (v == 0) focado = b0;
    col->pack_start(*l, Gtk::PACK_SHRINK);
  }

  col->pack_start(*titulo("BotaoDeIconeDesktop · BotaoRedondoDesktop"), Gtk::PACK_SHRINK);
  {
    auto* l = linha(16);
    // `t` is the button's size and `ti` the icon's, both before zoom. `forca` names a state class
    // for forcar(), or is null for the natural look.
    auto icone = [&](const char* nome, bool acao, bool circular, bool sobre, int t, int ti, const char* forca) {
      IconButtonOptions o;
      o.icon = nome;
      o.tooltip = nome;
      // An empty action still counts as an action, so the button shows as enabled although a click
      // does nothing.
      if (acao) o.onPressed = [] {};
      o.circular = circular;
      o.overImage = sobre;
      o.size = t;
      o.iconSize = ti;
      auto* b = Gtk::manage(new BotaoDeIconeDesktop(o));
      if (forca) forcar(b, forca);
      l->pack_start(*b, Gtk::PACK_SHRINK);
    };
    icone("settings", true, false, false, 36, 20, nullptr);
    icone("search", true, false, false, 36, 20, "hover");
    icone("close", true, false, false, 30, 18, "pressionado");
    icone("delete_outline", false, false, false, 36, 20, nullptr);
    icone("favorite_border", true, true, true, 36, 20, nullptr);
    icone("more_vert", true, true, true, 36, 20, "hover");
    RoundButtonOptions r;
    r.icon = "play_arrow";
    r.onTap = [] {};
    l->pack_start(*Gtk::manage(new BotaoRedondoDesktop(r)), Gtk::PACK_SHRINK);
    RoundButtonOptions f;
    f.icon = "favorite";
    f.diameter = 32;
    f.iconSize = 18;
    f.light = false;
    f.iconColor = paleta::vermelhoDaMarca;
    f.onTap = [] {};
    l->pack_start(*Gtk::manage(new BotaoRedondoDesktop(f)), Gtk::PACK_SHRINK);
    // The second dark button is made from the same options without an icon colour; for that case
    // aparenciaDoBotaoRedondo() falls back to opaque white.
    f.iconColor.reset();
    f.icon = "favorite_border";
    l->pack_start(*Gtk::manage(new BotaoRedondoDesktop(f)), Gtk::PACK_SHRINK);
    col->pack_start(*l, Gtk::PACK_SHRINK);
  }

  col->pack_start(*titulo("ChipDesktop · SeloDesktop · LogoDoCanalDesktop"), Gtk::PACK_SHRINK);
  {
    auto* l = linha(10);
    auto chip = [&](const char* r, bool sel, const char* ic, const char* fim, const char* forca) {
      ChipOptions o;
      o.label = r;
      o.selected = sel;
      // Null stands for "none" in this helper. It must become "" first, because assigning a null
      // pointer to a std::string is undefined.
      o.icon = ic ? ic : "";
      o.trailingText = fim ? fim : "";
      o.onTap = [] {};
      auto* c = Gtk::manage(new ChipDesktop(o));
      if (forca) forcar(c, forca);
      l->pack_start(*c, Gtk::PACK_SHRINK);
    };
    chip("Todos", true, nullptr, "128", nullptr);
    chip("Filmes", false, "movie", "42", nullptr);
    chip("Séries", false, nullptr, nullptr, "hover");
    chip("Esportes", false, "sports_soccer", nullptr, "pressionado");
    l->pack_start(*Gtk::manage(new SeloDesktop("AO VIVO", paleta::vermelhoDaMarca, "circle")), Gtk::PACK_SHRINK);
    l->pack_start(*Gtk::manage(new SeloDesktop("NOVO", paleta::verdeDeSucesso)), Gtk::PACK_SHRINK);
    l->pack_start(*Gtk::manage(new LogoDoCanalDesktop("Canal Um", "", 42, 8)), Gtk::PACK_SHRINK);
    l->pack_start(*Gtk::manage(new LogoDoCanalDesktop("Canal Dois", "", 56, 10)), Gtk::PACK_SHRINK);
    col->pack_start(*l, Gtk::PACK_SHRINK);
  }

  col->pack_start(*titulo("BarraDeProgressoDesktop: 13% · 100% · indeterminada"), Gtk::PACK_SHRINK);
  {
    auto* g = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, int(narvo::core::scaled(10))));
    // A fixed width, with -1 leaving the height to the widgets; aligning to the start keeps the
    // column from stretching the bars.
    g->set_size_request(int(narvo::core::scaled(520)), -1);
    g->set_halign(Gtk::ALIGN_START);
    g->pack_start(*Gtk::manage(new BarraDeProgressoDesktop(0.125)), Gtk::PACK_SHRINK);
    // Above 1 on purpose: valorDaBarra() clamps 1.4 to 1, which is the 100% of the title. The
    // 0.125 before it is the rounding case, 12.5 shown as 13%.
    g->pack_start(*Gtk::manage(new BarraDeProgressoDesktop(1.4)), Gtk::PACK_SHRINK);
    g->pack_start(*Gtk::manage(new BarraDeProgressoDesktop(std::nullopt)), Gtk::PACK_SHRINK);
    col->pack_start(*g, Gtk::PACK_SHRINK);
  }

  col->pack_start(*titulo("CampoDeTextoDesktop: busca · senha · erro · desabilitado"), Gtk::PACK_SHRINK);
  {
    auto* l = linha(16);
    // Takes the options by value, so a caller's struct is left as it was, and gives the fields the
    // same width so their states compare side by side.
    auto campo = [&](FieldOptions o) {
      auto* c = Gtk::manage(new CampoDeTextoDesktop(o));
      c->set_size_request(int(narvo::core::scaled(260)), -1);
      l->pack_start(*c, Gtk::PACK_SHRINK);
    };
    FieldOptions busca;
    busca.controller = Gtk::EntryBuffer::create("matrix");
    busca.hint = "Buscar";
    busca.prefixIcon = "search";
    busca.clearButton = true;
    campo(busca);
    FieldOptions senha;
    senha.controller = Gtk::EntryBuffer::create("segredo");
    senha.label = "Senha";
    senha.prefixIcon = "lock_outline";
    senha.password = true;
    campo(senha);
    FieldOptions erro;
    erro.controller = Gtk::EntryBuffer::create("nome@");
    erro.label = "E-mail";
    erro.prefixIcon = "mail_outline";
    erro.errorText = "Informe um e-mail válido.";
    campo(erro);
    FieldOptions off;
    off.controller = Gtk::EntryBuffer::create();
    off.hint = "Desabilitado";
    off.enabled = false;
    campo(off);
    col->pack_start(*l, Gtk::PACK_SHRINK);
  }

  col->pack_start(*titulo("formatarTamanho"), Gtk::PACK_SHRINK);
  {
    // The samples sit around powers of 1024: 1023 is one short of the first, 1536 is 1.5 times
    // 1024, 734003200 is 700 times 1024 squared and 1073741824 is 1024 cubed. Two locales show the
    // number formats.
    auto* l = Gtk::manage(new Gtk::Label(formatarTamanho(1023, "en") + "   " + formatarTamanho(1536, "pt_BR") + "   " +
                                         formatarTamanho(734003200, "pt_BR") + "   " + formatarTamanho(1073741824, "en")));
    l->set_xalign(0);
    col->pack_start(*l, Gtk::PACK_SHRINK);
  }
  {
    auto* l = linha();
    ButtonOptions m;
    m.label = "Abrir menu";
    m.variant = VarianteDoBotao::secundario;
    m.icon = "more_horiz";
    auto* bm = Gtk::manage(new BotaoDesktop(m));
    // Set after construction because the action needs the button's own pointer. It is captured by
    // value, since the local `bm` is gone by the time of a click.
    bm->definirAcao([bm] { bm->abrirMenuNoCentro(); });
    l->pack_start(*bm, Gtk::PACK_SHRINK);
    col->pack_start(*l, Gtk::PACK_SHRINK);
  }
  return col;
}

}  // namespace

int main(int argc, char** argv) {
  bool dialogo = false, menu = false, aviso = false;
  std::string captura, secao;
  double zoom = 1.0;
  // The whole command line without the program name, handed to the section page, which looks for
  // its own flags there. The loop below passes over flags it doesn't know.
  std::vector<std::string> argumentos(argv + 1, argv + argc);
  for (int i = 1; i < argc; ++i) {
    // rfind(prefix, 0) == 0 tests for a prefix, and each substr offset is that prefix's length:
    // "--zoom=" has 7 characters, so "--zoom=1.5" yields "1.5". If a flag is repeated, the last
    // one wins.
    std::string a = argv[i];
    if (a == "--dialogo") dialogo = true;
    else if (a == "--menu") menu = true;
    else if (a == "--aviso") aviso = true;
    else if (a.rfind("--captura=", 0) == 0) captura = a.substr(10);
    else if (a.rfind("--zoom=", 0) == 0) zoom = std::stod(a.substr(7));
    else if (a.rfind("--secao=", 0) == 0) secao = a.substr(8);
  }
  // GTK is told of the program name alone, so it neither reads nor removes the demo's own flags.
  int gargc = 1;
  gtk_init(&gargc, &argv);
  // gtk_init() starts only the C library. This registers the gtkmm wrapper types, and has to come
  // before the first gtkmm widget is made.
  Gtk::Main::init_gtkmm_internals();
  narvo::core::markMainThread();
  // Comes before the theme and the pages, which take their sizes while they are being built.
  narvo::core::setGlobalUiZoom(zoom);
  instalarTemaDoKit();

  Gtk::Window janela;
  // The window grows with the zoom, so about the same content fits: at 1.5 it opens at 1920 by
  // 1290.
  janela.set_default_size(int(1280 * zoom), int(860 * zoom));
  janela.set_title("narvo-uikit-demo");
  DesktopNavigator nav(true);
  janela.add(nav);

  auto pagina = std::make_unique<Gtk::ScrolledWindow>();
  // A plain pointer for use below, because `pagina` gives up ownership when it is moved into
  // nav.push().
  auto* rolagem = pagina.get();
  RolagemSuaveDesktop suave(*rolagem);
  // Stays null when a section page is shown, hence the check before grab_focus().
  BotaoDesktop* focado = nullptr;
  if (secao.empty()) {
    rolagem->add(*paginaDoKit(focado));
  } else {
    const narvo::ui_kit::demo::DemoSection* achada = nullptr;
    for (const auto& s : narvo::ui_kit::demo::secoesDaDemo())
      if (secao == s.nome) achada = &s;
    // An unknown name ends the run with status 2 before any window is shown, so a script can tell
    // it from a normal exit.
    if (!achada) {
      std::cerr << "narvo-uikit-demo: no section named " << secao << "\n";
      return 2;
    }
    // Gives a section the same margins as the kit page, so the section's own widget needs none.
    auto* extra = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    extra->set_margin_start(int(narvo::core::scaled(32)));
    extra->set_margin_top(int(narvo::core::scaled(24)));
    extra->set_margin_end(int(narvo::core::scaled(32)));
    extra->set_margin_bottom(int(narvo::core::scaled(24)));
    extra->pack_start(*achada->construir(nav, argumentos), Gtk::PACK_EXPAND_WIDGET);
    rolagem->add(*extra);
  }
  nav.push("/demo", std::move(pagina), PageTransition::none);
  janela.show_all();
  if (focado) focado->grab_focus();

  // Builds a fresh list on each call, with one item for each look: heading, shortcut hint,
  // checked, disabled, separator and destructive.
  auto itens = [] {
    std::vector<ItemDeMenuDesktop> v;
    v.push_back(ItemDeMenuDesktop::secao("Reprodução"));
    ItemDeMenuDesktop a;
    a.rotulo = "Reproduzir";
    a.icone = "play_arrow";
    a.dicaDeAtalho = "Space";
    a.acao = [] { mostrarAviso("Reproduzindo"); };
    v.push_back(a);
    ItemDeMenuDesktop b;
    b.rotulo = "Formato 16:9";
    b.marcado = true;
    b.acao = [] {};
    v.push_back(b);
    ItemDeMenuDesktop c;
    c.rotulo = "Legendas (indisponível)";
    c.icone = "subtitles";
    c.desabilitado = true;
    v.push_back(c);
    v.push_back(ItemDeMenuDesktop::separador());
    ItemDeMenuDesktop d;
    d.rotulo = "Remover da lista";
    d.icone = "delete_outline";
    d.destrutivo = true;
    d.acao = [] {};
    v.push_back(d);
    return v;
  };

  // The timer can only fire inside gtk_main(), and the 300 ms give the window time to be laid out.
  // Capturing main()'s locals by reference works because main() doesn't return until that loop
  // ends.
  Glib::signal_timeout().connect_once(
      [&] {
        if (aviso) mostrarAviso("Adicionado à sua lista");
        if (dialogo) {
          ConfirmationOptions c;
          c.destructive = true;
          // Detached because nothing here uses the answer, and the timer callback must return to
          // let the main loop draw the dialog.
          narvo::core::detach(mostrarConfirmacao(&nav, "Remover a conta?", "Os favoritos e o histórico desta conta "
                                                 "serão apagados deste computador.", "Remover", c),
                              "demo");
        }
        if (menu) {
          // The menu opens at a share of the navigator's allocated size, which is meaningful only
          // after layout: 1280 by 860 gives about (794, 473).
          narvo::core::detach(showContextMenu(&nav, itens(), Ponto{nav.get_allocated_width() * 0.62,
                                                                   nav.get_allocated_height() * 0.55}),
                              "demo");
        }
      },
      300);
  if (!captura.empty()) {
    // Fires 900 ms after the overlays are opened, so they have time to appear in the picture.
    // Quitting comes after saving, because the window must still exist to be drawn.
    Glib::signal_timeout().connect_once(
        [&] {
          narvo::test::saveWidgetScreenshot(GTK_WIDGET(janela.gobj()), captura);
          gtk_main_quit();
        },
        1200);
  }
  // Closing a window doesn't stop the GTK loop by itself; without this the process would go on
  // running with nothing on screen.
  janela.signal_hide().connect([] { gtk_main_quit(); });
  gtk_main();
  return 0;
}
