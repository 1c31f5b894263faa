/*
 * Turns a details reply into the fields of a featured slide, then turns the slide into the short
 * items of its meta line. The movie and series fillers share one step for backdrop, genres and
 * rating, and differ in the keys they read and in duration against season count. The line builder
 * reads just the slide, so it can run before or after a reply has been applied.
 */
#include "app/browse/carrossel_em_destaque.hpp"

#include <cstdio>

#include "app/browse/detalhes_do_conteudo.hpp"
#include "app/catalogue/text_rules.hpp"
#include "app/shell/formatadores_de_exibicao.hpp"

namespace narvo::browse {

namespace {

using engine::EncodableMap;
using engine::EncodableValue;

// The year from the first 4 characters of a date of at least 4.
std::optional<int> anoDoSlide(const std::optional<std::string>& data) {
  if (!data || data->size() < 4) return std::nullopt;
  const auto n = catalogue::parseWholeNumber(std::string_view(*data).substr(0, 4));
  if (!n) return std::nullopt;
  return static_cast<int>(*n);
}

// Accepts a double, a 64-bit integer or a text that is a number from end to end. "7.8" is read
// whole and gives 7.8; "7.8/10" stops after 3 of 6 characters and gives no rating, as does a text
// on which stod throws.
std::optional<double> notaDoSlide(const EncodableMap& info) {
  const auto* v = valorPresente(&info, "rating");
  if (!v) return std::nullopt;
  if (const auto* d = std::get_if<double>(v)) return *d;
  if (const auto* i = std::get_if<std::int64_t>(v)) return static_cast<double>(*i);
  if (const auto* t = std::get_if<std::string>(v)) {
    const std::string aparado(catalogue::trimText(*t));
    if (aparado.empty()) return std::nullopt;
    try {
      std::size_t usado = 0;
      const double d = std::stod(aparado, &usado);
      if (usado == aparado.size()) return d;
    } catch (const std::exception&) {
    }
  }
  return std::nullopt;
}

std::optional<std::string> naoVazio(std::optional<std::string> texto) {
  if (!texto) return std::nullopt;
  std::string aparado(catalogue::trimText(*texto));
  if (aparado.empty()) return std::nullopt;
  return aparado;
}

// Assigns outright: a reply without one of these keys replaces the slide's earlier value with an
// empty one.
void preencherComum(FeaturedSlide& slide, const EncodableMap& info) {
  slide.backdrop = firstNonEmptyText(valorPresente(&info, "backdrop_path"));
  slide.genres = parseNameList(valorPresente(&info, "genre"));
  slide.rating = notaDoSlide(info);
}

}  // namespace

void applyMovieInfo(FeaturedSlide& slide, const EncodableMap& info) {
  preencherComum(slide, info);
  slide.plot = naoVazio(primeiroTexto(&info, {"plot", "description"}));
  slide.year = anoDoSlide(primeiroTexto(&info, {"release_date", "releasedate"}));
  // Held in a local because the duration parser takes the row by pointer; the row supplies
  // episode_run_time when info has none.
  const auto raw = slide.item.raw();
  slide.duration = parseDurationSeconds(&info, &raw);
}

void applySeriesInfo(FeaturedSlide& slide, const EncodableMap& info, const EncodableValue* episodes) {
  preencherComum(slide, info);
  slide.plot = naoVazio(primeiroTexto(&info, {"plot"}));
  slide.year = anoDoSlide(primeiroTexto(&info, {"releaseDate", "release_date"}));
  // The map has one key per season, so keys "1" and "2" give 2. Without a map the slide's count
  // stays as it was.
  if (episodes)
    if (const auto* mapa = std::get_if<EncodableMap>(episodes)) slide.seasonCount = static_cast<std::int64_t>(mapa->size());
}

std::vector<ItemDaLinhaDoSlide> linhaDoSlide(const FeaturedSlide& slide,
                                             const std::function<std::string(std::int64_t)>& seasons) {
  std::vector<ItemDaLinhaDoSlide> out;
  // A rating of 0 is left out like a missing one; 7.84 is written "7.8".
  if (const auto r = slide.ratingShown(); r && *r > 0) {
    char texto[16];
    std::snprintf(texto, sizeof texto, "%.1f", *r);
    out.push_back({texto, true, false});
  }
  if (const auto y = slide.yearShown()) out.push_back({std::to_string(*y), false, false});
  if (slide.duration && slide.duration->count() > 0) out.push_back({shell::formatarDuracao(*slide.duration), false, false});
  // The callback is called just for a positive count, and must be set in that case.
  if (slide.seasonCount && *slide.seasonCount > 0) out.push_back({seasons(*slide.seasonCount), false, false});
  if (!slide.genres.empty()) {
    // Genres past the second are ignored: Drama, Crime, War gives "Drama · Crime".
    std::string g = slide.genres[0];
    if (slide.genres.size() > 1) g += " · " + slide.genres[1];
    out.push_back({std::move(g), false, true});
  }
  return out;
}

}  // namespace narvo::browse
