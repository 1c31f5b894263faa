#pragma once
// The start page (section inicio): one vertical list of the featured carousel and poster rows
// (continue watching, trending, recently added, recent channels, top rated, then up to 16
// category rows), a spinner before the first index build, and the empty page when the catalogue
// has nothing. Each entry is a fixed-height place in the list whose row is built only once it
// comes within 900 px of the view; a rebuild updates the built rows in place. Every row leaves
// out what the catalogue pages hide (the parental hidden-category rule). A vertical wheel step
// over a row scrolls the page; rows move with horizontal steps, Shift+wheel, arrows and drags.
// Main thread.
#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/browse/fonte_de_tendencias.hpp"
#include "app/browse/ocultos_do_inicio.hpp"
#include "app/browse/regras_do_inicio.hpp"
#include "app/browse/trending_items.hpp"
#include "app/browse/ui/content_row.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/lifetime_token.hpp"

namespace narvo::core {
class SettingsProvider;
}
namespace narvo::library {
class ContentProgressProvider;
}
namespace narvo::settings {
class ParentalControlProvider;
}
namespace narvo::shell {
class AcoesDesktop;
class NavegacaoDesktop;
class PreferenciasDesktop;
}  // namespace narvo::shell
namespace narvo::ui_kit {
class RolagemSuaveDesktop;
}

namespace narvo::browse {

// The page for an empty catalogue: the add-list button without accounts, else a message naming
// the active account and the reload button.
class HomeEmptyState : public Gtk::Box {
 public:
  HomeEmptyState(bool temContas, const std::string& nomeDaConta, std::function<void()> recarregar,
                 std::function<void()> adicionarLista);
  Gtk::Widget* button() { return botao_; }
  const std::string& message() const { return mensagem_; }

 private:
  Gtk::Widget* botao_ = nullptr;
  std::string mensagem_;
};

class FeaturedCarousel;

// What the page reads, from its provider scope when made (tests pass their own).
struct FontesDoInicio {
  std::shared_ptr<catalogue::CatalogIndex> indice;
  std::shared_ptr<catalogue::XtreamProvider> provedor;
  std::shared_ptr<settings::ParentalControlProvider> parental;
  std::shared_ptr<shell::NavegacaoDesktop> navegacao;
  std::shared_ptr<shell::PreferenciasDesktop> preferencias;
  std::shared_ptr<core::SettingsProvider> ajustes;
  std::shared_ptr<library::ContentProgressProvider> progresso;
  std::shared_ptr<shell::AcoesDesktop> acoes;
  std::optional<FonteDeTendencias> tendencias;  // XtreamProvider over TrendingService when none
  std::function<core::Task<catalogue::DetailsResult>(catalogue::ContentItem)> detalhes;  // the carousel's
  core::Clock* clock = nullptr;
};
FontesDoInicio fontesDoInicioDe(Gtk::Widget& contexto);

namespace test {
struct HomeScreenTestAccess;
}

class HomeScreen : public Gtk::Stack {
  // The tests and benchmarks reach the entries and the rebuild through it.
  friend struct test::HomeScreenTestAccess;

 public:
  explicit HomeScreen(FontesDoInicio fontes);
  ~HomeScreen() override;

  FeaturedCarousel* carousel() const;
  Gtk::ScrolledWindow& list() { return lista_; }

 protected:
  void on_size_allocate(Gtk::Allocation& a) override;
  void on_map() override;

 private:
  // Recomputes the entries and updates the built rows (the page's rebuild).
  void reconstruir();
  // Builds the rows now within 900 px of the view (also runs after scrolling and layout).
  void construirVisiveis();
  // The entries in order ("carrossel", "continuar-assistindo", ...).
  std::vector<std::string> chaves() const;
  bool construida(const std::string& chave) const;
  Gtk::Widget* entrada(const std::string& chave) const;  // built ones only
  ContentRow* fileira(const std::string& chave) const;

  struct Entrada {
    std::string chave;
    double altura = 0;  // logical px, without the 14 px above
    std::function<Gtk::Widget*()> construir;
    std::function<void(Gtk::Widget&)> atualizar;
  };
  struct Lugar {
    Gtk::Box* caixa = nullptr;
    Gtk::Widget* conteudo = nullptr;
    bool desatualizado = false;  // built with older values
    Entrada entrada;
  };
  std::vector<Entrada> entradas();
  void conferirTendencias();
  core::Task<void> carregarTendencias(std::uint64_t revisao, core::LifetimeToken vivo);
  void mostrarVazio();
  void agendarReconstrucao();
  void agendarConstrucao(bool afterFrame = false);
  void abrirAdicionarLista();
  OpcoesDaFileira fileiraDePosteres(std::string chave, std::string titulo, std::vector<catalogue::ContentItem> itens,
                                    bool ranks, std::function<void()> verTudo) const;

  FontesDoInicio fontes_;
  TrendingRowData trendingMovies_, trendingSeries_;
  std::optional<std::uint64_t> lastRevision_;
  std::uint64_t pedidoDeTendencias_ = 0;
  TesteAdultoMemorizado adultos_;
  OcultosDoInicio ocultos_;
  double larguraLogica_ = 0, alturaLogica_ = 0;
  int reconstrucoes_ = 0;
  // What the last rebuild read, so listeners rebuild only on a change of their own value.
  bool gradeCompacta_ = false, semCarrossel_ = false;
  std::vector<library::ContinueWatchingItem> continuar_, canaisRecentes_;
  std::vector<std::string> canaisFavoritos_;

  Gtk::Spinner spinner_;
  Gtk::Box caixaDoVazio_{Gtk::ORIENTATION_VERTICAL};
  HomeEmptyState* vazio_ = nullptr;
  Gtk::ScrolledWindow lista_;
  Gtk::Box coluna_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<ui_kit::RolagemSuaveDesktop> rolagem_;
  std::vector<std::string> ordem_;
  std::map<std::string, Lugar> lugares_;
  guint reconstrucao_ = 0, construcao_ = 0;
  bool construcaoAposOQuadro_ = false;
  // A rebuild asked for while the page sat hidden in a window: run when it is shown.
  bool reconstrucaoPendente_ = false;
  bool escondida() const;
  core::LifetimeGuard vida_;
};

}  // namespace narvo::browse
