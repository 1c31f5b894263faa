/*
 * Opens the keyboard help as a modal dialog and waits for it to close. The content is created
 * before the dialog that frames it, then laid out in one or two columns before the dialog is
 * handed to the navigator.
 */
#include "app/shell/ui/dialogo_de_atalhos.hpp"

#include <algorithm>

#include "app/l10n/localized_text.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"

namespace narvo::shell {

DialogoDeAtalhos::DialogoDeAtalhos(ui_kit::DialogContextPtr contexto, const l10n::AppLocalizations* textos)
    : DialogoDeAtalhos(std::move(contexto), textos, Gtk::manage(new ShortcutsContent(textos))) {}

// Takes the content ready-made because the base needs it in its options before conteudo_ is
// initialised; both then refer to the same widget.
DialogoDeAtalhos::DialogoDeAtalhos(ui_kit::DialogContextPtr contexto, const l10n::AppLocalizations* textos,
                                   ShortcutsContent* conteudo)
    : DialogoDesktop(std::move(contexto),
                     [&] {
                       ui_kit::DialogOptions d;
                       d.title = l10n::localizedOr(textos, &l10n::GeneratedMessages::keyboardShortcutsTitle, "Atalhos de teclado");
                       d.content = conteudo;
                       d.maxWidth = 860;
                       d.icon = "keyboard";
                       d.iconColor = ui_kit::paleta::vermelhoDaMarca;
                       d.scrollableContent = true;
                       d.closesOnEscape = true;
                       d.closeButton = true;
                       return d;
                     }()),
      conteudo_(conteudo) {
  set_name("dialogo-de-atalhos");
}

core::Task<void> mostrarAjudaDeAtalhos(Gtk::Widget* contexto) {
  ui_kit::DesktopNavigator* navegador = ui_kit::DesktopNavigator::root();
  if (!navegador) navegador = ui_kit::DesktopNavigator::of(contexto);
  // With no navigator to show it on, the task completes at once and nothing opens.
  if (!navegador) co_return;
  // The width the content will get (the dialog's 24 px from the window's sides, its own padding
  // and border), so the first frame already has the right layout.
  const double larguraDoConteudo = std::min(860.0, navegador->logicalWidth() - 48) - 50;
  // A logical width of 1000 gives min(860, 952) - 50 = 810; a width of 800 gives 752 - 50 = 702.
  // The value is captured by copy, so a later resize does not alter it.
  auto construtor = [larguraDoConteudo](ui_kit::DialogContextPtr c) -> Gtk::Widget* {
    auto* dialogo = new DialogoDeAtalhos(std::move(c), l10n::currentLocalizations().get());
    dialogo->conteudo().layOut(larguraDoConteudo >= ShortcutsContent::kTwoColumnWidth);
    return dialogo;
  };
  ui_kit::ShowDialogOptions opcoes;
  auto aberto = ui_kit::mostrarDialogoEm(navegador, construtor, opcoes);
  co_await aberto;
}

}  // namespace narvo::shell
