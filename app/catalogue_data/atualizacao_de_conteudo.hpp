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
#include "app/catalogue_data/estado_da_atualizacao_de_conteudo.hpp"
#include "app/catalogue_data/valor_observado.hpp"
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

enum class ResultadoDaAtualizacao { sucesso, parcial, falhou, semConta };

std::string_view nome(ResultadoDaAtualizacao resultado);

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
