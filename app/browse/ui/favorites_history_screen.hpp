#pragma once
// The page of the shell section minhaLista: the favourites of the active account (one kind at a
// time, in the poster grid) and the watch history (a one-column virtualised list of tiles, newest
// first) in two tabs, cross-faded over 200 ms. The history is loaded after the first frame and
// again 700 ms after the last progress change; entries are removed one by one or all at once
// after a destructive confirmation. Main thread.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/browse/contagem_dos_favoritos.hpp"
#include "app/browse/my_list_history.hpp"
#include "app/browse/regras_da_minha_lista.hpp"
#include "app/catalogue/catalog_index.hpp"
#include "app/catalogue/content_item.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"
#include "app/library/content_progress.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::ui_kit {
class BotaoDesktop;
class BotaoDeIconeDesktop;
class ImagemDoConteudo;
}  // namespace narvo::ui_kit

namespace narvo::browse {

namespace test {
struct HistoryTileTestAccess;
}

// One history entry's tile: thumbnail, title, episode line, progress bar, date, play or continue
// and remove. Opens and plays only when its catalogue item is known. Re-pointed as the list scrolls.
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

namespace narvo::catalogue {
class XtreamProvider;
}
namespace narvo::shell {
class PreferenciasDesktop;
}
namespace narvo::ui_kit {
class BotaoDesktop;
class VirtualGrid;
}

namespace narvo::browse {

class PosterGrid;

// What the page reads, found in the provider scope of the page when it is made.
struct FontesDaMinhaLista {
  std::shared_ptr<catalogue::CatalogIndex> indice;
  std::shared_ptr<catalogue::XtreamProvider> provedor;             // favourites
  std::shared_ptr<library::ContentProgressProvider> progresso;     // history
  std::shared_ptr<shell::PreferenciasDesktop> preferencias;        // the compact grid
  core::Clock* clock = nullptr;                                    // the 700 ms wait; defaultClock()
  // The clear-history confirmation (mostrarConfirmacao); tests script it.
  std::function<core::Task<bool>(Gtk::Widget*)> confirmarLimpeza;
};
FontesDaMinhaLista fontesDaMinhaListaDe(Gtk::Widget& contexto);

namespace test {
struct FavoritesHistoryScreenTestAccess;
}

class FavoritesHistoryScreen : public Gtk::Box {
  // The tests and benchmarks reach the tabs, chips, grids and tiles through it.
  friend struct test::FavoritesHistoryScreenTestAccess;

 public:
  enum class Tab { favorites, history };

  explicit FavoritesHistoryScreen(FontesDaMinhaLista fontes);
  ~FavoritesHistoryScreen() override;

  void selectTab(Tab tab);
  core::Task<void> reloadHistory() { return historico_.reloadHistory(); }
  core::Task<void> removeHistoryEntry(std::string contentId) { return historico_.removeHistoryEntry(std::move(contentId)); }
  core::Task<void> clearHistory();

 protected:
  void on_map() override;

 private:
  void selecionarTipo(catalogue::TipoDeItem tipo);
  catalogue::TipoDeItem tipoAtual() const;
  // The badge texts of the two tab chips and the shown kind chips.
  std::string seloDaAba(Tab aba) const;
  std::vector<catalogue::TipoDeItem> tiposMostrados() const;
  std::string paginaMostrada() const;
  bool botaoDeLimparVisivel() const;
  PosterGrid& gradeAtual();
  HistoryTile* tileDe(const std::string& contentId);
  void aoMudarOsFavoritos();
  void aoMudarOHistorico();
  void montarChips();
  void mostrarConteudo(bool favoritosMudaram = false);
  void ligarTile(Gtk::Widget& celula, std::size_t indice);

  FontesDaMinhaLista fontes_;
  MyListHistory historico_;
  Tab aba_ = Tab::favorites;
  std::optional<catalogue::TipoDeItem> kindFilter_;
  ContagemDosFavoritos contagem_;
  std::optional<catalogue::TipoDeItem> tipoDaGrade_;
  std::string assinaturaDosChips_;
  std::string assinaturaDaGrade_;
  bool iniciado_ = false;
  sigc::signal<void()> historicoAplicado_;  // after each history load is shown
  int gradeVisivel_ = 0;

  Gtk::Box cabecalho_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label titulo_, subtitulo_;
  ui_kit::BotaoDesktop* limpar_ = nullptr;
  Gtk::Box chips_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Stack pilha_;
  PosterGrid* grades_[2] = {nullptr, nullptr};
  ui_kit::VirtualGrid* lista_ = nullptr;
  core::LifetimeGuard vivo_;
};

}  // namespace narvo::browse
