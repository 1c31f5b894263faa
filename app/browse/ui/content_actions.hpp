#pragma once
// The operations every browsing screen uses on a catalogue item: open it, play it, play a movie,
// mark it as a favourite or as watched, download a movie and show its context menu. Every open
// and every play passes the parental gate first. The actions own nothing and keep no state: they
// find XtreamProvider, DownloadsProvider, ContentProgressProvider, NavegacaoDesktop and
// PreferenciasDesktop in the provider scope of the widget they are given (`contexto`, which must
// be alive when called; after each wait an action whose widget is gone ends silently).
// Main thread only.
#include <gtkmm/widget.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/catalogue/content_item.hpp"
#include "app/core/async/task.hpp"
#include "app/playback/playback_request.hpp"
#include "app/ui_kit/regras_de_toque.hpp"

namespace narvo::shell {
class NavegacaoDesktop;
}

namespace narvo::browse {

// The builder of a details page, as NavegacaoDesktop's pages take it.
using PageBuilder = std::function<std::unique_ptr<Gtk::Widget>(Gtk::Widget& contexto)>;

// The details screens, installed by the screens that build them; without one a page holding the
// item's title stands in.
struct TelasDeDetalhes {
  std::function<std::unique_ptr<Gtk::Widget>(Gtk::Widget& contexto, catalogue::ContentItem item, bool openToPlay)>
      filme, serie;
};
TelasDeDetalhes& telasDeDetalhes();

// How playMovie opens its request: the player entry of the playback area (openPlayer), unless
// replaced (tests watch the requests here).
using AberturaDoPlayer = std::function<core::Task<void>(shell::NavegacaoDesktop&, playback::PlaybackRequest)>;
AberturaDoPlayer& aberturaDoPlayer();

// Fills library::downloadPlayback(): a file that has gone gives the not-found toast; a movie
// still in the scope's catalogue index plays through ContentActions.playMovie; anything else
// opens the player through aberturaDoPlayer on the downloaded files (an episode with the other
// downloaded episodes of its series, from the saved position). The root calls it at start-up.
void installDownloadPlayback();

// The parental gate for an item (true: it may be opened or played).
core::Task<bool> passarPeloPortao(Gtk::Widget* contexto, catalogue::ContentItem item);

class ContentActions {
 public:
  ContentActions() = delete;

  // Channel: requested on the navigation state (canalParaTocar) and the live section selected.
  // Series and movie: their "serie:" / "filme:" details page pushed (once: a page with the same
  // key on top is not pushed again). Completes once handed over, not when the page closes.
  static core::Task<void> openContent(Gtk::Widget* contexto, catalogue::ContentItem item, bool openToPlay = false);
  // Channel: openContent. Series: openContent with openToPlay (a series never starts the player
  // from here). Movie: playMovie, awaited.
  static core::Task<void> playContent(Gtk::Widget* contexto, catalogue::ContentItem item);
  // Plays the completed download when its file exists, else the stream address; from `startAt`
  // when given (zero: the beginning), else from the saved position (memory, then the store),
  // else from the beginning. Completes when the player closes; without an active account and
  // no download it ends with the provider's error and no player opens.
  static core::Task<void> playMovie(Gtk::Widget* contexto, catalogue::ContentItem movie,
                                    std::optional<std::chrono::milliseconds> startAt = std::nullopt);
  // Toggles and shows the 2 s toast of the change.
  static core::Task<void> toggleFavorite(Gtk::Widget* contexto, catalogue::ContentItem item);
  // Nothing for a channel or without an active account. No toast.
  static core::Task<void> toggleWatched(Gtk::Widget* contexto, catalogue::ContentItem movie);
  // The download queue's refusal text, or none when queued. Throws without an active account.
  static core::Task<std::optional<std::string>> downloadMovie(Gtk::Widget* contexto, catalogue::ContentItem movie);
  // Opens the content context menu at `posicao` (the toplevel's coordinates); completes when it
  // closes. Its facts are read once, now.
  static core::Task<void> menuEntries(Gtk::Widget* contexto, catalogue::ContentItem item, ui_kit::Ponto posicao);

  static PageBuilder seriesDetailsRoute(catalogue::ContentItem item, bool openToPlay);
  static PageBuilder movieDetailsRoute(catalogue::ContentItem item, bool openToPlay);
};

}  // namespace narvo::browse
