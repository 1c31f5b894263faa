#pragma once
// A history entry's tile on the favourites and history page. Main thread.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>

#include "app/catalogue/content_item.hpp"
#include "app/library/content_progress.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"

namespace narvo::ui_kit {
class BotaoDesktop;
class BotaoDeIconeDesktop;
class ImagemDoConteudo;
}  // namespace narvo::ui_kit

namespace narvo::browse {

// One history entry: thumbnail, title, episode line, progress bar, date, play or continue and
// remove. Opens and plays only when its catalogue item is known. Re-pointed as the list scrolls.
namespace test {
struct HistoryTileTestAccess;
}

class HistoryTile : public ui_kit::AreaInterativaDesktop {
  // The tests read the entry, the texts, the play button and the bar through it.
  friend struct test::HistoryTileTestAccess;

 public:
  HistoryTile();
  void set(library::ContentProgressModel entrada, std::optional<catalogue::ContentItem> item,
           std::function<void()> remover);

 private:
  bool temBotaoDeTocar() const;
  std::string rotuloDoBotaoDeTocar() const;
  void remover();
  void tocar();
  bool desenharBarra(const Cairo::RefPtr<Cairo::Context>& cr);
  library::ContentProgressModel entrada_;
  std::optional<catalogue::ContentItem> item_;
  std::function<void()> remover_;
  double valor_ = 0;
  bool completa_ = false;
  Gtk::Box linha_{Gtk::ORIENTATION_HORIZONTAL};
  ui_kit::ImagemDoConteudo* capa_ = nullptr;
  Gtk::Label titulo_, subtitulo_, data_;
  Gtk::DrawingArea barra_;
  ui_kit::BotaoDesktop* tocar_ = nullptr;
  ui_kit::BotaoDeIconeDesktop* fechar_ = nullptr;
};

}  // namespace narvo::browse
