#include "app/shell/ui/tema_base.hpp"

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "app/ui_kit/ui/zoom_following_style_sheet.hpp"

namespace narvo::shell {

namespace {
// No "Segoe UI Emoji": fontconfig resolves it to the colour emoji face, whose 136 px bitmaps Pango
// then takes as the digit width of the whole list, and every wrapping label asks for 28 of
// them. Emoji still come from that face through fontconfig's fallback.
constexpr const char* kFamilia =
    "\"RobotoWeb\", \"Segoe UI Variable\", \"Segoe UI\", \"Microsoft YaHei UI\", \"Yu Gothic UI\", "
    "\"Malgun Gothic\", \"Nirmala UI\", \"Leelawadee UI\", \"Segoe UI Symbol\", \"Arial\", sans-serif";
}  // namespace

std::string cssDoTemaBase(double z) {
  std::string c;
  auto regra = [&c](const std::string& seletor, const std::string& corpo) { c += seletor + " { " + corpo + " }\n"; };
  // The palette's roles under the names the toolkit's own widgets read.
  c += "@define-color theme_bg_color #0B0B0D;\n@define-color theme_fg_color #F5F5F7;\n"
       "@define-color theme_base_color #131318;\n@define-color theme_text_color #F5F5F7;\n"
       "@define-color theme_selected_bg_color #E50914;\n@define-color theme_selected_fg_color #FFFFFF;\n"
       "@define-color insensitive_fg_color #B4B4BD;\n@define-color error_color #FF453A;\n"
       "@define-color borders rgba(255, 255, 255, 0.18);\n@define-color unfocused_borders rgba(255, 255, 255, 0.08);\n";
  // Base text and canvas.
  regra("window, .background", "font-family: " + std::string(kFamilia) + "; background-color: #0B0B0D; color: #F5F5F7;");
  regra("#raiz-do-aplicativo, #raiz-do-aplicativo > *, #aplicativo-desktop",
        "background-color: #0B0B0D; color: #F5F5F7; transition: background-color 200ms linear;");
  // Icons keep the sizes of their own classes.
  regra("#raiz-do-aplicativo label:not(.icone)", "font-size: " + ui_kit::cssPxDeTexto(14, z) + ";");
  regra("selection, *:selected", "background-color: rgba(229, 9, 20, 0.45); color: #FFFFFF;");
  regra("entry, textview text", "caret-color: #FFFFFF;");
  // Interaction overlays of the toolkit's own buttons: a faint white under the pointer, none
  // while pressed (the press shows through the control's own state).
  regra("button:hover", "background-image: none; background-color: rgba(255, 255, 255, 0.05);");
  regra("button:active", "background-image: none; background-color: transparent;");
  // Tooltips.
  regra("tooltip, tooltip.background",
        "background-color: #25252E; border: " + ui_kit::cssPx(1, z) + " solid rgba(255, 255, 255, 0.18); border-radius: " +
            ui_kit::cssPx(8, z) + "; box-shadow: 0 " + ui_kit::cssPx(4, z) + " " + ui_kit::cssPx(14, z) + " rgba(0, 0, 0, 0.40);");
  regra("tooltip label", "font-size: " + ui_kit::cssPxDeTexto(12, z) + "; font-weight: 500; color: #F5F5F7;");
  // GTK 3 places tooltips itself and ignores its deprecated timeout settings: the 550 ms hover
  // delay and the 4 s display are the toolkit's own.
  // Scroll bars: thin, wider under the pointer.
  regra("scrollbar, scrollbar trough", "background: transparent; border: none;");
  regra("scrollbar slider", "min-width: " + ui_kit::cssPx(6, z) + "; min-height: " + ui_kit::cssPx(6, z) + "; margin: " + ui_kit::cssPx(2, z) +
                               "; border-radius: " + ui_kit::cssPx(8, z) + "; border: none; background-color: rgba(255, 255, 255, 0.22);");
  regra("scrollbar:hover slider", "min-width: " + ui_kit::cssPx(10, z) + "; min-height: " + ui_kit::cssPx(10, z) +
                                      "; background-color: rgba(255, 255, 255, 0.40);");
  regra("scrollbar slider:active", "background-color: rgba(255, 255, 255, 0.55);");
  // Check boxes, switches, sliders, progress.
  regra("check", "border-radius: " + ui_kit::cssPx(4, z) + "; border: " + ui_kit::cssPx(1.5, z) +
                     " solid rgba(255, 255, 255, 0.18); background: transparent; color: #FFFFFF;");
  regra("check:checked", "background-color: #E50914; border-color: #E50914;");
  regra("switch", "background-color: rgba(255, 255, 255, 0.22); border: none;");
  regra("switch:checked", "background-color: #E50914;");
  regra("switch slider", "background-color: #FFFFFF; border: none;");
  regra("scale trough", "min-height: " + ui_kit::cssPx(4, z) + "; background-color: rgba(255, 255, 255, 0.22); border: none;");
  regra("scale highlight", "background-color: #FFFFFF; border: none;");
  regra("scale slider", "min-width: " + ui_kit::cssPx(12, z) + "; min-height: " + ui_kit::cssPx(12, z) +
                            "; background-color: #FFFFFF; border: none; box-shadow: 0 1px 1px rgba(0, 0, 0, 0.3);");
  regra("scale slider:hover, scale slider:active", "box-shadow: 0 0 0 " + ui_kit::cssPx(8, z) + " rgba(255, 255, 255, 0.12);");
  regra("progressbar trough", "background-color: rgba(255, 255, 255, 0.15); border: none;");
  regra("progressbar progress", "background-color: #E50914; border: none;");
  regra("spinner", "color: #E50914;");
  regra("separator", "background-color: rgba(255, 255, 255, 0.08); min-width: " + ui_kit::cssPx(1, z) + "; min-height: " + ui_kit::cssPx(1, z) + ";");
  // Pop-up menus and dialogs of the toolkit itself.
  regra("menu, .menu, popover", "background-color: #1B1B22; border: " + ui_kit::cssPx(1, z) + " solid rgba(255, 255, 255, 0.18); border-radius: " +
                                    ui_kit::cssPx(12, z) + ";");
  regra("menu label, popover label", "font-size: " + ui_kit::cssPxDeTexto(13, z) + "; color: #F5F5F7;");
  regra("dialog, messagedialog", "background-color: #1B1B22;");
  regra("dialog .dialog-vbox label, messagedialog .dialog-vbox label", "font-size: " + ui_kit::cssPxDeTexto(13.5, z) + "; color: #B4B4BD;");
  // Toast actions: white text on the toast's own surface (the kit styles the rest).
  regra(".nv-aviso .acao label, .nv-aviso button label", "color: #FFFFFF;");
  // The brand frame.
  regra("#bloco-da-marca #marca-narvo", "color: #FFFFFF; font-size: " + ui_kit::cssPxDeTexto(30, z) + "; font-weight: 200; letter-spacing: " +
                                            ui_kit::cssPx(12, z) + "; margin-top: " + ui_kit::cssPx(12, z) + ";");
  regra("#bloco-da-marca #marca-player", "color: rgba(255, 255, 255, 0.42); font-size: " + ui_kit::cssPxDeTexto(11.5, z) +
                                             "; font-weight: 400; letter-spacing: " + ui_kit::cssPx(6, z) + "; margin-top: " + ui_kit::cssPx(6, z) + ";");
  regra("#moldura-da-marca #area-da-moldura", "min-height: " + ui_kit::cssPx(112, z) + "; margin-top: " + ui_kit::cssPx(30, z) + ";");
  regra("#indicador-da-abertura", "color: rgba(255, 255, 255, 0.75); min-width: " + ui_kit::cssPx(22, z) + "; min-height: " + ui_kit::cssPx(22, z) + ";");
  // The start-up error screen.
  regra("#raiz-do-aplicativo label#icone-do-erro", "color: #E50914; font-size: " + ui_kit::cssPx(56, z) + ";");
  regra("#raiz-do-aplicativo #titulo-do-erro", "font-size: " + ui_kit::cssPxDeTexto(20, z) + "; font-weight: 600; color: #F5F5F7; letter-spacing: " +
                                                   ui_kit::cssPx(-0.2, z) + "; margin-top: " + ui_kit::cssPx(20, z) + ";");
  regra("#raiz-do-aplicativo #texto-do-erro", "font-size: " + ui_kit::cssPxDeTexto(13.5, z) + "; color: #B4B4BD; margin-top: " + ui_kit::cssPx(10, z) + ";");
  // The forced-update screen.
  regra("#tela-de-atualizacao-obrigatoria label#icone-da-atualizacao", "color: #E50914; font-size: " + ui_kit::cssPx(56, z) + ";");
  regra("#tela-de-atualizacao-obrigatoria #titulo-da-atualizacao",
        "font-size: " + ui_kit::cssPxDeTexto(20, z) + "; font-weight: 600; color: #F5F5F7; letter-spacing: " + ui_kit::cssPx(-0.2, z) +
            "; margin-top: " + ui_kit::cssPx(20, z) + ";");
  regra("#tela-de-atualizacao-obrigatoria #aviso-da-atualizacao",
        "font-size: " + ui_kit::cssPxDeTexto(13, z) + "; color: #B4B4BD; margin-top: " + ui_kit::cssPx(10, z) + ";");
  regra("#tela-de-atualizacao-obrigatoria #linha-do-botao-de-atualizacao", "margin-top: " + ui_kit::cssPx(24, z) + ";");
  return c;
}

std::string temaEscuro(double zoom) { return cssDoTemaBase(zoom) + ui_kit::cssDoTemaDoKit(zoom); }

namespace {
ui_kit::ZoomFollowingStyleSheet& folhaDoTema() {
  static ui_kit::ZoomFollowingStyleSheet folha(temaEscuro, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  return folha;
}
}  // namespace

void instalarTemaBase() { folhaDoTema().install(); }

void seguirZoomNoTema() {
  auto& folha = folhaDoTema();
  if (folha.installed() && std::abs(folha.appliedZoom() - core::currentUiScale()) > 1e-9) folha.regenerate();
}

}  // namespace narvo::shell
