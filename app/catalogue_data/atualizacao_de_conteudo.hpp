#pragma once
// AtualizacaoDeConteudo: the full catalogue refresh of the active server account on the user's
// demand. It downloads the series, movie and live lists again at once, bypassing every cache,
// rewrites the account's rows of the SQLite mirror, drops what was derived from the old lists
// (category lists, trending matches, the featured carousels) and reports its progress step by
// step through `estado`; `concluidas` counts the refreshes that reached their end.
//
// Threads: main loop only. instance() lives for the run; an instance made by hand must
// outlive its tasks.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/catalogue/xtream_provider.hpp"
#include "app/core/async/change_notifier.hpp"
#include "app/core/async/task.hpp"

namespace narvo::core {
class AppPreferences;
class PersistentCacheService;
}  // namespace narvo::core

namespace narvo::catalogue_data {

class ContentDatabase;
class ContentPreloader;
class TrendingService;

enum class TipoDeCatalogo { series, filmes, canais };
enum class EstadoDoCatalogo { aguardando, baixando, pronto, falhou };
enum class ResultadoDaAtualizacao { sucesso, parcial, falhou, semConta };

std::string_view nome(TipoDeCatalogo tipo);
std::string_view nome(ResultadoDaAtualizacao resultado);

// Immutable: every change makes a new value.
struct EstadoDaAtualizacaoDeConteudo {
  EstadoDoCatalogo series = EstadoDoCatalogo::aguardando;
  EstadoDoCatalogo filmes = EstadoDoCatalogo::aguardando;
  EstadoDoCatalogo canais = EstadoDoCatalogo::aguardando;
  std::optional<std::int64_t> itensSeries, itensFilmes, itensCanais;  // once pronto
  bool gravando = false;    // the database writing phase runs
  int gravados = 0;         // lists written so far, failed writes included
  int totalParaGravar = 0;  // lists to write
  bool concluida = false;

  // 1.0 when concluida; while gravando 0.84 + 0.14 x the written share; else 0.28 per
  // finished list, at least 0.04.
  double progresso() const;
  // Lists pronto or falhou.
  int listasConcluidas() const;
  // The first list (series, filmes, canais) still baixando.
  std::optional<TipoDeCatalogo> etapaAtual() const;
  EstadoDaAtualizacaoDeConteudo comCatalogo(TipoDeCatalogo tipo, EstadoDoCatalogo estado,
                                            std::optional<std::int64_t> itens) const;
  EstadoDaAtualizacaoDeConteudo copiar(bool gravando, std::optional<int> gravados = std::nullopt,
                                       std::optional<int> totalParaGravar = std::nullopt,
                                       std::optional<bool> concluida = std::nullopt) const;
  friend bool operator==(const EstadoDaAtualizacaoDeConteudo&, const EstadoDaAtualizacaoDeConteudo&) = default;
};

// A holder whose every change notifies.
template <class T>
class ValorObservado : public core::ChangeNotifier {
 public:
  explicit ValorObservado(T initial = T{}) : value_(std::move(initial)) {}
  const T& value() const { return value_; }
  void setValue(T value) {
    value_ = std::move(value);
    notifyListeners();
  }

 private:
  T value_;
};

struct AtualizacaoDeConteudoOptions {
  ContentDatabase* database = nullptr;                      // ContentDatabase::instance() when null
  ContentPreloader* preloader = nullptr;                    // ContentPreloader::instance() when null
  core::PersistentCacheService* persistentCache = nullptr;  // instance() when null
  std::function<core::Task<core::AppPreferences*>()> openPreferences;  // AppPreferences::instance() when empty
  // TrendingService.resetMovies / resetSeries for the refreshed kinds; TrendingService::instance()'s
  // when empty.
  std::function<void(bool movies, bool series)> resetTrending;
};

class AtualizacaoDeConteudo {
 public:
  using ProviderPtr = std::shared_ptr<catalogue::XtreamProvider>;

  static AtualizacaoDeConteudo& instance();
  explicit AtualizacaoDeConteudo(AtualizacaoDeConteudoOptions options = {});
  AtualizacaoDeConteudo(const AtualizacaoDeConteudo&) = delete;
  AtualizacaoDeConteudo& operator=(const AtualizacaoDeConteudo&) = delete;

  ValorObservado<EstadoDaAtualizacaoDeConteudo>& estado() { return estado_; }
  ValorObservado<int>& concluidas() { return concluidas_; }
  std::function<void(bool movies, bool series)>& resetTrending() { return options_.resetTrending; }

  // Single flight: while a refresh runs every call gets its task and starts nothing. Each
  // result's name goes to the analytics sink.
  core::Task<ResultadoDaAtualizacao> run(ProviderPtr provider);
  // One refresh, from the initial state.
  core::Task<ResultadoDaAtualizacao> executar(ProviderPtr provider);
  bool isRunning() const { return running_.has_value(); }

 private:
  core::Task<ResultadoDaAtualizacao> runAndReport(ProviderPtr provider);
  core::Task<catalogue::RowsPtr> baixarLista(TipoDeCatalogo tipo, core::Task<catalogue::RowsResult> load);
  core::Task<void> gravarNoBanco(std::string accountId, std::string kind, catalogue::RowsPtr rows);
  core::Task<void> descartarDerivados(ProviderPtr provider, bool movies, bool series);
  core::Task<void> limparCarrossel(std::string accountId, bool movies, bool series);

  ContentDatabase& database() const;
  ContentPreloader& preloader() const;
  core::PersistentCacheService& cache() const;

  AtualizacaoDeConteudoOptions options_;
  ValorObservado<EstadoDaAtualizacaoDeConteudo> estado_;
  ValorObservado<int> concluidas_{0};
  std::optional<core::Task<ResultadoDaAtualizacao>> running_;
};

// The refresh's trending reset over a service: resetSeries and resetMovies of the refreshed kinds.
std::function<void(bool movies, bool series)> resetTrendingOf(TrendingService& service);

// "^series_cat.+_<id>$" / "^movies_cat.+_<id>$" without a regular expression.
bool isCategoryListKey(std::string_view key, std::string_view prefix, std::string_view accountId);

}  // namespace narvo::catalogue_data
