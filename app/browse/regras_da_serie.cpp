/*
 * Turns the loosely typed series map sent by the server into seasons, episodes, a place to
 * continue, download items and queue views. Small readers take one field each and report a missing
 * or unusable value as absent, so the larger rules work on optionals. seasonNumbers and
 * episodesOfSeason fix the series order that continueTarget and seriesViewOf walk. Progress
 * records and stream URLs come in through callbacks, and no state is kept between calls.
 */
#include "app/browse/regras_da_serie.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

#include "app/browse/detalhes_do_conteudo.hpp"
#include "app/catalogue/text_rules.hpp"

namespace narvo::browse {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

namespace {

const EncodableMap* mapaDe(const EncodableValue* valor) {
  return valor && valor->is<EncodableMap>() ? &valor->asMap() : nullptr;
}

const EncodableMap* episodiosDe(const EncodableMap* seriesInfo) {
  return mapaDe(valorPresente(seriesInfo, "episodes"));
}

const EncodableMap* infoDoEpisodio(const EncodableMap& episode) { return mapaDe(valorPresente(&episode, "info")); }

std::optional<int> inteiroPequeno(const EncodableValue* valor) {
  auto n = inteiroDoValor(valor);
  // The range is checked before the cast, so a number such as 3000000000 counts as missing instead
  // of becoming some other int.
  if (!n || *n < INT32_MIN || *n > INT32_MAX) return std::nullopt;
  return static_cast<int>(*n);
}

}  // namespace

const EncodableMap* seriesInfoMap(const EncodableMap* seriesInfo) { return mapaDe(valorPresente(seriesInfo, "info")); }

std::vector<int> seasonNumbers(const EncodableMap* seriesInfo) {
  std::set<int> temporadas;
  if (const EncodableMap* episodios = episodiosDe(seriesInfo)) {
    for (const auto& [chave, valor] : *episodios) {
      auto n = catalogue::parseWholeNumber(catalogue::trimText(chave));
      if (n && *n >= INT32_MIN && *n <= INT32_MAX) temporadas.insert(static_cast<int>(*n));
    }
  }
  return {temporadas.begin(), temporadas.end()};
}

std::vector<EncodableMap> episodesOfSeason(const EncodableMap* seriesInfo, int season) {
  std::vector<EncodableMap> out;
  const EncodableMap* episodios = episodiosDe(seriesInfo);
  if (!episodios) return out;
  auto it = episodios->find(std::to_string(season));
  if (it == episodios->end() || !it->second.is<EncodableList>()) return out;
  for (const EncodableValue& e : it->second.asList())
    if (e.is<EncodableMap>()) out.push_back(e.asMap());
  // The sort must be stable because episodes lacking a number all compare as 0 and could otherwise
  // lose the server's order.
  std::stable_sort(out.begin(), out.end(), [](const EncodableMap& a, const EncodableMap& b) {
    return episodeNumberOf(a).value_or(0) < episodeNumberOf(b).value_or(0);
  });
  return out;
}

std::optional<std::string> episodeId(const EncodableMap& episode) {
  auto id = textoDoValor(valorPresente(&episode, "id"));
  if (!id || id->empty()) return std::nullopt;
  return id;
}

std::optional<int> episodeSeason(const EncodableMap& episode) { return inteiroPequeno(valorPresente(&episode, "season")); }

std::optional<int> episodeNumberOf(const EncodableMap& episode) {
  return inteiroPequeno(valorPresente(&episode, "episode_num"));
}

std::string episodeExtension(const EncodableMap& episode) {
  auto ext = textoDoValor(valorPresente(&episode, "container_extension"));
  if (ext) {
    std::string t(catalogue::trimText(*ext));
    if (!t.empty()) return t;
  }
  return "mp4";
}

std::optional<std::string> episodePlot(const EncodableMap& episode) {
  auto plot = textoDoValor(valorPresente(infoDoEpisodio(episode), "plot"));
  if (!plot) return std::nullopt;
  std::string t(catalogue::trimText(*plot));
  if (t.empty()) return std::nullopt;
  return t;
}

std::string episodeTitle(const EncodableMap& episode, const std::function<std::string(int)>& legenda) {
  if (auto titulo = textoDoValor(valorPresente(&episode, "title"))) {
    std::string t(catalogue::trimText(*titulo));
    if (!t.empty()) return t;
  }
  const int numero = episodeNumberOf(episode).value_or(0);
  return legenda ? legenda(numero) : std::to_string(numero);
}

std::optional<std::string> episodeImage(const EncodableMap& episode, const std::optional<std::string>& seriesPoster) {
  auto imagem = textoDoValor(valorPresente(infoDoEpisodio(episode), "movie_image"));
  if (imagem && !catalogue::trimText(*imagem).empty()) return std::string(catalogue::trimText(*imagem));
  return seriesPoster;
}

std::optional<std::int64_t> episodeDurationSeconds(const EncodableMap& episode) {
  const EncodableMap* info = infoDoEpisodio(episode);
  if (auto s = inteiroDoValor(valorPresente(info, "duration_secs")); s && *s > 0) return s;
  auto texto = textoDoValor(valorPresente(info, "duration"));
  if (!texto) return std::nullopt;
  std::vector<std::int64_t> partes;
  std::size_t inicio = 0;
  // Runs one step past the last character so that the end of the text closes the final part just
  // as a ':' does.
  for (std::size_t i = 0; i <= texto->size(); ++i) {
    if (i == texto->size() || (*texto)[i] == ':') {
      auto n = catalogue::parseWholeNumber(catalogue::trimText(std::string_view(*texto).substr(inicio, i - inicio)));
      if (!n) return std::nullopt;
      partes.push_back(*n);
      inicio = i + 1;
    }
  }
  if (partes.size() != 2 && partes.size() != 3) return std::nullopt;
  std::int64_t total = 0;
  // "1:20:30" folds as 1, then 1 * 60 + 20 = 80, then 80 * 60 + 30 = 4830 seconds. Parts above 59
  // are accepted, so "90:15" gives 5415.
  for (std::int64_t p : partes) total = total * 60 + p;
  if (total <= 0) return std::nullopt;
  return total;
}

bool isEpisodeWatched(const std::optional<library::ContentProgressModel>& record) {
  // Without a duration there is nothing to measure the position against, so such a record does not
  // count as watched whatever isWatched answers.
  return record && record->durationSeconds > 0 && record->isWatched();
}

std::optional<ContinueTarget> continueTarget(
    const EncodableMap* seriesInfo,
    const std::function<std::optional<library::ContentProgressModel>(const std::string&)>& registro) {
  std::vector<EncodableMap> todos;
  // Seasons come in ascending order and each is already sorted, so index + 1 is the next episode
  // even across a season boundary.
  for (int s : seasonNumbers(seriesInfo))
    for (auto& e : episodesOfSeason(seriesInfo, s)) todos.push_back(std::move(e));
  if (todos.empty()) return std::nullopt;

  std::vector<std::optional<library::ContentProgressModel>> registros(todos.size());
  for (std::size_t i = 0; i < todos.size(); ++i) {
    auto id = episodeId(todos[i]);
    if (!id || !registro) continue;
    auto r = registro(library::normalizeContentId(*id));
    if (r && r->hasMeaningfulProgress()) registros[i] = std::move(r);
  }
  std::optional<std::size_t> emCurso;
  for (std::size_t i = 0; i < todos.size(); ++i) {
    if (!registros[i] || isEpisodeWatched(registros[i])) continue;
    // The strict comparison keeps the earlier episode when two were updated at the same moment.
    if (!emCurso || registros[i]->lastUpdated > registros[*emCurso]->lastUpdated) emCurso = i;
  }
  if (emCurso) return ContinueTarget{todos[*emCurso], registros[*emCurso]->positionSeconds, true};

  std::optional<std::size_t> ultimoVisto;
  for (std::size_t i = 0; i < todos.size(); ++i)
    if (isEpisodeWatched(registros[i])) ultimoVisto = i;
  // With 5 episodes, having watched indexes 0 and 2 gives 3, even though 1 is unwatched; having
  // watched index 4 gives 0, as does having watched none. Index 0 exists because an empty list
  // returned earlier.
  const std::size_t alvo = ultimoVisto && *ultimoVisto + 1 < todos.size() ? *ultimoVisto + 1 : 0;
  return ContinueTarget{todos[alvo], 0, false};
}

std::optional<int> initialSeason(const std::vector<int>& seasons, const std::optional<ContinueTarget>& target) {
  if (seasons.empty()) return std::nullopt;
  // The season comes from the episode's own field, which need not match the key it was listed
  // under, hence the membership check.
  if (target)
    if (auto s = episodeSeason(target->episode); s && std::find(seasons.begin(), seasons.end(), *s) != seasons.end())
      return s;
  return seasons.front();
}

library::DownloadItem buildEpisodeDownload(
    const EncodableMap& episode, const SerieDoEpisodio& serie,
    const std::function<std::string(const std::string&, const std::string&, const std::string&)>& urlDoStream,
    const std::function<std::string(int)>& legenda, std::chrono::system_clock::time_point agora) {
  auto id = episodeId(episode);
  if (!id) throw std::invalid_argument("episode without an id");
  library::DownloadItem item;
  item.id = *id;
  item.contentType = "episode";
  item.title = episodeTitle(episode, legenda);
  item.fileExtension = episodeExtension(episode);
  // Needs fileExtension set first, so the URL and the stored extension agree. An empty urlDoStream
  // leaves the URL empty instead of throwing.
  item.streamUrl = urlDoStream ? urlDoStream(*id, "series", item.fileExtension) : std::string();
  item.createdAt = agora;
  item.seriesTitle = serie.title;
  item.seriesId = serie.seriesId;
  item.seasonNumber = episodeSeason(episode);
  if (!item.seasonNumber) item.seasonNumber = serie.selectedSeason;
  item.episodeNumber = episodeNumberOf(episode);
  item.thumbnailUrl = episodeImage(episode, serie.poster);
  item.status = library::DownloadStatus::pending;
  item.progress = 0;
  return item;
}

playback::EpisodeView episodeViewOf(const EncodableMap& episode, const std::function<std::string(int)>& legenda) {
  playback::EpisodeView v;
  v.id = episodeId(episode);
  v.season = episodeSeason(episode);
  v.episodeNumber = episodeNumberOf(episode);
  v.title = episodeTitle(episode, legenda);
  v.plot = episodePlot(episode);
  // No poster is handed in, so an empty movieImage still tells that the episode has no picture of
  // its own; the poster travels in SeriesView.
  v.movieImage = episodeImage(episode, std::nullopt);
  v.containerExtension = episodeExtension(episode);
  return v;
}

playback::SeriesView seriesViewOf(const EncodableMap* seriesInfo, const SerieDoEpisodio& serie,
                                  const std::function<std::string(int)>& legenda) {
  playback::SeriesView v;
  v.seriesId = serie.seriesId;
  v.title = serie.title;
  v.poster = serie.poster;
  for (int s : seasonNumbers(seriesInfo)) {
    // Taken before the inner loop, so a season without usable episodes still gets an entry with an
    // empty list.
    auto& lista = v.seasons[s];
    for (const auto& e : episodesOfSeason(seriesInfo, s)) lista.push_back(episodeViewOf(e, legenda));
  }
  return v;
}

std::optional<std::int64_t> estimateEpisodeSize(const EncodableMap& episode) {
  const EncodableMap* info = infoDoEpisodio(episode);
  auto bitrate = inteiroDoValor(valorPresente(info, "bitrate"));
  auto duracao = inteiroDoValor(valorPresente(info, "duration_secs"));
  if (!bitrate || !duracao || *bitrate <= 0 || *duracao <= 0) return std::nullopt;
  // Values past these are nonsense, and their product could pass even 64 bits.
  if (*bitrate > 1'000'000'000 || *duracao > 86'400 * 10) return std::nullopt;
  // 2000 kbit/s for 3600 s is 3600 * 2000000 / 8 = 900000000 bytes. At both limits the product is
  // 8.64e17, which fits in 64 bits.
  return *duracao * (*bitrate * 1000) / 8;
}

std::optional<std::int64_t> estimateEpisodesSize(const std::vector<EncodableMap>& episodes) {
  std::int64_t soma = 0, conhecidos = 0;
  for (const auto& e : episodes) {
    if (auto t = estimateEpisodeSize(e)) {
      soma += *t;
      ++conhecidos;
    }
  }
  if (conhecidos == 0) return std::nullopt;
  // Splitting the mean into quotient and remainder avoids multiplying the full sum by the count,
  // yet keeps the fraction. Known sizes 10 and 5 among 3 episodes give 3 * 7 + 3 * 1 / 2 = 21 + 1
  // = 22.
  return static_cast<std::int64_t>(episodes.size()) * (soma / conhecidos) +
         static_cast<std::int64_t>(episodes.size()) * (soma % conhecidos) / conhecidos;
}

std::string formatDownloadSize(std::int64_t bytes, const std::function<std::string(double, int)>& formatar) {
  constexpr std::int64_t kGiB = 1LL << 30, kMiB = 1LL << 20;
  if (bytes >= kGiB) {
    const double gb = std::round(static_cast<double>(bytes) / kGiB * 10) / 10;
    // Decided on the rounded value: 2.04 becomes 2.0 and is written without a decimal, while 1.26
    // becomes 1.3 and keeps one.
    const int casas = gb == std::floor(gb) ? 0 : 1;
    return formatar(gb, casas) + " GB";
  }
  // Adding kMiB - 1 before dividing rounds up, so one byte over 3 MiB gives 4; the max turns a
  // size of 0 into 1.
  const std::int64_t mb = std::max<std::int64_t>(1, (bytes + kMiB - 1) / kMiB);
  return formatar(static_cast<double>(mb), 0) + " MB";
}

bool seasonExceedsFreeSpace(std::int64_t estimate, std::optional<std::int64_t> freeBytes) {
  // Unknown free space does not count as exceeded. Equality still fits: with 150 MiB free, an
  // estimate of 100 MiB passes and one byte more does not.
  return freeBytes && estimate + kSeasonFreeMargin > *freeBytes;
}

}  // namespace narvo::browse
