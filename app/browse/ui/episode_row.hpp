#pragma once
// One episode's row on the series page. Main thread.
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/library/content_progress.hpp"
#include "app/library/download_item.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::library {
class ContentProgressProvider;
}

namespace narvo::browse {

// One episode: number, thumbnail with its play overlay, progress bar and watched mark, the
// title, duration and stopped-at line, plot, the watched toggle and the download button. It
// follows its own progress record. A tap, Enter or Space plays from the saved position, or from
// the beginning when there is no record or the episode is watched.
namespace test {
struct EpisodeRowTestAccess;
}

class EpisodeRow : public ui_kit::AreaInterativaDesktop {
  // The tests read the watched state and the info line, and play, through it.
  friend struct test::EpisodeRowTestAccess;

 public:
  struct Actions {
    std::function<void(const engine::EncodableMap&, std::int64_t inicio)> play;
    std::function<void(const engine::EncodableMap&)> toggleWatched;
    std::function<library::DownloadItem(const engine::EncodableMap&)> buildDownload;
  };
  EpisodeRow(engine::EncodableMap episodio, std::string titulo, std::optional<std::string> imagem,
             std::optional<std::int64_t> duracao, std::shared_ptr<library::ContentProgressProvider> progressos,
             Actions acoes);

  // Re-reads the record (the page calls it after a toggle).
  void reload();
  const engine::EncodableMap& episode() const { return episodio_; }

 private:
  void tocar();
  bool desenharMiniatura(const Cairo::RefPtr<Cairo::Context>& cr);
  void animarRealce(bool ligado);

  engine::EncodableMap episodio_;
  std::string id_;
  std::optional<std::int64_t> duracao_;
  std::shared_ptr<library::ContentProgressProvider> progressos_;
  Actions acoes_;
  std::optional<library::ContentProgressModel> registro_;
  bool assistido_ = false;
  std::optional<double> fracao_;
  double realce_ = 0, realceDe_ = 0, realceAlvo_ = 0;

  Gtk::Label* numero_ = nullptr;
  Gtk::Label* info_ = nullptr;
  Gtk::DrawingArea* sobre_ = nullptr;
  ui_kit::BotaoDeIconeDesktop* alternar_ = nullptr;
  ui_kit::FrameTicker tique_{*this};
};

}  // namespace narvo::browse
