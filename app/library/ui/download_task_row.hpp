#pragma once
// Follows DownloadsProvider from the provider scope and changes its own widgets in place when
// its item changes. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/library/download_controls.hpp"
#include "app/library/download_item.hpp"
#include "app/library/ui/download_thumbnail.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::library {

// One line of text drawn by hand at a fixed height: changing it redraws the line only, where a
// label would lay the whole list out again on every progress event. Ellipsized, tabular figures.
class LinhaDeTextoFixa : public Gtk::DrawingArea {
 public:
  LinhaDeTextoFixa(double tamanhoLogico, std::uint32_t cor);
  void definirTexto(const std::string& texto);
  const std::string& texto() const { return texto_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Glib::RefPtr<Pango::Layout> layout();
  double tamanho_;
  std::uint32_t cor_;
  std::string texto_;
};

// The task row's 5 px bar: determinate values glide in 400 ms, the indeterminate one runs.
class BarraDoDownload : public Gtk::DrawingArea {
 public:
  BarraDoDownload();
  void definir(const TaskRowBar& barra);
  double mostrado() const { return mostrado_; }
  const TaskRowBar& barra() const { return barra_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  TaskRowBar barra_;
  bool primeiro_ = true;
  double mostrado_ = 0, de_ = 0;
  ui_kit::FrameTicker tique_{*this};
};

namespace test {
struct DownloadTaskRowTestAccess;
}

// One queued download: thumbnail, name, bar and info line (or the status line of a failed or
// cancelled item), and its buttons. Right click, the menu key and Shift+F10 open its menu.
class DownloadTaskRow : public ui_kit::AreaInterativaDesktop {
 public:
  explicit DownloadTaskRow(const DownloadItem& item);

  // Points the row at the item's new state; only what changed is touched. False when nothing
  // the row shows changed.
  bool setItem(const DownloadItem& item);

 private:
  friend struct test::DownloadTaskRowTestAccess;

  void aplicar(const DownloadItem& item, bool tudo);
  void aplicarCartao(const ui_kit::EstadoDaInteracao& e);
  void montarBotoes();

  DownloadItem item_;
  Gtk::Box cartao_;
  DownloadThumbnail miniatura_;
  Gtk::Box meio_;
  Gtk::Label nome_;
  Gtk::Label subtitulo_;
  Gtk::Box progresso_;
  BarraDoDownload barra_;
  LinhaDeTextoFixa info_{12, kCorSecundaria};
  Gtk::Box estado_;
  Gtk::Label* iconeDoEstado_ = nullptr;
  Gtk::Label textoDoEstadoRotulo_;
  Gtk::Box botoes_;
  std::vector<std::pair<DownloadCommand, ui_kit::BotaoDeIconeDesktop*>> listaDeBotoes_;
  std::string assinaturaDosBotoes_;
  std::string infoTexto_, estadoTexto_;
  bool falhou_ = false;
};

}  // namespace narvo::library
