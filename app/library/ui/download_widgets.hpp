#pragma once
// The controls of one download: its thumbnail, the movie page's download button with its
// progress line, an episode row's download button, and the task row of the downloads queue.
// Each follows DownloadsProvider from the provider scope and changes its own widgets in place
// when its item changes. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <optional>
#include <string>

#include "app/core/async/task.hpp"
#include "app/library/download_controls.hpp"
#include "app/library/download_item.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/imagem_do_conteudo.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::library {

class DownloadsProvider;

// The item's picture at w x h (logical px), cover fit, 8 px corners; the placeholder names the
// series (else the title) with a film or a collection icon.
class DownloadThumbnail : public ui_kit::ImagemDoConteudo {
 public:
  DownloadThumbnail(const DownloadItem& item, double largura, double altura);
  void definirItem(const DownloadItem& item);
};

// A secondary button by the status of the movie's download; a thin line shows the progress
// while it downloads. `iniciar` queues the movie and answers none or a refusal text.
class MovieDownloadButton : public Gtk::Overlay {
 public:
  using Iniciar = std::function<core::Task<std::optional<std::string>>()>;
  MovieDownloadButton(std::string downloadId, Iniciar iniciar);

  const MovieDownloadButtonState& estado() const { return estado_; }
  ui_kit::BotaoDesktop* botao() { return botao_; }

 private:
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

// One queued download: thumbnail, name, bar and info line (or the status line of a failed or
// cancelled item), and its buttons. Right click, the menu key and Shift+F10 open its menu.
class DownloadTaskRow : public ui_kit::AreaInterativaDesktop {
 public:
  explicit DownloadTaskRow(const DownloadItem& item);

  // Points the row at the item's new state; only what changed is touched. False when nothing
  // the row shows changed.
  bool definirItem(const DownloadItem& item);
  const DownloadItem& item() const { return item_; }
  const std::string& textoDaInfo() const { return infoTexto_; }
  const std::string& textoDoEstado() const { return estadoTexto_; }
  std::vector<DownloadCommand> comandos() const;
  ui_kit::BotaoDeIconeDesktop* botaoDo(DownloadCommand comando);
  const BarraDoDownload& barraDoDownload() const { return barra_; }

 private:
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
