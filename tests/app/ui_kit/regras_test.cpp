// The kit's rules without a display: colour tables, the tap rule, menu measuring and placement,
// arrow movement, the wheel glide, sizes and the provider scope.
#include <gtest/gtest.h>

#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/item_de_menu_desktop.hpp"
#include "app/ui_kit/posicao_de_rolagem_suave.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/faces_dos_icones.hpp"
#include "app/ui_kit/formatar_tamanho.hpp"
#include "app/ui_kit/regras_de_toque.hpp"
#include "app/ui_kit/regras_do_menu.hpp"
#include "app/ui_kit/rolagem_suave.hpp"
#include "app/ui_kit/tap_recognizer.hpp"
#include "tests/app/ui_kit/posicao_de_rolagem_suave_test_access.hpp"

using SmoothScrollAccess = narvo::ui_kit::test::PosicaoDeRolagemSuaveTestAccess;

using namespace narvo::ui_kit;

namespace {

// Plain functions are checked against tables, while the small stateful objects (tap recogniser,
// scroll position, provider scope) are driven through short sequences of calls. Time is always
// passed in as a number, so no test waits for a clock. The helper here builds the interaction
// state for the colour tests and leaves its second field false throughout. Two pieces of state
// outlive a single object: the last handled pointer, which the Toques fixture clears before each
// test, and the installed number formatter, which its own test puts back.
EstadoDaInteracao estado(bool h, bool p, bool enabled = true) { return EstadoDaInteracao{h, false, p, enabled}; }

TEST(FacesDosIcones, TheSuffixNamesTheFaceAndTheLigatureDropsIt) {
  struct Caso {
    const char* nome;
    IconFace face;
    // Only the final suffix is dropped, so "mail_outline_rounded" keeps its inner "_outline". A
    // name that is nothing but a suffix stays whole, because dropping it would leave an empty
    // ligature.
    const char* ligadura;
  } casos[] = {
      {"description_outlined", IconFace::vazada, "description"},
      {"keyboard_alt_outlined", IconFace::vazada, "keyboard_alt"},
      {"mail_outline_rounded", IconFace::arredondada, "mail_outline"},
      {"bookmark_border_rounded", IconFace::arredondada, "bookmark_border"},
      {"error_outline", IconFace::cheia, "error_outline"},  // the filled face's own glyph
      {"play_arrow", IconFace::cheia, "play_arrow"},
      {"_outlined", IconFace::cheia, "_outlined"},  // no ligature before the suffix
      {"", IconFace::cheia, ""},
  };
  for (const Caso& c : casos) {
    const ResolvedIcon r = resolverIcone(c.nome);
    EXPECT_EQ(r.face, c.face) << c.nome;
    EXPECT_EQ(r.ligadura, c.ligadura) << c.nome;
  }
  EXPECT_STREQ(familiaDaFace(IconFace::cheia), "Material Icons");
  EXPECT_STREQ(familiaDaFace(IconFace::vazada), "Material Icons Outlined");
  EXPECT_STREQ(familiaDaFace(IconFace::arredondada), "Material Icons Round");
}

TEST(CoresDoBotao, TableOfVariantsAndStates) {
  struct Caso {
    VarianteDoBotao v;
    EstadoDaInteracao e;
    Cor fundo, frente;
    bool borda;
  };
  // Pressed is tested together with hovered because a mouse press normally happens while hovering,
  // and the pressed colour has to win. The disabled rows use two different variants and expect one
  // look, with the border gone even for the variant that otherwise has one.
  const Caso casos[] = {
      {VarianteDoBotao::primario, estado(false, false), hex(0xE50914), branco(1), false},
      {VarianteDoBotao::primario, estado(true, false), hex(0xF6212B), branco(1), false},
      {VarianteDoBotao::primario, estado(true, true), hex(0xB20710), branco(1), false},  // pressed wins
      {VarianteDoBotao::secundario, estado(false, false), branco(0.14), branco(1), true},
      {VarianteDoBotao::secundario, estado(true, false), branco(0.22), branco(1), true},
      {VarianteDoBotao::secundario, estado(false, true), branco(0.10), branco(1), true},
      {VarianteDoBotao::claro, estado(false, false), hex(0xEDEDF0), hex(0x0B0B0D), false},
      {VarianteDoBotao::claro, estado(true, false), branco(1), hex(0x0B0B0D), false},
      {VarianteDoBotao::claro, estado(false, true), hex(0xD9D9DC), hex(0x0B0B0D), false},
      {VarianteDoBotao::fantasma, estado(false, false), transparente(), branco(1), false},
      {VarianteDoBotao::fantasma, estado(true, false), branco(0.07), branco(1), false},
      {VarianteDoBotao::perigo, estado(false, false), hex(0xFF453A, 0.12), hex(0xFF453A), false},
      {VarianteDoBotao::perigo, estado(true, false), hex(0xFF453A, 0.20), hex(0xFF453A), false},
      {VarianteDoBotao::perigo, estado(true, true), hex(0xFF453A, 0.28), hex(0xFF453A), false},
      {VarianteDoBotao::secundario, estado(true, true, false), branco(0.06), branco(0.35), false},  // disabled
      {VarianteDoBotao::claro, estado(false, false, false), branco(0.06), branco(0.35), false},
  };
  for (const auto& c : casos) {
    auto a = aparenciaDoBotao(c.v, c.e);
    // The rows carry no name of their own, so the trace builds one from the variant and state to
    // identify a failing row.
    SCOPED_TRACE(textoDaVariante(c.v) + (c.e.hovered ? " hovered" : "") + (c.e.pressed ? " pressed" : "") +
                 (c.e.enabled ? "" : " disabled"));
    EXPECT_EQ(a.background, c.fundo);
    EXPECT_EQ(a.foreground, c.frente);
    EXPECT_EQ(a.hasBorder, c.borda);
  }
  EXPECT_EQ(textoDaVariante(VarianteDoBotao::fantasma), "VarianteDoBotao.fantasma");
}

TEST(CoresDosControles, IconButtonChipAndField) {
  EXPECT_EQ(aparenciaDoBotaoDeIcone(estado(true, false, false), false).icon, branco(0.30));
  EXPECT_EQ(aparenciaDoBotaoDeIcone(estado(false, false), false).icon, hex(0xB4B4BD));
  EXPECT_EQ(aparenciaDoBotaoDeIcone(estado(true, false), false).icon, branco(1));
  Cor vermelho = paleta::vermelhoDaMarca;
  // A caller's colour takes the place of the white that a hovered icon gets by default.
  EXPECT_EQ(aparenciaDoBotaoDeIcone(estado(true, false), false, &vermelho).icon, vermelho);
  EXPECT_EQ(aparenciaDoBotaoDeIcone(estado(true, true), false).background, branco(0.14));
  EXPECT_EQ(aparenciaDoBotaoDeIcone(estado(false, false), false).background, transparente());
  // The second argument selects the look with a dark background and a border, and that background
  // holds even while hovered.
  EXPECT_EQ(aparenciaDoBotaoDeIcone(estado(true, false), true).background, preto(0.72));
  EXPECT_TRUE(aparenciaDoBotaoDeIcone(estado(false, false), true).hasBorder);

  EXPECT_FALSE(aparenciaDoChip(true, estado(true, true)).hasBorder);
  EXPECT_TRUE(aparenciaDoChip(false, estado(false, false)).hasBorder);
  EXPECT_EQ(aparenciaDoChip(false, estado(false, false)).background, branco(0.07));
  EXPECT_EQ(aparenciaDoChip(false, estado(true, true)).background, branco(0.16));

  EXPECT_EQ(aparenciaDoBotaoRedondo(true, true).scale, 1.1);
  EXPECT_EQ(aparenciaDoBotaoRedondo(false, false).background, preto(0.60));

  // With all four flags on, the red border at 1.5 must win over the translucent white that the
  // third flag brings without the first two.
  auto erro = aparenciaDoCampo(true, true, true, true);
  EXPECT_EQ(erro.border, hex(0xFF453A));
  EXPECT_EQ(erro.borderWidth, 1.5);
  EXPECT_EQ(aparenciaDoCampo(false, false, true, true).border, branco(0.28));
  EXPECT_EQ(aparenciaDoCampo(false, false, false, true).borderWidth, 1.0);
  EXPECT_EQ(aparenciaDoCampo(false, false, false, false).background, branco(0.03));
}

TEST(BarraDeProgresso, ClampsAndRoundsHalvesAway) {
  EXPECT_EQ(textoDaPorcentagem(1.4), "100%");
  EXPECT_EQ(valorDaBarra(1.4), 1.0);
  // 12.5 and 0.5 are exact ties. Rounding halves to even would give 12% and 0% instead of 13% and
  // 1%.
  EXPECT_EQ(textoDaPorcentagem(0.125), "13%");
  EXPECT_EQ(textoDaPorcentagem(-0.5), "0%");
  EXPECT_EQ(textoDaPorcentagem(0.005), "1%");
}

// ---- tap rule

struct Toques : ::testing::Test {
  // The last handled pointer is shared by all recognisers and outlives them. The tests reuse small
  // ids such as 1, so a value left by an earlier test could make a new contact look already
  // handled.
  void SetUp() override { ultimoPonteiroTratado().reset(); }
  Contato contato(std::int64_t id, double x, double y, unsigned botoes = botaoPrimario) {
    return Contato{id, {x, y}, botoes, false};
  }
  // Runs a whole click: press at x, then release at soltarX. A negative soltarX means "release
  // where it was pressed", so this helper cannot express a release at a negative position. The
  // time goes only to the release, since that is where a tap is decided.
  Reacao clicar(TapRecognizer& r, std::int64_t id, double x, std::int64_t t, HandlersDisponiveis h,
                unsigned botoes = botaoPrimario, double soltarX = -1) {
    r.press(contato(id, x, 0, botoes), true);
    return r.release(contato(id, soltarX < 0 ? x : soltarX, 0, botoes), true, h, t);
  }
};

TEST_F(Toques, DoubleClickWithOnlyOnTapRunsItOnceThenAThirdClickAgain) {
  TapRecognizer r;
  // The flags say which handlers exist, in the order tap, double tap, secondary tap.
  HandlersDisponiveis h{true, false, false};
  EXPECT_EQ(clicar(r, 1, 0, 0, h), Reacao::toque);
  EXPECT_EQ(clicar(r, 2, 0, 100000, h), Reacao::nenhuma);  // the second tap of a double
  // The second click completed a pair and used it up, so the third starts afresh although it is
  // only 100000 after the second.
  EXPECT_EQ(clicar(r, 3, 0, 200000, h), Reacao::toque);
}

TEST_F(Toques, DoubleTapRunsOnTapThenOnDoubleTap) {
  TapRecognizer r;
  HandlersDisponiveis h{true, true, false};
  // The first tap is reported at once, without waiting to see whether a second follows. A double
  // click therefore yields both reactions, in this order.
  EXPECT_EQ(clicar(r, 1, 0, 0, h), Reacao::toque);
  EXPECT_EQ(clicar(r, 2, 5, 339999, h), Reacao::toqueDuplo);
}

TEST_F(Toques, ClicksTooLateOrTooFarAreTwoSingleTaps) {
  HandlersDisponiveis h{true, true, false};
  {
    TapRecognizer r;
    EXPECT_EQ(clicar(r, 1, 0, 0, h), Reacao::toque);
    // The limit is exclusive: a gap of 339999 still makes a double tap, 340000 does not.
    EXPECT_EQ(clicar(r, 2, 0, 340000, h), Reacao::toque);
  }
  {
    TapRecognizer r;
    EXPECT_EQ(clicar(r, 1, 0, 0, h), Reacao::toque);
    // Here the time gap is short, so the 20 px distance alone separates the taps. A distance of 5
    // px still counts as a double tap in the test above.
    EXPECT_EQ(clicar(r, 2, 20, 1000, h), Reacao::toque);
  }
}

TEST_F(Toques, DragBeyondTenPixelsIsNoTapExactlyTenIs) {
  TapRecognizer r;
  HandlersDisponiveis h{true, false, false};
  r.press(contato(1, 0, 0), true);
  EXPECT_TRUE(r.pressed());
  EXPECT_EQ(r.release(contato(1, 11, 0), true, h, 0), Reacao::nenhuma);
  // The release ends the pressed state even when the movement rules out a tap; otherwise the
  // target would stay drawn as pressed.
  EXPECT_FALSE(r.pressed());
  EXPECT_EQ(clicar(r, 2, 0, 1000000, h, botaoPrimario, 10), Reacao::toque);
}

TEST_F(Toques, InnermostTargetWinsAndOuterSeesTheSameContact) {
  TapRecognizer interno, externo;
  HandlersDisponiveis h{true, false, false};
  // Both recognisers get the same id, as nested widgets do when one event travels outwards. The
  // inner release must come first: it claims the contact, and the outer one then finds it handled.
  interno.press(contato(7, 0, 0), true);
  externo.press(contato(7, 0, 0), true);
  EXPECT_EQ(interno.release(contato(7, 0, 0), true, h, 0), Reacao::toque);
  EXPECT_EQ(externo.release(contato(7, 0, 0), true, h, 0), Reacao::nenhuma);
}

TEST_F(Toques, SecondaryWithoutHandlerReachesTheEnclosingTarget) {
  TapRecognizer interno, externo;
  interno.press(contato(9, 0, 0, botaoSecundario), true);
  externo.press(contato(9, 0, 0, botaoSecundario), true);
  EXPECT_FALSE(interno.pressed());  // only the primary button shows pressed
  // Without a secondary handler the inner target reports nothing and must also leave the contact
  // unclaimed, or the outer release with the same id 9 would be ignored.
  EXPECT_EQ(interno.release(contato(9, 0, 0, botaoSecundario), true, {true, false, false}, 0), Reacao::nenhuma);
  EXPECT_EQ(externo.release(contato(9, 0, 0, botaoSecundario), true, {true, false, true}, 0), Reacao::toqueSecundario);
}

TEST_F(Toques, MiddleClickAndDisabledTargetsDoNothing) {
  TapRecognizer r;
  HandlersDisponiveis h{true, true, true};
  EXPECT_EQ(clicar(r, 1, 0, 0, h, botaoDoMeio), Reacao::nenhuma);
  // A refused press returns false, and the release that follows must not produce a tap either.
  EXPECT_FALSE(r.press(contato(2, 0, 0), false));
  EXPECT_EQ(r.release(contato(2, 0, 0), false, h, 0), Reacao::nenhuma);
}

// ---- option list

std::vector<ItemDeMenuDesktop> itensDeMenu() {
  std::vector<ItemDeMenuDesktop> v;
  v.push_back(ItemDeMenuDesktop::secao("Seção"));  // 0
  ItemDeMenuDesktop a;
  a.rotulo = "Um";
  v.push_back(a);  // 1
  v.push_back(ItemDeMenuDesktop::separador());  // 2
  ItemDeMenuDesktop d;
  d.rotulo = "Desligado";
  d.desabilitado = true;
  v.push_back(d);  // 3
  // The vector stored a copy of this entry, so reusing the variable leaves entry 1 as "Um" with no
  // hint.
  a.rotulo = "Dois";
  a.dicaDeAtalho = "Esc";
  v.push_back(a);  // 4
  return v;
}

TEST(Menu, MeasuresHeightAndWidth) {
  auto itens = itensDeMenu();
  // A fixed 12, then 30 for the section, 9 for the separator and 34 for each of the three items,
  // the disabled one included: 153 in all.
  EXPECT_EQ(medirAltura(itens), 12 + 30 + 34 + 9 + 34 + 34);
  // Every character 10 wide, whatever the style.
  auto medir = [](const std::string& t, MenuTextStyle) { return 10.0 * t.size(); };
  // "Dois"+hint: 40+62+30+12 = 144; "Desligado": 90+62 = 152; section "Seção" (7 bytes): 70+32.
  EXPECT_EQ(medirLargura(itens, medir), 10 + 152);
}

TEST(Menu, PlacementInsideTheScreen) {
  struct Caso {
    const char* nome;
    double ax, ay, h, w, pedida;
    Alinhamento al;
    Retangulo esperado;
  };
  // The width is the larger of the requested and the label width, up to 460. A menu that would
  // cross the right edge is pushed left to keep 8 px free: 1920 - 236 - 8 = 1676. One that would
  // cross the bottom opens upwards from the anchor instead: 1000 - 200 = 800. A menu taller than
  // the screen is cut to 1080 - 16 = 1064 and starts at 8.
  const Caso casos[] = {
      {"top-left at the anchor", 100, 100, 200, 150, 236, {}, {100, 100, 236, 200}},
      {"near the right edge, pushed left", 1900, 100, 200, 150, 236, {}, {1920 - 236 - 8, 100, 236, 200}},
      {"near the bottom, flips above", 500, 1000, 200, 150, 236, {}, {500, 800, 236, 200}},
      {"positive alignment: right/bottom edge at the anchor", 500, 500, 200, 150, 220, {1, 1}, {280, 300, 220, 200}},
      {"wide labels capped at 460", 10, 10, 100, 900, 236, {}, {10, 10, 460, 100}},
      {"taller than the screen", 10, 10, 5000, 100, 236, {}, {10, 8, 236, 1064}},
      {"bottom-right corner shown whole", 1920, 1080, 200, 150, 236, {}, {1920 - 236 - 8, 880, 236, 200}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(posicionarMenu(c.ax, c.ay, c.h, c.w, c.pedida, c.al, 1920, 1080), c.esperado);
  }
  // A narrow screen caps the width at W - 16.
  EXPECT_EQ(posicionarMenu(0, 0, 100, 300, 236, {}, 200, 500).largura, 184);
}

TEST(Menu, ArrowsWrapAroundSelectableEntries) {
  auto itens = itensDeMenu();
  // The section, the separator and the disabled item are skipped, which leaves indices 1 and 4 of
  // the five entries.
  EXPECT_EQ(indicesSelecionaveis(itens), (std::vector<int>{1, 4}));
  EXPECT_EQ(moverDestaque(itens, -1, -1), 4);  // none highlighted: up takes the last
  EXPECT_EQ(moverDestaque(itens, -1, +1), 1);
  EXPECT_EQ(moverDestaque(itens, 4, +1), 1);   // down from the last wraps to the first
  EXPECT_EQ(moverDestaque(itens, 1, -1), 4);
  EXPECT_EQ(moverDestaque(itens, 1, +1), 4);
  std::vector<ItemDeMenuDesktop> nada{ItemDeMenuDesktop::separador(), ItemDeMenuDesktop::secao("x")};
  // With nothing selectable the search must end with no index instead of wrapping round forever.
  EXPECT_EQ(moverDestaque(nada, -1, +1), std::nullopt);
}

// ---- wheel glide

TEST(RolagemSuave, QuickStepsAddUpAndTheLastOneEnds280msLater) {
  PosicaoDeRolagemSuave p;
  // Targets are clamped to this range, so it is set before the first wheel step.
  p.definirExtensao(0, 1000);
  p.passoDaRoda(100, 0);
  p.avancar(50000);
  p.passoDaRoda(100, 50000);  // from the pending target 100, not the current offset
  EXPECT_EQ(SmoothScrollAccess::alvoPendente(p), 200);
  p.avancar(100000);
  p.passoDaRoda(100, 100000);
  EXPECT_EQ(SmoothScrollAccess::alvoPendente(p), 300);
  // Each step restarts the 280 ms glide. The last step came at 100000, so the glide still runs at
  // 379000 and ends at 380000, although the first step alone would have ended at 280000.
  p.avancar(100000 + 279000);
  EXPECT_TRUE(p.animando());
  // The final frame must return the target exactly; a value merely close to 300 would fail this
  // comparison.
  EXPECT_EQ(p.avancar(100000 + 280000), 300);
  EXPECT_FALSE(SmoothScrollAccess::alvoPendente(p));
  EXPECT_FALSE(p.animando());
}

TEST(RolagemSuave, AtTheEndAStepDoesNothingAndClearsTheTarget) {
  PosicaoDeRolagemSuave p;
  p.definirExtensao(0, 100);
  // Places the offset at the end of the range. The next step's target, 150, is clamped back to
  // 100, which equals the current offset, so no glide has to start.
  p.outraAtividade(100);
  p.passoDaRoda(50, 0);
  EXPECT_FALSE(p.animando());
  EXPECT_FALSE(SmoothScrollAccess::alvoPendente(p));
  EXPECT_EQ(p.deslocamento(), 100);
}

TEST(RolagemSuave, SpeedFactorClampAndADragRestartsFromWhereItLeft) {
  PosicaoDeRolagemSuave p(1.4);
  p.definirExtensao(0, 1000);
  p.passoDaRoda(100, 0);
  // The wheel step is multiplied by the factor given to the constructor: 100 * 1.4 = 140.
  EXPECT_DOUBLE_EQ(*SmoothScrollAccess::alvoPendente(p), 140);
  p.outraAtividade(600);  // the user dragged the scroll bar mid-glide
  EXPECT_FALSE(SmoothScrollAccess::alvoPendente(p));
  // With the old target gone, the step counts from the dragged offset: 600 + 1400 = 2000, cut to
  // the end at 1000.
  p.passoDaRoda(1000, 10);
  EXPECT_EQ(SmoothScrollAccess::alvoPendente(p), 1000);  // clamped to the end
  p.passoDaRoda(-100, 20);
  // Counted from the pending target, 1000 - 140 = 860, although the glide has hardly left 600.
  EXPECT_EQ(SmoothScrollAccess::alvoPendente(p), 860);
}

TEST(Curvas, EndPointsAndMonotony) {
  EXPECT_EQ(curvaDaRolagem.transformar(0), 0);
  // The curve has to reach exactly 1, or an animation scaled by it would stop short of its target.
  EXPECT_EQ(curvaDaRolagem.transformar(1), 1);
  EXPECT_GT(curvaDaRolagem.transformar(0.5), 0.5);  // an ease-out
  EXPECT_LT(curvaDoDialogoAoSair.transformar(0.5), 0.5);  // an ease-in
}

// ---- sizes

TEST(FormatarTamanho, Table) {
  struct Caso {
    std::optional<double> bytes;
    const char* localidade;
    const char* esperado;
  };
  // Unknown, zero and negative sizes give an empty text. KB and MB carry one decimal and GB two,
  // and GB is the largest unit, so two terabytes read as 2,048.00 GB. 1.25 MB is an exact tie,
  // which rounding to even would turn into 1.2. Both spellings of the Brazilian locale must give
  // the decimal comma.
  const Caso casos[] = {
      {std::nullopt, "en", ""},   {0, "en", ""},          {-5, "en", ""},
      {1023, "en", "1,023 B"},    {1024, "en", "1.0 KB"}, {1536, "pt_BR", "1,5 KB"},
      {1536, "pt-BR", "1,5 KB"},  {1073741824, "en", "1.00 GB"},
      {1048576 * 1.25, "en", "1.3 MB"},  // a half goes away from zero
      {1099511627776.0 * 2, "en", "2,048.00 GB"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.esperado);
    EXPECT_EQ(formatarTamanho(c.bytes, c.localidade), c.esperado);
  }
}

TEST(FormatarTamanho, UsesTheInstalledNumberFormatter) {
  // This formatter writes out its arguments, so the expected text shows what it receives: the
  // locale, one decimal place and the value already divided down to 2. The unit is added
  // afterwards by the caller.
  definirFormatadorDeNumero([](double n, int casas, const std::string& loc) {
    return loc + ":" + std::to_string(casas) + ":" + std::to_string(int(n));
  });
  EXPECT_EQ(formatarTamanho(2048, "xx"), "xx:1:2 KB");
  // A null formatter brings back the built-in one. Without this line, later size tests in the same
  // process would still get the text of the lambda above.
  definirFormatadorDeNumero(nullptr);
  EXPECT_EQ(formatarTamanho(2048, "en"), "2.0 KB");
}

// ---- provider scope

struct Servico {
  int valor;
};
// Never installed in any scope, so looking it up exercises the failure path.
struct Outro {};

TEST(ProviderScope, FindsByTypeUpTheChain) {
  ProviderScope raiz;
  raiz.install(std::make_shared<Servico>(Servico{7}));
  // The child refers to its parent by address. Declaring the root first means it is destroyed last
  // and outlives the child.
  ProviderScope filho(&raiz);
  EXPECT_EQ(filho.find<Servico>().valor, 7);
  filho.install(std::make_shared<Servico>(Servico{8}));
  EXPECT_EQ(filho.find<Servico>().valor, 8);  // the nearer one wins
  // Installing in the child hides the root's entry only for lookups that start at the child; the
  // root still finds its own 7.
  EXPECT_EQ(raiz.find<Servico>().valor, 7);
  EXPECT_EQ(filho.findOrNull<Outro>(), nullptr);
  // The same miss has two outcomes: findOrNull returns null for an optional service, while find
  // throws for a required one.
  EXPECT_THROW(filho.find<Outro>(), MissingProvider);
}

}  // namespace
