#pragma once
// The catalogue search of the shell: a modal card near the top of the window with the search
// field, the results grouped by kind (or the recent searches while the query is short), keyboard
// selection, and the footer of key hints. Choosing a result opens or plays it through
// ContentActions after the dialog has closed; a kind's "see all" hands the query to its section.
// The search runs on the CPU pool over a snapshot of the index, so typing never waits for it.
// Main thread.
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/browse/estado_da_busca.hpp"
#include "app/browse/linha_da_busca.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/task.hpp"
#include "app/ui_kit/ui/dialog_context.hpp"
#include "app/ui_kit/ui/dialogo_desktop.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::core {
class AppPreferences;
}
namespace narvo::settings {
class ParentalControlProvider;
}
namespace narvo::ui_kit {
class CampoDeTextoDesktop;
}

namespace narvo::browse {

// What the dialog closes with: a result to open or play, or a kind whose see-all was chosen.
struct EscolhaDaBusca {
  std::optional<catalogue::ContentItem> item;
  bool tocar = false;
  std::optional<catalogue::TipoDeItem> verTudo;
  std::string consulta;  // trimmed, for see-all
};

struct DependenciasDaBusca {
  std::shared_ptr<const catalogue::CatalogIndex::Build> retrato;  // null: no results
  core::AppPreferences* preferencias = nullptr;                   // null: no recent searches
  std::shared_ptr<settings::ParentalControlProvider> parental;
  core::Clock* relogio = nullptr;  // defaultClock()
};

namespace test {
struct SearchScreenTestAccess;
}

class SearchScreen : public Gtk::EventBox {
  // The tests reach the state, the field and the rows through it.
  friend struct test::SearchScreenTestAccess;

 public:
  SearchScreen(ui_kit::DialogContextPtr contexto, DependenciasDaBusca deps, std::string textoInicial);
  ~SearchScreen() override;

 protected:
  bool on_key_press_event(GdkEventKey* ev) override;
  bool on_button_press_event(GdkEventButton* ev) override;
  void on_size_allocate(Gtk::Allocation& a) override;
  void get_preferred_height_vfunc(int& minimo, int& natural) const override;
  void get_preferred_width_vfunc(int& minimo, int& natural) const override;

 private:
  Gtk::Entry& entrada();
  // The widget of row i (for the pointer); null past the end.
  Gtk::Widget* linha(std::size_t i) const { return i < linhas_.size() ? linhas_[i] : nullptr; }
  bool tratarTecla(GdkEventKey* ev);
  void ativarSelecionada(bool tocar);
  void ativarLinha(std::size_t linha, bool tocar);
  void montarLinhas();
  void marcarSelecao();
  void rolarParaSelecao();
  void verTudo(catalogue::TipoDeItem kind);
  void fecharCom(EscolhaDaBusca escolha);
  void esquecer(const std::string& texto);
  Gtk::Widget* linhaDeResultado(std::size_t i, const LinhaDaBusca& l);
  Gtk::Widget* linhaRecente(std::size_t i, const LinhaDaBusca& l);
  Gtk::Widget* cabecalho(const LinhaDaBusca& l);

  ui_kit::DialogContextPtr contexto_;
  DependenciasDaBusca deps_;
  std::unique_ptr<EstadoDaBusca> estado_;
  Glib::RefPtr<Gtk::EntryBuffer> texto_;
  Gtk::Box cartao_{Gtk::ORIENTATION_VERTICAL};
  ui_kit::CampoDeTextoDesktop* campo_ = nullptr;
  Gtk::ScrolledWindow rolagem_;
  Gtk::Box colunaDeLinhas_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label vazio_;
  std::vector<Gtk::Widget*> linhas_;
  std::vector<Gtk::Widget*> acoesDaLinha_;  // per row: the play button and Enter mark (results)
  std::optional<std::size_t> marcada_;
  std::optional<double> alvo_;
  ui_kit::FrameTicker tique_{rolagem_};
  int alturaDaJanela_ = 0;
  bool fechando_ = false;
  std::vector<catalogue::ContentItem> exibidos_;  // the items of the rows built, to rebuild only on change
  std::vector<std::string> recentesExibidos_;
  bool mostrandoRecentes_ = false;
};

// Shows SearchScreen over the application (barrier black at 60 %, a click on it closes) with the
// index found from `contexto` and the text; once it closes, runs the chosen action with
// `contexto` while that widget still exists. Completes when the dialog closes.
core::Task<void> showSearchDialog(Gtk::Widget* contexto, std::string textoInicial = {});

}  // namespace narvo::browse
