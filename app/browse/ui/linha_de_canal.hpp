#pragma once
// The channel row of the live screens' lists (64 px, both the live page and the full-screen
// panel). It looks its programme up when it is bound and whenever the guide notifies while it is
// mapped, never while drawing; a failing lookup counts as no programme. Main thread.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>

#include "app/browse/ui/facts_listener.hpp"
#include "app/browse/ui/fundo_da_linha_ao_vivo.hpp"
#include "app/catalogue/content_item.hpp"
#include "app/sources/epg_guide.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::browse {

namespace test {
struct LinhaDeCanalTestAccess;
}

class LinhaDeCanal : public FundoDaLinhaAoVivo {
  // The tests reach its state and labels through it.
  friend struct test::LinhaDeCanalTestAccess;

 public:
  using Acao = std::function<void()>;
  // aoDuploClique: none in the full-screen panel.
  LinhaDeCanal(catalogue::ContentItem canal, bool selecionado, Acao aoAtivar, Acao aoDuploClique = {});
  ~LinhaDeCanal() override;

  // Re-points the row (a virtual list's bind): looks the programme up again.
  void definir(catalogue::ContentItem canal, bool selecionado, Acao aoAtivar, Acao aoDuploClique = {});
  void definirSelecionado(bool selecionado);

  const catalogue::ContentItem& canal() const { return canal_; }

 protected:
  void on_map() override;

 private:
  void aplicarOpcoes();
  void aplicarSelecao();
  void consultarGuia();

  catalogue::ContentItem canal_;
  Acao aoAtivar_, aoDuploClique_;
  std::optional<sources::EpgProgramme> programa_;
  int consultas_ = 0;
  bool guiaMudouFora_ = false;

  Gtk::Box linha_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label numero_;
  Gtk::Box lugarDoLogo_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Widget* logo_ = nullptr;
  Gtk::Box textos_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label nome_;
  Gtk::Label programaRotulo_;
  Gtk::Label equalizador_;
  Gtk::Label estrela_;
  FactsListener fatos_;
  ui_kit::NotifierConnection guia_;
};

}  // namespace narvo::browse
