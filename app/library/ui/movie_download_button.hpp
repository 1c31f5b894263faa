#pragma once
// Follows DownloadsProvider from the provider scope and changes its own widgets in place when
// its item changes. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <optional>
#include <string>

#include "app/core/async/task.hpp"
#include "app/library/download_controls.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"

namespace narvo::library {

namespace test {
struct MovieDownloadButtonTestAccess;
}

// A secondary button by the status of the movie's download; a thin line shows the progress
// while it downloads. `iniciar` queues the movie and answers none or a refusal text.
class MovieDownloadButton : public Gtk::Overlay {
 public:
  using Iniciar = std::function<core::Task<std::optional<std::string>>()>;
  MovieDownloadButton(std::string downloadId, Iniciar iniciar);

 private:
  friend struct test::MovieDownloadButtonTestAccess;

  void reler();
  void clicar();
  bool desenharLinha(const Cairo::RefPtr<Cairo::Context>& cr);

  std::string id_;
  Iniciar iniciar_;
  MovieDownloadButtonState estado_;
  ui_kit::BotaoDesktop* botao_ = nullptr;
  Gtk::Box caixa_;
  Gtk::DrawingArea linha_;
};

}  // namespace narvo::library
