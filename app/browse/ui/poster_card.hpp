#pragma once
// The card of a movie or a series: the 2:3 poster with its badges, rank number, progress bar and
// hover actions, then the title and the meta line. Hover and keyboard focus raise the poster
// (1.045, deeper shadow) and show the actions; focus also rings it. A click opens or plays the
// item through ContentActions ("desktop.clicar_reproduz" read at the click); a right click, the
// menu key and Shift+F10 open the content menu.
//
// A card can be re-pointed at another item (setItem) without being built again, so a grid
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
#include "app/browse/ui/facts_listener.hpp"
#include "app/browse/ui/fatos_do_cartao.hpp"
#include "app/browse/ui/poster_card_badges.hpp"
#include "app/browse/ui/poster_card_hover_actions.hpp"
#include "app/catalogue/content_item.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/botao_redondo_desktop.hpp"
#include "app/ui_kit/ui/imagem_do_conteudo.hpp"
#include "app/ui_kit/ui/numero_da_posicao.hpp"
#include "app/ui_kit/ui/selo_de_estado.hpp"
#include "app/ui_kit/ui/single_line_label.hpp"

namespace narvo::browse {

// What a page may give a card besides its item, width and progress.
struct ExtrasDoPosterCard {
  std::function<void()> onTap;          // replaces the default click action
  std::optional<std::string> subtitle;  // replaces the meta line
  std::optional<int> rank;              // the position number over the poster
};

namespace test {
struct PosterCardTestAccess;
}

class PosterCard : public ui_kit::AreaInterativaDesktop {
  // The tests reach the facts, the badges, the hover actions and the labels through it.
  friend struct test::PosterCardTestAccess;

 public:
  PosterCard(catalogue::ContentItem item, double largura, std::optional<double> progresso = std::nullopt,
             ExtrasDoPosterCard extras = {});
  ~PosterCard() override;

  void setItem(catalogue::ContentItem item, double largura, std::optional<double> progresso = std::nullopt,
               ExtrasDoPosterCard extras = {});

 protected:
  void get_preferred_width_vfunc(int& minimo, int& natural) const override;
  bool on_enter_notify_event(GdkEventCrossing* ev) override;
  bool on_leave_notify_event(GdkEventCrossing* ev) override;
  void on_map() override;

 private:
  Gtk::Widget& poster();
  class Pilha;
  void aoClicar();
  void aoMudarEstado(const ui_kit::EstadoDaInteracao& e);
  void aplicarFatos(const FatosDoCartao& f);
  void conferirPonteiro(const GdkEventCrossing* ev);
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
