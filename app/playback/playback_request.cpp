/*
 * Builds the queue, start index and start position that the player opens, from a catalogue movie,
 * a series episode or a download record. The rules share one choice of source: a local file that
 * passes arquivoExiste becomes a file URI and sets fromDownload, while the movie and episode rules
 * otherwise ask buildStreamUrl. Lookups go through the functions in PlaybackSources, and those
 * that are empty are skipped. downloadRequest may hand back a catalogue movie instead of a
 * request, which the caller then passes to movieRequest.
 */
#include "app/playback/playback_request.hpp"
#include "app/core/platform/glib_handles.hpp"

#include <glib.h>

#include <algorithm>

namespace narvo::playback {

namespace {

// The injected test wins when there is one; otherwise the real file system is asked. A missing or
// empty path never reaches either.
bool arquivoExiste(const PlaybackSources& sources, const std::optional<std::string>& path) {
  if (!path || path->empty()) return false;
  return sources.fileExists ? sources.fileExists(*path) : localFileExists(*path);
}

std::string extensaoOuMp4(const std::string& extension) { return extension.empty() ? "mp4" : extension; }

std::optional<std::string> naoVazio(std::optional<std::string> text) {
  if (text && text->empty()) return std::nullopt;
  return text;
}

}  // namespace

std::string fileUriFor(const std::string& path) {
  GError* erro = nullptr;
  // GLib returns null and fills the error when it cannot convert, for example for a relative path;
  // the result is then an empty string.
  const core::GlibText uri(g_filename_to_uri(path.c_str(), nullptr, &erro));
  const core::GlibError owned(erro);
  return uri ? std::string(uri.get()) : std::string();
}

PlaybackRequest movieRequest(const catalogue::ContentItem& movie, std::optional<std::chrono::seconds> explicitStart,
                             const PlaybackSources& sources) {
  std::string streamId(movie.id());
  PlaybackQueueItem item;
  // Progress is stored under progressId, while the file and stream lookups use the plain id, so
  // the two must not be swapped.
  item.id = std::string(movie.progressId());
  item.title = std::string(movie.displayName());
  item.imageUrl = movie.posterUrl();
  std::optional<std::string> arquivo = sources.offlineFileFor ? sources.offlineFileFor("movie", streamId) : std::nullopt;
  if (arquivoExiste(sources, arquivo)) {
    item.source = fileUriFor(*arquivo);
    item.fromDownload = true;
  } else if (sources.buildStreamUrl) {
    item.source = sources.buildStreamUrl(streamId, "movie", extensaoOuMp4(movie.containerExtension()));
  }
  PlaybackRequest request;
  request.kind = ContentType::movie;
  request.queue.push_back(std::move(item));
  // An explicit start of zero still counts as given, so the stored progress is not consulted and
  // the movie starts at its beginning.
  if (explicitStart) {
    request.startPosition = explicitStart;
  } else if (sources.progressSeconds) {
    // The id is read from the queue because item has been moved from by now.
    if (auto seconds = sources.progressSeconds(request.queue[0].id)) request.startPosition = std::chrono::seconds(*seconds);
  }
  return request;
}

std::optional<PlaybackRequest> episodeRequest(const SeriesView& series, const EpisodeView& chosen,
                                              std::int64_t resumeSeconds, std::optional<int> selectedSeason,
                                              const PlaybackSources& sources,
                                              const std::function<std::string(int)>& episodeTitle) {
  if (!chosen.id) return std::nullopt;
  // The episode's own season comes first, then the one selected on the page, then 1.
  int season = chosen.season ? *chosen.season : selectedSeason ? *selectedSeason : 1;
  std::vector<int> seasons;
  // The map is ordered by season number, so walking on from the found key gives the later seasons
  // in order: with seasons 1, 2 and 3 and season 2 chosen, the queue covers 2 and 3.
  if (series.seasons.count(season)) {
    for (auto it = series.seasons.find(season); it != series.seasons.end(); ++it) seasons.push_back(it->first);
  } else {
    seasons.push_back(season);
  }

  PlaybackRequest request;
  request.kind = ContentType::episode;
  request.seriesId = series.seriesId;
  request.seriesTitle = series.title;
  std::optional<std::size_t> inicio;
  for (int numero : seasons) {
    auto encontrada = series.seasons.find(numero);
    if (encontrada == series.seasons.end()) continue;
    std::vector<const EpisodeView*> episodios;
    for (const auto& e : encontrada->second)
      if (e.id) episodios.push_back(&e);
    // Episodes without a number sort as 0, ahead of the numbered ones. The stable sort keeps the
    // catalogue order among equal numbers.
    std::stable_sort(episodios.begin(), episodios.end(), [](const EpisodeView* a, const EpisodeView* b) {
      return a->episodeNumber.value_or(0) < b->episodeNumber.value_or(0);
    });
    for (const EpisodeView* e : episodios) {
      PlaybackQueueItem item;
      item.id = *e->id;
      std::optional<std::string> arquivo = sources.completedFilePath ? sources.completedFilePath(*e->id) : std::nullopt;
      if (arquivoExiste(sources, arquivo)) {
        item.source = fileUriFor(*arquivo);
        item.fromDownload = true;
      } else if (sources.buildStreamUrl) {
        item.source = sources.buildStreamUrl(*e->id, "series", extensaoOuMp4(e->containerExtension));
      }
      int numeroDoEpisodio = e->episodeNumber.value_or(0);
      item.title = !e->title.empty() ? e->title : episodeTitle ? episodeTitle(numeroDoEpisodio) : std::string();
      item.description = e->plot;
      // An empty image text counts as missing, so the series poster takes its place.
      item.imageUrl = naoVazio(e->movieImage) ? e->movieImage : series.poster;
      item.seasonNumber = e->season ? *e->season : season;
      item.episodeNumber = numeroDoEpisodio;
      // Taken before the push, the queue size is the index this item is about to get. If an id
      // occurs twice, the first one is the start.
      if (!inicio && *e->id == *chosen.id) inicio = request.queue.size();
      request.queue.push_back(std::move(item));
    }
  }
  if (!inicio) return std::nullopt;
  request.startIndex = *inicio;
  if (resumeSeconds >= 1) request.startPosition = std::chrono::seconds(resumeSeconds);
  return request;
}

namespace {

// Dereferences filePath without a test, so callers must have passed the record through
// arquivoExiste first.
PlaybackQueueItem itemDoRegistro(const library::DownloadItem& record) {
  PlaybackQueueItem item;
  item.id = record.id;
  item.title = record.title;
  if (record.contentType == "episode") item.description = record.seriesTitle;
  item.imageUrl = record.thumbnailUrl;
  item.source = fileUriFor(*record.filePath);
  item.fromDownload = true;
  item.seasonNumber = record.seasonNumber;
  item.episodeNumber = record.episodeNumber;
  return item;
}

// Ids decide when both records have one; if either lacks it, the titles are compared instead.
bool mesmaSerie(const library::DownloadItem& a, const library::DownloadItem& b) {
  if (a.seriesId && b.seriesId) return *a.seriesId == *b.seriesId;
  return a.seriesTitle == b.seriesTitle;
}

}  // namespace

// Sets at most one of the three results. All stay unset when the file exists but the episode is
// not among the completed downloads in the list.
DownloadPlay downloadRequest(const library::DownloadItem& record, const std::vector<library::DownloadItem>& downloads,
                             const std::function<std::optional<catalogue::ContentItem>(const std::string&)>& findMovie,
                             const PlaybackSources& sources) {
  DownloadPlay play;
  if (!arquivoExiste(sources, record.filePath)) {
    play.fileMissing = true;
    return play;
  }
  PlaybackRequest request;
  if (record.contentType == "movie") {
    constexpr std::string_view kPrefixo = "movie_";
    // Finding the prefix at position 0 makes this a starts-with test: "movie_123" becomes "123",
    // and an id without the prefix is used whole.
    std::string streamId = record.id.rfind(kPrefixo, 0) == 0 ? record.id.substr(kPrefixo.size()) : record.id;
    if (findMovie) {
      if (auto movie = findMovie(streamId)) {
        play.catalogueMovie = std::move(movie);
        return play;
      }
    }
    request.kind = ContentType::movie;
    request.queue.push_back(itemDoRegistro(record));
  } else {
    std::vector<const library::DownloadItem*> episodios;
    for (const auto& d : downloads) {
      if (d.contentType != "episode" || d.status != library::DownloadStatus::completed) continue;
      if (!mesmaSerie(d, record) || !arquivoExiste(sources, d.filePath)) continue;
      episodios.push_back(&d);
    }
    std::stable_sort(episodios.begin(), episodios.end(), [](auto* a, auto* b) {
      // Pairs compare season first, then episode, so season 1 episode 9 comes before season 2
      // episode 1.
      auto ca = std::make_pair(a->seasonNumber.value_or(0), a->episodeNumber.value_or(0));
      auto cb = std::make_pair(b->seasonNumber.value_or(0), b->episodeNumber.value_or(0));
      return ca < cb;
    });
    std::optional<std::size_t> inicio;
    for (auto* d : episodios) {
      if (!inicio && d->id == record.id) inicio = request.queue.size();
      request.queue.push_back(itemDoRegistro(*d));
    }
    if (!inicio) return play;
    request.kind = ContentType::episode;
    request.startIndex = *inicio;
    request.seriesId = record.seriesId;
    request.seriesTitle = record.seriesTitle;
  }
  if (sources.progressSeconds) {
    // A stored position of 0 is left out, which means the beginning just the same.
    if (auto seconds = sources.progressSeconds(record.id); seconds && *seconds > 0)
      request.startPosition = std::chrono::seconds(*seconds);
  }
  play.request = std::move(request);
  return play;
}

}  // namespace narvo::playback
