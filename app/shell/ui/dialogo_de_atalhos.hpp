#pragma once
// The keyboard-shortcut help: the four groups of the help table and the mouse tips, in two
// columns when the content is at least 700 px wide, else one; and the key chip of the search
// field. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <memory>
#include <string>
#include <vector>

#include "app/core/async/task.hpp"
#include "app/shell/tabela_de_atalhos.hpp"
#include "app/ui_kit/ui/dialog_context.hpp"
#include "app/ui_kit/ui/dialogo_desktop.hpp"

namespace narvo::shell {

// One raised key cap (at least 26 x 24 px) with its text in bold.
class TeclaDesktop : public Gtk::Box {
 public:
  explicit TeclaDesktop(const std::string& texto);
  std::string texto() const { return rotulo_.get_text(); }

 private:
  Gtk::Label rotulo_;
};

// The search field's hint "Ctrl K" at its right end.
class ChipDoAtalhoDeBusca : public Gtk::Box {
 public:
  ChipDoAtalhoDeBusca();
  std::string texto() const { return rotulo_.get_text(); }

 private:
  Gtk::Label rotulo_;
};

// The groups under the dialog's header, laid out both ways; the width picks the one shown.
class ShortcutsContent : public Gtk::Stack {
 public:
  static constexpr double kLarguraDeDuasColunas = 700;

  explicit ShortcutsContent(const l10n::AppLocalizations& textos);

  bool duasColunas() const { return duasColunas_; }
  // The group titles (as shown, in upper case) of a column, top to bottom; column 1 is empty
  // in the one-column layout.
  std::vector<std::string> titulosDaColuna(int coluna) const;
  // Every combination's text as laid out ("Ctrl+K", "0–9"), row by row, for one group.
  std::vector<std::vector<std::string>> combinacoesDoGrupo(std::size_t grupo) const { return combinacoes_.at(grupo); }
  void distribuir(bool duasColunas);

 protected:
  void on_size_allocate(Gtk::Allocation& alocacao) override;

 private:
  Gtk::Box uma_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box duas_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box esquerda_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box direita_{Gtk::ORIENTATION_VERTICAL};
  std::vector<std::string> titulos_;  // four key groups, then the mouse group
  std::vector<std::vector<std::vector<std::string>>> combinacoes_;
  bool duasColunas_ = false;
};

class DialogoDeAtalhos : public ui_kit::DialogoDesktop {
 public:
  DialogoDeAtalhos(ui_kit::DialogContextPtr contexto, const l10n::AppLocalizations& textos);
  ShortcutsContent& conteudo() { return *conteudo_; }

 private:
  DialogoDeAtalhos(ui_kit::DialogContextPtr contexto, const l10n::AppLocalizations& textos,
                   ShortcutsContent* conteudo);
  ShortcutsContent* conteudo_;
};

// Shows the help over the whole application (the root navigator, else the context's); the
// barrier, Escape and the close button close it. Completes when it has closed.
core::Task<void> mostrarAjudaDeAtalhos(Gtk::Widget* contexto);

}  // namespace narvo::shell
