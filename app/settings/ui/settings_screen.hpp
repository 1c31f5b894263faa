#pragma once
// The page of the shell's settings section: the 252 px sidebar with one entry per settings tab
// and, beside it, the selected tab's section. The selected tab is the navigation state's
// abaDeConfiguracoes, not the screen's: choosing an entry sets it, and every change of it
// (a click here, another screen opening settings on a tab, a reset of the navigation) shows that
// tab's section, built afresh, fading in while it slides up from 1.2 % of its height below over
// 200 ms as the old one fades out. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/stack.h>

#include <memory>
#include <vector>

#include "app/settings/ui/secoes_das_configuracoes.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::settings {

class SettingsTabItem;

inline constexpr double kLarguraDaBarraDeConfiguracoes = 252;
inline constexpr int kDuracaoDaTrocaDeSecaoMs = 200;

class SettingsScreen : public Gtk::Box {
 public:
  // Looks up NavegacaoDesktop once from `contexto`'s scope (a private one when none is installed).
  explicit SettingsScreen(Gtk::Widget& contexto);
  SettingsScreen(std::shared_ptr<shell::NavegacaoDesktop> navegacao, Gtk::Widget& contexto);
  ~SettingsScreen() override;

  AbaDeConfiguracoes currentTab() const { return mostrada_; }
  // The section on show (the newest one during a change).
  Gtk::Widget* secaoAtual() const { return secaoAtual_; }
  const std::vector<SettingsTabItem*>& entradas() const { return entradas_; }
  // Whether a section change is animating now.
  bool emTransicao() const;
  shell::NavegacaoDesktop& navegacao() { return *navegacao_; }

 private:
  void mostrar(AbaDeConfiguracoes aba, bool animar, Gtk::Widget& contexto);
  void aoMudarAba();
  void descartarAntigas();

  std::shared_ptr<shell::NavegacaoDesktop> navegacao_;
  core::ChangeNotifier::ListenerId ouvinte_ = 0;
  AbaDeConfiguracoes mostrada_;
  Gtk::Box barra_;
  Gtk::Stack conteudo_;
  std::vector<SettingsTabItem*> entradas_;
  Gtk::Widget* secaoAtual_ = nullptr;
  std::vector<std::unique_ptr<Gtk::Widget>> secoes_;
  int geracao_ = 0;
  ui_kit::FrameTicker tique_{conteudo_};
};

// The section page builder's entry for the settings section.
std::unique_ptr<Gtk::Widget> construirSettingsScreen(Gtk::Widget& contexto);

}  // namespace narvo::settings
