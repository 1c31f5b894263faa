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

// The icon button of an episode row; `construir` makes the episode's item for a new download.
class EpisodeDownloadButton : public Gtk::Box {
 public:
  using Construtor = std::function<DownloadItem()>;
  EpisodeDownloadButton(std::string downloadId, Construtor construir);

  const EpisodeDownloadButtonState& estado() const { return estado_; }
  ui_kit::BotaoDeIconeDesktop* botao() { return botao_; }

 private:
  void reler();
  void clicar();

  std::string id_;
  Construtor construir_;
  EpisodeDownloadButtonState estado_;
  bool montado_ = false;
  ui_kit::BotaoDeIconeDesktop* botao_ = nullptr;
};

}  // namespace narvo::library
