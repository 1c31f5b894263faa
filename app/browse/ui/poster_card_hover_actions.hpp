#pragma once
// The actions over a poster card's picture. Main thread.
#include <gtkmm/fixed.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>
#include <utility>

#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/ui_kit/ui/botao_redondo_desktop.hpp"

namespace narvo::browse {

// Over the whole poster while the card is hovered or focused: a dark gradient, the round play
// button in the middle, the favourite button at the top-right corner and the title at the
// bottom. Fades over 120 ms; takes no pointer input while invisible.
namespace test {
struct PosterCardHoverActionsTestAccess;
}

class PosterCardHoverActions : public Gtk::Fixed {
  // The tests read whether the actions show and their fade through it.
  friend struct test::PosterCardHoverActionsTestAccess;

 public:
  PosterCardHoverActions(std::function<void()> aoReproduzir, std::function<void()> aoFavoritar);
  ~PosterCardHoverActions() override;

  // What the actions show; applied when they show (a card nobody hovers never lays them out).
  void set(const std::string& titulo, bool favorito, bool temProgresso);
  // Runs once the buttons exist: they are made the first time the actions show (or are asked
  // for), so a card nobody hovers never builds them.
  void onBuilt(std::function<void()> acao) { onBuilt_ = std::move(acao); }
  // Fades the actions in or out.
  void reveal(bool visivel);
  // Ends a fade where it was going, at once.
  void finish();
  ui_kit::BotaoRedondoDesktop& playButton() { construir(); return *reproduzir_; }
  ui_kit::BotaoRedondoDesktop& favouriteButton() { construir(); return *favorito_; }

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

}  // namespace narvo::browse
