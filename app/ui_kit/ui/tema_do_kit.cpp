/*
 * Generates the kit's whole GTK style sheet as text for a given zoom and installs it for the
 * application. The builder class collects rules in call order, the group functions fill it with
 * buttons, chips and fields by asking the appearance functions for the colours of each state, and
 * cssDoTemaDoKit adds the remaining rules and the components' own sheets. Order carries meaning
 * throughout: where two selectors weigh the same, the later rule wins, so moving a rule can change
 * a look.
 */
#include "app/ui_kit/ui/tema_do_kit.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/text_scale.hpp"
#include "app/ui_kit/ui/dialogo_de_pin.hpp"
#include "app/ui_kit/ui/pecas_de_formulario.hpp"
#include "app/ui_kit/ui/pecas_de_detalhe.hpp"
#include "app/ui_kit/ui/sinopse_expansivel.hpp"
#include "app/ui_kit/ui/visao_de_markdown.hpp"
#include "app/ui_kit/ui/zoom_following_style_sheet.hpp"

namespace narvo::ui_kit {

// Lengths are scaled here and written with two decimals: 17 at zoom 1.25 becomes 21.25px.
std::string cssPx(double logical, double zoom) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2fpx", logical * zoom);
  return buf;
}

// The zoom enters once, through cssPx; tamanhoDeTexto is given a constant 1.0.
std::string cssPxDeTexto(double logical, double zoom) { return cssPx(tamanhoDeTexto(logical, 1.0), zoom); }

namespace {

// Collects rules for one zoom, fixed at construction, so the group functions pass logical sizes
// only. Text comes out in the order the rules were added.
class Css {
 public:
  explicit Css(double zoom) : z_(zoom) {}
  std::string px(double logical) const { return cssPx(logical, z_); }
  Css& rule(const std::string& selector, const std::string& body) {
    // Selector and body go in verbatim: the caller supplies each semicolon.
    out_ += selector + " { " + body + " }\n";
    return *this;
  }
  std::string textPx(double logical) const { return cssPxDeTexto(logical, z_); }
  std::string text() const { return out_; }

 private:
  double z_;
  std::string out_;
};

// With `tem` false, `cor` is ignored and the line stays, transparent. Dropping it instead would
// shrink the box by twice the width, 2 px for a 1 px border, and controls would jump between
// states. The trailing semicolon lets callers append more declarations.
std::string borda(bool tem, const Cor& cor, const Css& c, double largura = 1) {
  return "border: " + c.px(largura) + " solid " + (tem ? cor.css() : transparente().css()) + "; ";
}

const char* transicao = "transition: background-color 120ms linear, border-color 120ms linear, color 120ms linear; ";

// At zoom 1 a normal button is 38 + 2 = 40 px high with its borders.
void botoes(Css& c) {
  // Every variant carries a 1 px border (transparent where none shows): heights and insets
  // count it.
  c.rule(".nv-botao", "min-height: " + c.px(38) + "; padding: 0 " + c.px(17) + "; border-radius: " + c.px(8) +
                          "; " + transicao);
  // Overrides height and side padding only; radius and transition still come from the rule above.
  // With borders it stands 30 + 2 = 32 px high.
  c.rule(".nv-botao.compacto", "min-height: " + c.px(30) + "; padding: 0 " + c.px(11) + ";");
  c.rule(".nv-botao label.rotulo", "font-size: " + c.textPx(13.5) + "; font-weight: 600; letter-spacing: " +
                                       c.px(0.05) + ";");
  c.rule(".nv-botao.compacto label.rotulo", "font-size: " + c.textPx(12.5) + ";");
  const VarianteDoBotao vs[] = {VarianteDoBotao::primario, VarianteDoBotao::secundario, VarianteDoBotao::claro,
                                VarianteDoBotao::fantasma, VarianteDoBotao::perigo};
  struct Estado {
    const char* classe;
    EstadoDaInteracao e;
  };
  // Later rules of equal weight win: pressed after hovered.
  const Estado estados[] = {{"", {false, false, false, true}},
                            {".hover", {true, false, false, true}},
                            {".pressionado", {false, false, true, true}}};
  // Five variants in three states, with three rules each, give 45 rules. The state with an empty
  // class is the resting look, which the longer hover and pressed selectors outweigh.
  for (auto v : vs) {
    for (const auto& e : estados) {
      auto a = aparenciaDoBotao(v, e.e);
      // A button must carry the class that nomeDaVariante returns, or none of its colours apply.
      std::string sel = ".nv-botao." + nomeDaVariante(v) + e.classe;
      c.rule(sel, "background-color: " + a.background.css() + "; " + borda(a.hasBorder, a.border, c));
      c.rule(sel + " label", "color: " + a.foreground.css() + ";");
      c.rule(sel + " spinner", "color: " + a.foreground.css() + ";");
    }
  }
  // One disabled look serves all variants, taken from the primary one. Its selector has two
  // classes, as a variant's resting rule does, so it must stay after the loop to win.
  auto d = aparenciaDoBotao(VarianteDoBotao::primario, {false, false, false, false});
  c.rule(".nv-botao.desabilitado", "background-color: " + d.background.css() + "; " + borda(false, d.border, c));
  c.rule(".nv-botao.desabilitado label, .nv-botao.desabilitado spinner", "color: " + d.foreground.css() + ";");
}

void botoesDeIcone(Css& c) {
  c.rule(".nv-botao-icone", "border-radius: " + c.px(8) + "; padding: 0; " + transicao);
  // A radius far beyond half the side is reduced to fit, which rounds the button fully whatever
  // its size or zoom.
  c.rule(".nv-botao-icone.circular", "border-radius: 9999px;");
  // The plain looks come first, then those for buttons over an image, whose extra class outweighs
  // the plain rule for the same state.
  for (bool sobre : {false, true}) {
    std::string base = sobre ? ".nv-botao-icone.sobre-imagem" : ".nv-botao-icone";
    const std::pair<const char*, EstadoDaInteracao> estados[] = {
        {"", {false, false, false, true}}, {".hover", {true, false, false, true}},
        {".pressionado", {false, false, true, true}}};
    for (const auto& [classe, e] : estados) {
      // Pressing keeps the pointer over the control: pressed is drawn over hovered.
      EstadoDaInteracao ee = e;
      if (ee.pressed) ee.hovered = true;
      auto a = aparenciaDoBotaoDeIcone(ee, sobre);
      c.rule(base + classe, "background-color: " + a.background.css() + "; " + borda(a.hasBorder, a.border, c));
      c.rule(base + classe + " label", "color: " + a.icon.css() + ";");
    }
  }
  // Shared by both kinds. For a button over an image this weighs the same as its resting icon
  // colour, so it has to come after the loop.
  auto d = aparenciaDoBotaoDeIcone({false, false, false, false}, false);
  c.rule(".nv-botao-icone.desabilitado label", "color: " + d.icon.css() + ";");
}

void chips(Css& c) {
  // The radius is half the full height: 30 plus two 1 px borders is 32, so a radius of 16 gives
  // round ends.
  c.rule(".nv-chip", "min-height: " + c.px(30) + "; padding: 0 " + c.px(13) + "; border-radius: " + c.px(16) +
                         "; " + transicao);
  c.rule(".nv-chip label.rotulo", "font-size: " + c.textPx(12.5) + "; font-weight: 600;");
  c.rule(".nv-chip label.contagem", "font-size: " + c.textPx(11.5) + "; font-weight: 500; opacity: 0.6;");
  const std::pair<const char*, EstadoDaInteracao> estados[] = {
      {"", {false, false, false, true}}, {".hover", {true, false, false, true}},
      {".pressionado", {true, false, true, true}}};
  for (const auto& [classe, e] : estados) {
    auto a = aparenciaDoChip(false, e);
    // The border is always passed as present here; whether it can be seen rests on the colour the
    // appearance returns.
    c.rule(std::string(".nv-chip") + classe, "background-color: " + a.background.css() + "; " + borda(true, a.border, c));
    c.rule(std::string(".nv-chip") + classe + " label", "color: " + a.foreground.css() + ";");
  }
  auto s = aparenciaDoChip(true, {});
  // Only the border's colour changes, so its width still counts and selecting a chip does not
  // resize it. Hovered and pressed rules weigh the same and come earlier, so a selected chip keeps
  // this look under the pointer.
  c.rule(".nv-chip.selecionado", "background-color: " + s.background.css() + "; border-color: transparent;");
  c.rule(".nv-chip.selecionado label", "color: " + s.foreground.css() + ";");
}

void campo(Css& c) {
  struct E {
    const char* classe;
    bool erro, foco, hover, hab;
  };
  c.rule(".nv-campo", "border-radius: " + c.px(9) + "; padding: 0 " + c.px(12) + "; " + transicao);
  // The order settles combined states. A disabled field ignores hover and an invalid one keeps its
  // error look under the pointer, since those rules come later at equal weight. With error, focus
  // and hover together, .erro.foco wins over .foco.hover in the same way.
  const E es[] = {{"", false, false, false, true},          {".hover", false, false, true, true},
                  {".foco", false, true, false, true},      {".foco.hover", false, true, true, true},
                  {".desabilitado", false, false, false, false}, {".erro", true, false, false, true},
                  {".erro.foco", true, true, false, true}};
  for (const auto& e : es) {
    auto a = aparenciaDoCampo(e.erro, e.foco, e.hover, e.hab);
    c.rule(std::string(".nv-campo") + e.classe, "background-color: " + a.background.css() + "; border: " +
                                                    c.px(a.borderWidth) + " solid " + a.border.css() + ";");
  }
  // The entry is stripped of its own frame, so the surrounding .nv-campo alone draws background,
  // border and focus.
  c.rule(".nv-campo entry", "background: none; border: none; box-shadow: none; padding: 0; min-height: 0; "
                            "font-size: " + c.textPx(14) + "; color: " + paleta::textoClaro.css() +
                             "; caret-color: white; -gtk-secondary-caret-color: white;");
  c.rule(".nv-campo entry placeholder, .nv-campo entry.placeholder", "color: " + paleta::textoApagado.css() + ";");
  c.rule(".nv-campo label.icone", "color: " + paleta::textoApagado.css() + ";");
  // The extra classes outweigh the muted icon colour above: only the prefix icon lights up on
  // focus.
  c.rule(".nv-campo.foco label.icone.prefixo", "color: white;");
  c.rule("label.nv-rotulo-do-campo", "font-size: " + c.textPx(12) + "; font-weight: 600; letter-spacing: " + c.px(0.2) +
                                         "; color: " + paleta::textoSuave.css() + ";");
  c.rule(".nv-erro-do-campo label", "font-size: " + c.textPx(12) + "; color: " + paleta::vermelhoDePerigo.css() + ";");
  c.rule(".nv-erro-do-campo label.icone", "font-size: " + c.textPx(14) + ";");
}

}  // namespace

// Shared rules come first and component sheets last, all for the same zoom.
std::string cssDoTemaDoKit(double zoom) {
  Css c(zoom);
  c.rule(".nv-tela", "background-color: " + paleta::fundoDaTela.css() + "; color: " + paleta::textoClaro.css() + ";");
  // Pages are drawn on the navigator's background.
  c.rule(".nv-tela scrolledwindow, .nv-tela viewport, .nv-tela stack", "background: none; border: none;");
  c.rule(".nv-tela label", "color: " + paleta::textoClaro.css() + ";");
  // Icons are text: a name such as chevron_left becomes one glyph through the font's ligatures.
  // These must stay on, and letter spacing at 0, or the name could show as plain letters.
  c.rule("label.icone", "font-family: \"Material Icons\"; font-weight: normal; letter-spacing: 0; "
                        "font-feature-settings: \"liga\";");
  // The second class outweighs the default family above, so an icon without a face class stays on
  // the filled font.
  c.rule("label.icone.face-vazada", "font-family: \"Material Icons Outlined\";");
  c.rule("label.icone.face-arredondada", "font-family: \"Material Icons Round\";");
  // One class per listed size, so a size missing from the list gets no rule here. A 20 at zoom 1.5
  // yields icone-20 with 30.00px; icon sizes go through px, not textPx, and so skip
  // tamanhoDeTexto.
  for (int t : tamanhosDeIcone) c.rule("label.icone.icone-" + std::to_string(t), "font-size: " + c.px(t) + ";");
  for (int t : tamanhosDeCaixa)
    c.rule(".caixa-" + std::to_string(t), "min-width: " + c.px(t) + "; min-height: " + c.px(t) + ";");
  botoes(c);
  botoesDeIcone(c);
  chips(c);
  campo(c);
  c.rule(".nv-selo", "border-radius: " + c.px(5) + "; padding: " + c.px(2.5) + " " + c.px(7) + ";");
  // Equal in weight to the .nv-tela label rule, so the white holds only because it comes later.
  c.rule(".nv-selo label", "color: white;");
  c.rule(".nv-selo label.rotulo", "font-size: " + c.textPx(10.5) + "; font-weight: 700; letter-spacing: " + c.px(0.3) + ";");
  c.rule(".nv-logo-do-canal", "background-color: " + branco(0.06).css() + "; border: " + c.px(1) + " solid " +
                                  branco(0.08).css() + ";");
  c.rule(".nv-logo-do-canal label", "color: " + paleta::textoApagado.css() + ";");
  // Tabular digits share one width, so the text does not shift sideways as the number changes.
  c.rule("label.nv-porcentagem", "font-size: " + c.textPx(13.5) + "; font-weight: 600; color: " +
                                     paleta::textoClaro.css() + "; font-feature-settings: \"tnum\";");
  // Dialogs and menus.
  c.rule(".nv-dialogo", "background-color: " + paleta::superficie.css() + "; border: " + c.px(1) + " solid " +
                            branco(0.18).css() + "; border-radius: " + c.px(14) + "; padding: " + c.px(24) +
                             "; box-shadow: 0 " + c.px(12) + " " + c.px(32) + " rgba(0,0,0,0.6);");
  c.rule(".nv-dialogo label.titulo", "font-size: " + c.textPx(20) + "; font-weight: 600; letter-spacing: " + c.px(-0.2) +
                                         "; color: " + paleta::textoClaro.css() + ";");
  c.rule(".nv-dialogo label.subtitulo", "font-size: " + c.textPx(13.5) + "; color: " + paleta::textoSuave.css() + ";");
  c.rule(".nv-dialogo .quadro-do-icone", "border-radius: " + c.px(10) + ";");
  c.rule(".nv-menu", "background-color: " + paleta::superficie.css() + "; border: " + c.px(1) + " solid " +
                         branco(0.18).css() + "; border-radius: " + c.px(12) + "; box-shadow: 0 " + c.px(8) + " " +
                          c.px(24) + " rgba(0,0,0,0.55);");
  c.rule(".nv-menu scrolledwindow, .nv-menu viewport", "background: none; border: none;");
  c.rule(".nv-item-do-menu", "border-radius: " + c.px(7) + "; padding: 0 " + c.px(10) + ";");
  c.rule(".nv-item-do-menu.destacado", "background-color: " + branco(0.09).css() + ";");
  c.rule(".nv-item-do-menu label", "color: " + paleta::textoClaro.css() + ";");
  c.rule(".nv-item-do-menu label.rotulo", "font-size: " + c.textPx(13) + "; font-weight: 500;");
  c.rule(".nv-item-do-menu label.icone", "opacity: 0.9;");
  c.rule(".nv-item-do-menu label.icone.marca", "opacity: 1;");
  c.rule(".nv-item-do-menu.destrutivo label", "color: " + paleta::vermelhoDePerigo.css() + ";");
  // Placed after the destructive rule of equal weight, so an item that is both shows as disabled.
  c.rule(".nv-item-do-menu.desabilitado label", "color: " + paleta::textoApagado.css() + ";");
  // Shortcut text stays muted even in a destructive item, again by coming later at equal weight.
  c.rule(".nv-item-do-menu label.atalho", "font-size: " + c.textPx(12) + "; color: " + paleta::textoApagado.css() + ";");
  c.rule("label.nv-secao-do-menu", "font-size: " + c.textPx(12) + "; font-weight: 600; color: " +
                                       paleta::textoApagado.css() + ";");
  // The divider has no content, so its minimum height is what makes the line visible.
  c.rule(".nv-divisor-do-menu", "background-color: " + branco(0.08).css() + "; min-height: " + c.px(1) + ";");
  c.rule(".nv-aviso", "background-color: " + paleta::fundoDoAviso.css() + "; border: " + c.px(1) + " solid " +
                          branco(0.18).css() + "; border-radius: " + c.px(10) + "; padding: " + c.px(14) + " " +
                           c.px(16) + "; box-shadow: 0 " + c.px(6) + " " + c.px(18) + " rgba(0,0,0,0.5);");
  c.rule(".nv-aviso label.mensagem", "font-size: " + c.textPx(13.5) + "; color: " + paleta::textoClaro.css() + ";");
  c.rule(".nv-aviso label.icone", "color: " + paleta::verdeDeSucesso.css() + ";");
  // The added class outweighs the green above, which is thus the default for notices without it.
  c.rule(".nv-aviso.erro label.icone", "color: " + paleta::vermelhoDePerigo.css() + ";");
  std::string css = c.text();
  // Each component's own rules (one line per component file).
  css += cssDeDialogoDePin(zoom);
  css += cssDePecasDeFormulario(zoom);
  css += cssDePecas(zoom);
  css += cssDeSinopseExpansivel(zoom);
  css += cssDeVisaoDeMarkdown(zoom);
  return css;
}

// The sheet is a function-local static: the first call creates it, later calls install the same
// object, and it lives until the program ends. It is given the function rather than finished text,
// since the text depends on the zoom.
void instalarTemaDoKit() {
  // One step above the shell's base theme, so the kit's looks win where both match.
  static ZoomFollowingStyleSheet folha(cssDoTemaDoKit, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  folha.install();
}

}  // namespace narvo::ui_kit
