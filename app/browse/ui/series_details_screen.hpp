#pragma once
// The page of one series ("serie:" + id): the header with a primary button that resumes or
// starts the right episode, the season chips, the episodes of the chosen season with their
// progress, watched marks and download buttons, the season download, and the similar series.
// Playing an episode queues the rest of its season and the later seasons, preferring
// downloaded files. With `openToPlay` every completed load plays the continue target.
//
// Providers come from the provider scope of the widget given at construction. Main thread.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/browse/regras_da_serie.hpp"
#include "app/browse/ui/episode_row.hpp"
#include "app/browse/ui/cabecalho_dos_detalhes.hpp"
#include "app/browse/ui/moldura_dos_detalhes.hpp"
#include "app/browse/ui/pecas_das_telas_de_detalhes.hpp"
#include "app/catalogue/content_item.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/chip_desktop.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::library {
class DownloadsProvider;
}  // namespace narvo::library

namespace narvo::browse {

namespace test {
struct SeriesDetailsScreenTestAccess;
}

class SeriesDetailsScreen : public MolduraDosDetalhes {
  // The tests reach the buttons, the season chips and the episode rows through it.
  friend struct test::SeriesDetailsScreenTestAccess;

 public:
  SeriesDetailsScreen(Gtk::Widget& contexto, catalogue::ContentItem item, bool openToPlay = false);
  ~SeriesDetailsScreen() override;

  core::Task<void> loadSeries(bool force = false);
  std::optional<ContinueTarget> continueTarget();
  core::Task<void> playEpisode(engine::EncodableMap episode, std::int64_t start);
  core::Task<void> toggleEpisodeWatched(engine::EncodableMap episode);
  core::Task<void> downloadSeason();
  library::DownloadItem buildEpisodeDownload(const engine::EncodableMap& episode) const;

 protected:
  void aoMudarDeEscala() override;

 private:
  void selecionarTemporada(int temporada);
  void montar();
  void montarEpisodios();
  void atualizarEstado();
  void atualizarBotaoDaTemporada();
  SerieDoEpisodio dadosDaSerie() const;
  const engine::EncodableMap* info() const { return seriesInfo_ ? &*seriesInfo_ : nullptr; }

  catalogue::ContentItem item_;
  bool openToPlay_;
  std::shared_ptr<catalogue::XtreamProvider> catalogo_;
  std::shared_ptr<library::ContentProgressProvider> progressos_;
  std::shared_ptr<catalogue::CatalogIndex> indice_;
  std::shared_ptr<settings::ParentalControlProvider> parental_;
  std::shared_ptr<shell::NavegacaoDesktop> navegacao_;
  library::DownloadsProvider* downloads_ = nullptr;
  double larguraDaJanela_ = 1280;

  std::optional<engine::EncodableMap> seriesInfo_;
  bool loading_ = true;
  bool error_ = false;
  std::optional<int> selectedSeason_;
  bool downloadingSeason_ = false;
  std::uint64_t carga_ = 0;
  ValoresDoCabecalho valores_;
  std::optional<ContinueTarget> alvo_;
  bool favoritoMostrado_ = false, assistidoMostrado_ = false;
  bool montado_ = false;
  std::size_t semelhantes_ = 0;
  std::string ultimaConfirmacao_;  // the confirmation's text of the last season download

  CabecalhoDosDetalhes* cabecalho_ = nullptr;
  Gtk::Box* meta_ = nullptr;
  Gtk::Box* episodios_ = nullptr;
  ui_kit::BotaoDesktop* principal_ = nullptr;
  ui_kit::BotaoDesktop* favorito_ = nullptr;
  ui_kit::BotaoDesktop* assistido_ = nullptr;
  ui_kit::BotaoDesktop* baixarTemporada_ = nullptr;
  ui_kit::BotaoDesktop* tentar_ = nullptr;
  std::vector<EpisodeRow*> linhas_;
  std::vector<ui_kit::ChipDesktop*> chips_;
  core::LifetimeGuard vida_;
};

}  // namespace narvo::browse
