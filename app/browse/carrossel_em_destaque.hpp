#pragma once
// The featured carousel without widgets: the slides filled from the details replies, and the
// current slide with its 9 s auto-advance on an injected clock (restarted by every move; a tick
// does nothing while the carousel is hovered, hidden or has fewer than two slides). Main loop.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/content_item.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/periodic_timer.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::browse {

inline constexpr auto kAvancoDoCarrossel = std::chrono::seconds(9);

struct FeaturedSlide {
  catalogue::ContentItem item;
  std::optional<std::string> backdrop;
  std::optional<std::string> plot;
  std::optional<int> year;
  std::optional<double> rating;
  std::vector<std::string> genres;
  std::optional<std::chrono::seconds> duration;
  std::optional<std::int64_t> seasonCount;
  bool loaded = false;

  explicit FeaturedSlide(catalogue::ContentItem i) : item(std::move(i)) {}
  // The slide's own values, else the item's.
  std::optional<double> ratingShown() const;
  std::optional<int> yearShown() const;
  bool temBackdropProprio() const { return backdrop.has_value(); }
  // The image behind the slide: its backdrop, else the item's.
  std::optional<std::string> imagemDeFundo() const;
};

// Fills a movie slide from the details' "info" map.
void applyMovieInfo(FeaturedSlide& slide, const engine::EncodableMap& info);
// Fills a series slide from "info" and the details' "episodes" value (none when absent).
void applySeriesInfo(FeaturedSlide& slide, const engine::EncodableMap& info, const engine::EncodableValue* episodes);

// The meta line's items in order: rating "7.8" (above 0), year, duration, season count, the
// first two genres joined by " · ". seasons renders the plural message.
struct ItemDaLinhaDoSlide {
  std::string texto;
  bool estrela = false;  // the rating, drawn with the star icon
  bool apagado = false;  // the genres, in the dim colour
};
std::vector<ItemDaLinhaDoSlide> linhaDoSlide(const FeaturedSlide& slide,
                                             const std::function<std::string(std::int64_t)>& seasons);

// The current slide and the auto-advance.
class EstadoDoCarrossel {
 public:
  // aoMudar runs after every change of the current slide.
  EstadoDoCarrossel(core::Clock& clock, std::function<void()> aoMudar);
  ~EstadoDoCarrossel();

  // New slides: back to the first, the timer left as it is.
  void definirQuantidade(std::size_t n);
  // Starts (or restarts) the repeating timer.
  void iniciar();
  void parar();
  void irPara(std::size_t i);
  void proximo();
  void anterior();
  void definirPairado(bool pairado) { pairado_ = pairado; }
  // Shown on screen (the shell keeps hidden pages' widgets alive).
  void definirVisivel(bool visivel) { visivel_ = visivel; }

  std::size_t atual() const { return quantidade_ ? std::min(atual_, quantidade_ - 1) : 0; }
  std::size_t quantidade() const { return quantidade_; }
  bool pairado() const { return pairado_; }
  bool ativo() const { return timer_.isActive(); }

 private:
  void aoTique();

  core::PeriodicTimer timer_;
  std::function<void()> aoMudar_;
  std::size_t quantidade_ = 0;
  std::size_t atual_ = 0;
  bool pairado_ = false;
  bool visivel_ = true;
};

}  // namespace narvo::browse
