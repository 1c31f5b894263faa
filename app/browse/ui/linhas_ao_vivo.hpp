#pragma once
// The rows of the live screens' lists: the channel row (64 px, both the live page and the
// full-screen panel), the folder row (56 px) and the side panel's folder header. They hold no
// state beyond hover and focus; every action is the screen's callback.
//
// A channel row looks its programme up when it is bound and whenever the guide notifies while it
// is mapped, never while drawing; a failing lookup counts as no programme. Rows are re-pointable
// (definir) so a virtual list recycles them. Main thread.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>

#include "app/browse/ui/fatos_do_cartao.hpp"
#include "app/catalogue/content_item.hpp"
#include "app/sources/epg_guide.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::browse {

inline constexpr int kAlturaDaLinhaDeCanal = 64;
inline constexpr int kAlturaDaLinhaDePasta = 56;
inline constexpr int kAlturaDoCabecalhoDaPasta = 32;

// The background both rows draw: white 12 % selected, 9 % focused, 6 % hovered, else none,
// eased over 120 ms; a white 28 % border while selected.
class FundoDaLinhaAoVivo : public ui_kit::AreaInterativaDesktop {
 public:
  FundoDaLinhaAoVivo();
  double opacidadeDoFundo() const { return atual_; }
  bool selecionada() const { return selecionada_; }

 protected:
  void definirSelecionada(bool selecionada);
  void aoMudarEstado(const ui_kit::EstadoDaInteracao& e);
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void animarPara(double alvo);
  bool selecionada_ = false;
  ui_kit::EstadoDaInteracao estado_;
  double atual_ = 0, de_ = 0, alvo_ = 0;
  ui_kit::FrameTicker tique_{*this};
};

class LinhaDeCanal : public FundoDaLinhaAoVivo {
 public:
  using Acao = std::function<void()>;
  // aoDuploClique: none in the full-screen panel.
  LinhaDeCanal(catalogue::ContentItem canal, bool selecionado, Acao aoAtivar, Acao aoDuploClique = {});
  ~LinhaDeCanal() override;

  // Re-points the row (a virtual list's bind): looks the programme up again.
  void definir(catalogue::ContentItem canal, bool selecionado, Acao aoAtivar, Acao aoDuploClique = {});
  void definirSelecionado(bool selecionado);

  const catalogue::ContentItem& canal() const { return canal_; }
  const std::optional<sources::EpgProgramme>& programa() const { return programa_; }
  // Guide lookups so far (one per binding and per guide notification while mapped).
  int consultasAoGuia() const { return consultas_; }
  const Gtk::Label& numero() const { return numero_; }
  const Gtk::Label& nome() const { return nome_; }
  const Gtk::Label& linhaDoPrograma() const { return programaRotulo_; }
  bool mostraEqualizador() const { return equalizador_.get_visible(); }
  bool mostraEstrela() const { return estrela_.get_visible(); }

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

class LinhaDePasta : public FundoDaLinhaAoVivo {
 public:
  LinhaDePasta(std::string titulo, int quantidadeDeCanais, std::function<void()> aoAtivar, bool pastaDeFavoritos = false,
               bool bloqueada = false, bool tocandoAqui = false);
  void definir(std::string titulo, int quantidadeDeCanais, std::function<void()> aoAtivar, bool pastaDeFavoritos = false,
               bool bloqueada = false, bool tocandoAqui = false);

  const Gtk::Label& titulo() const { return titulo_; }
  const Gtk::Label& contagem() const { return contagem_; }
  const Gtk::Label& icone() const { return icone_; }
  // The equalizer keyed "pasta_tocando" while a channel of this folder plays.
  const Gtk::Label* tocando() const { return tocando_.get_visible() ? &tocando_ : nullptr; }
  const Gtk::Label& final() const { return final_; }

 private:
  Gtk::Box linha_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box caixaDoIcone_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label icone_;
  Gtk::Box textos_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label titulo_, contagem_;
  Gtk::Label tocando_;
  Gtk::Label final_;
};

class CabecalhoDaPasta : public Gtk::Box {
 public:
  CabecalhoDaPasta(std::string titulo, int quantidade, bool dentroDeUmaPasta, bool pastaDeFavoritos = false);
  void definir(std::string titulo, int quantidade, bool dentroDeUmaPasta, bool pastaDeFavoritos = false);

  const Gtk::Label& titulo() const { return titulo_; }
  const Gtk::Label& contagem() const { return contagem_; }
  // The icon box keyed "cabecalho_da_pasta_icone" (none outside a folder).
  const Gtk::Widget* caixaDoIcone() const { return caixaDoIcone_.get_visible() ? &caixaDoIcone_ : nullptr; }
  const Gtk::Label& icone() const { return icone_; }

 private:
  Gtk::Box caixaDoIcone_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label icone_;
  Gtk::Box textos_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label titulo_, contagem_;
};

}  // namespace narvo::browse
