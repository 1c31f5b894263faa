#pragma once
// The card of a movie or a series: the 2:3 poster with its badges, rank number, progress bar and
// hover actions, then the title and the meta line. Hover and keyboard focus raise the poster
// (1.045, deeper shadow) and show the actions; focus also rings it. A click opens or plays the
// item through ContentActions ("desktop.clicar_reproduz" read at the click); a right click, the
// menu key and Shift+F10 open the content menu.
//
// A card can be re-pointed at another item (definirItem) without being built again, so a grid
// may recycle its cards. It follows only its item's own facts and redraws when one changes.
// Main thread.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/fixed.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <optional>
#include <string>

#include "app/browse/ui/elevacao_do_cartao.hpp"
#include "app/browse/ui/fatos_do_cartao.hpp"
#include "app/catalogue/content_item.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/imagem_do_conteudo.hpp"
#include "app/ui_kit/ui/pecas_de_cartao.hpp"
#include "app/ui_kit/ui/single_line_label.hpp"

namespace narvo::browse {

// The green watched check, then the blue download mark, 4 px apart; nothing when neither. The
// marks are made the first time one shows: most cards of a grid never show any.
class PosterCardBadges : public Gtk::Box {
 public:
  PosterCardBadges();
  void definir(bool assistido, bool baixado);
  bool mostraAssistido() const { return assistido_ && assistido_->get_visible(); }
  bool mostraBaixado() const { return baixado_ && baixado_->get_visible(); }

 private:
  void construir();
  ui_kit::SeloDeEstado* assistido_ = nullptr;
  ui_kit::SeloDeEstado* baixado_ = nullptr;
};

// Over the whole poster while the card is hovered or focused: a dark gradient, the round play
// button in the middle, the favourite button at the top-right corner and the title at the
// bottom. Fades over 120 ms; takes no pointer input while invisible.
class PosterCardHoverActions : public Gtk::Fixed {
 public:
  PosterCardHoverActions(std::function<void()> aoReproduzir, std::function<void()> aoFavoritar);
  ~PosterCardHoverActions() override;

  // What the actions show; applied when they show (a card nobody hovers never lays them out).
  void definir(const std::string& titulo, bool favorito, bool temProgresso);
  // Runs once the buttons exist: they are made the first time the actions show (or are asked
  // for), so a card nobody hovers never builds them.
  void onBuilt(std::function<void()> acao) { onBuilt_ = std::move(acao); }
  void mostrar(bool visivel);
  // Ends a fade where it was going, at once.
  void concluir();
  bool visivel() const { return visivel_; }
  double opacidade() const { return opacidade_; }
  ui_kit::BotaoRedondoDesktop& botaoDeReproduzir() { construir(); return *reproduzir_; }
  ui_kit::BotaoRedondoDesktop& botaoDeFavorito() { construir(); return *favorito_; }
  const Gtk::Label& titulo() const { return titulo_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  void construir();
  void aplicar();
  struct Conteudo {
    std::string titulo;
    bool favorito = false, temProgresso = false;
    bool operator==(const Conteudo&) const = default;
  };
  Conteudo pedido_, aplicado_;
  bool aplicou_ = false;
  std::function<void()> aoReproduzir_, aoFavoritar_, onBuilt_;
  ui_kit::BotaoRedondoDesktop* reproduzir_ = nullptr;
  ui_kit::BotaoRedondoDesktop* favorito_ = nullptr;
  Gtk::Label titulo_;
  bool visivel_ = false;
  double opacidade_ = 0;
  ui_kit::FrameTicker tique_{*this};
};

// What a page may give a card besides its item, width and progress.
struct ExtrasDoPosterCard {
  std::function<void()> onTap;          // replaces the default click action
  std::optional<std::string> subtitle;  // replaces the meta line
  std::optional<int> rank;              // the position number over the poster
};

class PosterCard : public ui_kit::AreaInterativaDesktop {
 public:
  PosterCard(catalogue::ContentItem item, double largura, std::optional<double> progresso = std::nullopt,
             ExtrasDoPosterCard extras = {});
  ~PosterCard() override;

  void definirItem(catalogue::ContentItem item, double largura, std::optional<double> progresso = std::nullopt,
                   ExtrasDoPosterCard extras = {});

  const catalogue::ContentItem& item() const { return item_; }
  double largura() const { return largura_; }
  const FatosDoCartao& fatos() const { return fatos_.fatos(); }
  // Times a fact of the item was found changed (one redraw each).
  int mudancasDeFatos() const { return fatos_.mudancas(); }
  double elevacao() const { return elevacao_.valor(); }
  bool elevado() const { return elevacao_.elevado(); }
  std::optional<double> valorDaBarra() const { return barra_; }
  PosterCardBadges& selos() { return selos_; }
  PosterCardHoverActions& acoes() { return acoes_; }
  ui_kit::ImagemDoConteudo& imagem() { return *imagem_; }
  Gtk::Widget& poster();
  const Gtk::Label& titulo() const { return titulo_; }
  const Gtk::Label& meta() const { return meta_; }
  ui_kit::NumeroDaPosicao* numero() { return numero_; }

 protected:
  void get_preferred_width_vfunc(int& minimo, int& natural) const override;
  bool on_enter_notify_event(GdkEventCrossing* ev) override;
  bool on_leave_notify_event(GdkEventCrossing* ev) override;
  void on_map() override;

 private:
  class Pilha;
  void aoClicar();
  void aoMudarEstado(const ui_kit::EstadoDaInteracao& e);
  void aplicarFatos(const FatosDoCartao& f);
  void conferirPonteiro(double xRaiz, double yRaiz);
  bool desenharBarra(const Cairo::RefPtr<Cairo::Context>& cr);

  catalogue::ContentItem item_;
  double largura_;
  std::optional<double> barra_;
  ExtrasDoPosterCard extras_;
  bool ponteiroDentro_ = false;
  bool focado_ = false;

  Gtk::Box coluna_{Gtk::ORIENTATION_VERTICAL};
  Pilha& pilha_;
  ui_kit::ImagemDoConteudo* imagem_;
  PosterCardBadges selos_;
  ui_kit::NumeroDaPosicao* numero_ = nullptr;
  Gtk::DrawingArea desenhoDaBarra_;
  PosterCardHoverActions acoes_;
  ui_kit::SingleLineLabel titulo_;
  ui_kit::SingleLineLabel meta_;
  ElevacaoDoCartao elevacao_;
  FactsListener fatos_;
};

// Makes the drawing areas of a subtree draw into their parent's window, so the transform and
// opacity a card applies while drawing reaches them. Call before the subtree is realised.
void desenharNaJanelaDoPai(Gtk::Widget& raiz);

}  // namespace narvo::browse
