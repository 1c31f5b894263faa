#pragma once
// Follows DownloadsProvider from the provider scope and changes its own widgets in place when
// its item changes. Main thread only.
#include <gtkmm/box.h>

#include <functional>
#include <string>

#include "app/library/download_controls.hpp"
#include "app/library/download_item.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"

namespace narvo::library {

namespace test {
struct EpisodeDownloadButtonTestAccess;
}

// The icon button of an episode row; `construir` makes the episode's item for a new download.
class EpisodeDownloadButton : public Gtk::Box {
 public:
  using Construtor = std::function<DownloadItem()>;
  EpisodeDownloadButton(std::string downloadId, Construtor construir);

 private:
  friend struct test::EpisodeDownloadButtonTestAccess;

  void reler();
  void clicar();

  std::string id_;
  Construtor construir_;
  EpisodeDownloadButtonState estado_;
  bool montado_ = false;
  ui_kit::BotaoDeIconeDesktop* botao_ = nullptr;
};

}  // namespace narvo::library
