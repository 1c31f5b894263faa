#pragma once
// The page of the shell's downloads section: the queue and the completed downloads in two tabs
// with the free space of the download folder, the bulk actions, a search over completed items and
// completed episodes grouped by series. It follows DownloadsProvider: progress updates the rows
// in place; rows are added, removed or moved only when the queue's membership or order changes.
// Main thread only.
#include <glibmm/refptr.h>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/core/async/task.hpp"
#include "app/library/downloads_screen_model.hpp"
#include "app/library/ui/download_task_row.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"

namespace narvo::ui_kit {
class CampoDeTextoDesktop;
class RolagemSuaveDesktop;
}  // namespace narvo::ui_kit

namespace narvo::library {

namespace test {
struct DownloadsScreenTestAccess;
}

inline constexpr auto kIntervaloDoEspacoLivre = std::chrono::seconds(20);

class DownloadsScreen : public Gtk::Box {
 public:
  DownloadsScreen();
  ~DownloadsScreen() override;

  core::Task<void> refreshFreeSpace();
  // Resumes the paused items in list order; a refusal is shown as an error toast and the others
  // still resume.
  core::Task<void> resumeAll();
  core::Task<void> openFolder();
  core::Task<void> confirmDeleteCompleted();
  core::Task<void> confirmDeleteSeries(std::string titulo, std::vector<DownloadItem> itens);

  // The tab chips and a series group's header call these; the demo opens the screen on a tab, a
  // group and a search with them.
  void selectTab(DownloadsTab tab);
  void toggleGroup(const std::string& key);
  Gtk::Entry& searchField();

 protected:
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  friend struct test::DownloadsScreenTestAccess;

  void reorganizar(bool estreita);
  void atualizar();
  void atualizarCabecalho(const DownloadLists& listas);
  void atualizarAbas(const DownloadLists& listas);
  void atualizarFila(const std::vector<DownloadItem>& fila);
  void atualizarConcluidos(const std::vector<DownloadItem>& concluidos, bool forcar = false);
  Gtk::Widget* estadoVazio();

  std::optional<DownloadsTab> escolha_;
  std::set<std::string> abertos_;
  std::optional<std::int64_t> livres_;
  Glib::RefPtr<Gtk::EntryBuffer> busca_;
  sigc::connection temporizador_;
  bool conferido_ = false;
  bool estreita_ = false;  // the header's buttons and the search go below, on their own rows

  Gtk::Box cabecalho_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label titulo_;
  Gtk::Label resumo_;
  Gtk::Box botoes_{Gtk::ORIENTATION_HORIZONTAL};
  ui_kit::BotaoDesktop* pausarTudo_ = nullptr;
  ui_kit::BotaoDesktop* retomarTudo_ = nullptr;
  ui_kit::BotaoDesktop* abrirPasta_ = nullptr;
  Gtk::Box linhaDasAbas_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box chips_{Gtk::ORIENTATION_HORIZONTAL};
  std::string assinaturaDasAbas_;
  Gtk::Box ferramentas_{Gtk::ORIENTATION_HORIZONTAL};
  ui_kit::CampoDeTextoDesktop* campo_ = nullptr;
  ui_kit::BotaoDesktop* limpar_ = nullptr;
  Gtk::ScrolledWindow rolagem_;
  std::unique_ptr<ui_kit::RolagemSuaveDesktop> rolagemSuave_;
  Gtk::Stack pilha_;
  Gtk::Box paginaDaFila_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box listaDaFila_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Widget* vazioDaFila_ = nullptr;
  Gtk::Box paginaDosConcluidos_{Gtk::ORIENTATION_VERTICAL};
  std::map<std::string, DownloadTaskRow*> linhas_;
  std::vector<std::string> ordemDaFila_;
  std::string assinaturaDosConcluidos_;
  // What the completed tab lists, in order: "filme:<id>", "serie:<key>" and "episodio:<id>".
  std::vector<std::string> entradas_;
  std::map<std::string, ui_kit::AreaInterativaDesktop*> widgetsDosConcluidos_;
  // Rows added, removed or moved, and rows whose shown state changed.
  std::uint64_t reconstrucoesDaFila_ = 0, atualizacoesDeLinha_ = 0, reconstrucoesDosConcluidos_ = 0;
};

}  // namespace narvo::library
