#pragma once
// The search dialog's state without its widgets: the rows shown (results grouped by kind, or the
// recent searches while the query is shorter than two characters), the keyboard selection over
// the selectable rows, the scroll target that keeps the selected row in view, and the 130 ms
// pause after typing before a search runs. The search itself is given (the dialog runs
// CatalogIndex's search off the main loop); only the newest search's results are applied, with
// the adult categories removed while a PIN exists. Main loop.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/browse/linha_da_busca.hpp"
#include "app/browse/regras_do_catalogo.hpp"
#include "app/browse/teste_adulto_memorizado.hpp"
#include "app/catalogue/catalog_index.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/lifetime_token.hpp"
#include "app/core/async/task.hpp"
#include "app/core/async/timer.hpp"

namespace narvo::browse {

inline constexpr std::size_t kResultadosPorTipo = 6;
inline constexpr std::chrono::milliseconds kPausaDaBusca{130};

// The rows for a query (its trimmed form decides): below 2 characters the caption and one row
// per recent search; else per kind with results a header and its first six results.
std::vector<LinhaDaBusca> linhasDaBusca(std::string_view consulta, const catalogue::CatalogSearchResult& resultado,
                                        const std::vector<std::string>& recentes);
// Indexes of the selectable rows, in order.
std::vector<std::size_t> linhasSelecionaveis(const std::vector<LinhaDaBusca>& linhas);
// The selection moved by passo with wrap-around over n selectable rows (n = 0: unchanged).
int moverComVolta(int atual, int passo, std::size_t n);
// Where the list must scroll so that row `linha` is in view (keeping a header right above it in
// view too), clamped to 0..maximo; none when it already is.
std::optional<double> alvoDaRolagem(const std::vector<LinhaDaBusca>& linhas, std::size_t linha, double topoVisivel,
                                    double alturaVisivel, double maximo);

namespace test {
struct EstadoDaBuscaTestAccess;
}

class EstadoDaBusca {
  // The tests read the selectable rows and count the searches through it.
  friend struct test::EstadoDaBuscaTestAccess;

 public:
  using Buscar = std::function<core::Task<catalogue::CatalogSearchResult>(std::string consulta)>;
  EstadoDaBusca(core::Clock& relogio, Buscar buscar, std::function<void()> mudou);

  // Taken at every search (the dialog reads the provider when a search starts).
  void definirParental(EstadoParental estado) { adultos_.definirEstado(std::move(estado)); }
  void definirRecentes(std::vector<std::string> recentes);

  // A change of the field's text: selection 0 now, the search after the pause.
  void textoMudou(std::string texto);
  // Searches the text at once (start, a chosen recent search).
  void buscarAgora(std::string texto);

  const std::string& texto() const { return texto_; }
  const std::vector<LinhaDaBusca>& linhas() const { return linhas_; }
  const catalogue::CatalogSearchResult& resultado() const { return resultado_; }
  const std::vector<std::string>& recentes() const { return recentes_; }
  // The row index of the selection, none without selectable rows.
  std::optional<std::size_t> linhaSelecionada() const;
  bool mover(int passo);
  // Selects the selectable row at that row index (the pointer moved onto it).
  bool selecionarLinha(std::size_t linha);
  TesteAdultoMemorizado& testeAdulto() { return adultos_; }

 private:
  void refazerLinhas();
  static core::Task<void> executar(EstadoDaBusca* self, core::LifetimeToken vivo, std::uint64_t serie,
                                   core::Task<catalogue::CatalogSearchResult> tarefa);

  core::Timer pausa_;
  Buscar buscar_;
  std::function<void()> mudou_;
  std::string texto_;
  catalogue::CatalogSearchResult resultado_;
  std::vector<std::string> recentes_;
  std::vector<LinhaDaBusca> linhas_;
  std::vector<std::size_t> selecionaveis_;
  int selecao_ = 0;
  std::uint64_t serie_ = 0;
  std::size_t buscasFeitas_ = 0;
  TesteAdultoMemorizado adultos_;
  core::LifetimeGuard vivo_;
};

}  // namespace narvo::browse
