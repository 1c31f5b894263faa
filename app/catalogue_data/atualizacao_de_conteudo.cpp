/*
 * Downloads an account's three lists again, writes them to the database and drops what was built
 * from the old ones. run admits one refresh at a time, runAndReport clears that mark and reports
 * the result, and executar does the steps in order. A list that could not be had travels on as a
 * null pointer, and the later steps leave its kind alone. Progress is published in estado_, each
 * step building on the value before it. Failed database writes are logged and do not change the
 * result.
 */
#include "app/catalogue_data/atualizacao_de_conteudo.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/catalogue_data/content_database.hpp"
#include "app/catalogue_data/content_preloader.hpp"
#include "app/catalogue_data/estado_da_atualizacao_de_conteudo.hpp"
#include "app/catalogue_data/trending_service.hpp"
#include "app/core/async/when_all.hpp"
#include "app/core/cache/persistent_cache_service.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/reporting/analytics_service.hpp"
#include "app/core/storage/app_preferences.hpp"

namespace narvo::catalogue_data {

using catalogue::RowsPtr;
using catalogue::RowsResult;
using core::Logger;
using core::Task;
using Estado = EstadoDaAtualizacaoDeConteudo;

namespace {
constexpr const char* kContexto = "AtualizacaoDeConteudo";
}

// The switch has no default; the empty text after it is reached only by a value outside the enum.
std::string_view nome(ResultadoDaAtualizacao resultado) {
  switch (resultado) {
    case ResultadoDaAtualizacao::sucesso:
      return "sucesso";
    case ResultadoDaAtualizacao::parcial:
      return "parcial";
    case ResultadoDaAtualizacao::falhou:
      return "falhou";
    case ResultadoDaAtualizacao::semConta:
      return "semConta";
  }
  return "";
}

// With prefix "series_cat" and account "ab", suffix is 3 and a key needs at least 14 characters.
// "series_cat12_ab" has 15, with '_' at index 12, and matches; "series_cat_ab" has 13 and fails,
// as nothing stands between the prefix and the underscore.
bool isCategoryListKey(std::string_view key, std::string_view prefix, std::string_view accountId) {
  const std::size_t suffix = accountId.size() + 1;
  if (key.size() < prefix.size() + 1 + suffix) return false;  // ".+" takes at least one character
  return key.starts_with(prefix) && key.ends_with(accountId) && key[key.size() - suffix] == '_';
}

AtualizacaoDeConteudo& AtualizacaoDeConteudo::instance() {
  static AtualizacaoDeConteudo* atualizacao = new AtualizacaoDeConteudo();  // lives until exit
  return *atualizacao;
}

AtualizacaoDeConteudo::AtualizacaoDeConteudo(AtualizacaoDeConteudoOptions options) : options_(std::move(options)) {
  if (!options_.resetTrending) options_.resetTrending = resetTrendingOf(TrendingService::instance());
}

// The returned function keeps a plain pointer, so the service must outlive it.
std::function<void(bool, bool)> resetTrendingOf(TrendingService& service) {
  TrendingService* trending = &service;
  return [trending](bool movies, bool series) {
    if (series) trending->resetSeries();
    if (movies) trending->resetMovies();
  };
}

// Like the two getters below, it picks the object at each use, not in the constructor.
ContentDatabase& AtualizacaoDeConteudo::database() const {
  return options_.database ? *options_.database : ContentDatabase::instance();
}
ContentPreloader& AtualizacaoDeConteudo::preloader() const {
  return options_.preloader ? *options_.preloader : ContentPreloader::instance();
}
core::PersistentCacheService& AtualizacaoDeConteudo::cache() const {
  return options_.persistentCache ? *options_.persistentCache : core::PersistentCacheService::instance();
}

Task<ResultadoDaAtualizacao> AtualizacaoDeConteudo::run(ProviderPtr provider) {
  if (running_) return *running_;
  Task<ResultadoDaAtualizacao> refresh = runAndReport(std::move(provider));
  // A refresh that ended without suspending has already cleared running_. Storing its task now
  // would leave isRunning() true and hand the old result to each later call.
  if (!refresh.isReady()) running_ = refresh;
  return refresh;
}

Task<ResultadoDaAtualizacao> AtualizacaoDeConteudo::runAndReport(ProviderPtr provider) {
  std::exception_ptr error;
  ResultadoDaAtualizacao resultado = ResultadoDaAtualizacao::falhou;
  try {
    resultado = co_await executar(std::move(provider));
  } catch (...) {
    error = std::current_exception();
  }
  // Cleared before the error is thrown again, so a refresh that threw does not block the next one.
  // Only a refresh that returned a result reaches the analytics.
  running_.reset();
  if (error) std::rethrow_exception(error);
  core::AnalyticsService::instance().recordContentRefresh(std::string(nome(resultado)));
  co_return resultado;
}

// Gives the rows, or null when the load failed, threw or brought an empty list. Counting an empty
// list as a failure keeps it from replacing the rows already stored.
Task<RowsPtr> AtualizacaoDeConteudo::baixarLista(TipoDeCatalogo tipo, Task<RowsResult> load) {
  RowsPtr rows;
  try {
    RowsResult result = co_await load;
    if (result.isSuccess() && result.valueOrThrow() && !result.valueOrThrow()->empty()) rows = result.valueOrThrow();
  } catch (...) {
    Logger::error("Falha ao baixar " + std::string(nome(tipo)), kContexto, std::current_exception());
  }
  // Starts from the current value, so the three downloads can end in any order without undoing
  // each other's entry.
  estado_.setValue(rows ? estado_.value().comCatalogo(tipo, EstadoDoCatalogo::pronto, static_cast<std::int64_t>(rows->size()))
                        : estado_.value().comCatalogo(tipo, EstadoDoCatalogo::falhou, std::nullopt));
  co_return rows;
}

// Returns semConta with the state still at its initial value when there is no provider or active
// account.
Task<ResultadoDaAtualizacao> AtualizacaoDeConteudo::executar(ProviderPtr provider) {
  estado_.setValue(Estado{});
  const catalogue::XtreamAccount* ativa = provider ? provider->activeAccount() : nullptr;
  if (!ativa) co_return ResultadoDaAtualizacao::semConta;
  // A copy, because the active account may change during the waits below; it is compared again
  // after the downloads.
  const std::string conta = ativa->id();
  Estado baixando;
  baixando.series = baixando.filmes = baixando.canais = EstadoDoCatalogo::baixando;
  estado_.setValue(baixando);

  // The three tasks are made before the first wait, so the downloads overlap.
  Task<RowsPtr> series = baixarLista(TipoDeCatalogo::series, provider->loadSeries(true, true));
  Task<RowsPtr> filmes = baixarLista(TipoDeCatalogo::filmes, provider->loadMovies(true, true));
  Task<RowsPtr> canais = baixarLista(TipoDeCatalogo::canais, provider->loadLiveChannels(true));
  auto [seriesRows, movieRows, liveRows] = co_await core::whenAll(std::move(series), std::move(filmes), std::move(canais));

  // After an account switch the lists belong to the earlier account, so nothing is written or
  // dropped, just as when all three failed.
  if (provider->activeAccountId() != conta || (!seriesRows && !movieRows && !liveRows)) {
    estado_.setValue(estado_.value().copiar(false, std::nullopt, std::nullopt, true));
    co_return ResultadoDaAtualizacao::falhou;
  }

  // A kind that failed is left out and keeps its old rows in the database.
  std::vector<std::pair<std::string, RowsPtr>> listas;
  if (seriesRows) listas.emplace_back("series", seriesRows);
  if (movieRows) listas.emplace_back("movie", movieRows);
  if (liveRows) listas.emplace_back("live", liveRows);
  estado_.setValue(estado_.value().copiar(true, 0, static_cast<int>(listas.size())));
  // One list at a time. gravarNoBanco swallows its errors, so the count rises after a failed write
  // too: with two lists it goes 0, 1, 2.
  for (auto& [kind, rows] : listas) {
    co_await gravarNoBanco(conta, kind, rows);
    estado_.setValue(estado_.value().copiar(true, estado_.value().gravados + 1));
  }

  const bool movies = movieRows != nullptr;
  const bool seriesBaixadas = seriesRows != nullptr;
  // The new lists are already in place, so a failed clean-up is logged and the refresh goes on.
  try {
    co_await descartarDerivados(provider, movies, seriesBaixadas);
  } catch (...) {
    Logger::error("Falha ao descartar derivados do catálogo", kContexto, std::current_exception());
  }
  // A refresh that brought only the live list has no grouped lists or carousels to drop.
  if (movies || seriesBaixadas) {
    preloader().dropGroupedLists();
    co_await limparCarrossel(conta, movies, seriesBaixadas);
  }
  estado_.setValue(estado_.value().copiar(false, std::nullopt, std::nullopt, true));
  // Raised after the final state is set, and for partial refreshes too; the failed and accountless
  // paths return earlier and leave it alone.
  concluidas_.setValue(concluidas_.value() + 1);
  co_return seriesRows && movieRows && liveRows ? ResultadoDaAtualizacao::sucesso : ResultadoDaAtualizacao::parcial;
}

// init() comes first because replace() throws while the database is not open. An error stops here,
// so the next list is still written.
Task<void> AtualizacaoDeConteudo::gravarNoBanco(std::string accountId, std::string kind, RowsPtr rows) {
  try {
    co_await database().init();
    co_await database().replace(accountId, rows, kind);
  } catch (...) {
    Logger::error("Falha ao gravar " + kind + " no banco", kContexto, std::current_exception());
  }
}

// Asks for the active account again, since the database writes gave it time to change, and does
// nothing when there is none.
Task<void> AtualizacaoDeConteudo::descartarDerivados(ProviderPtr provider, bool movies, bool series) {
  std::optional<std::string> conta = provider->activeAccountId();
  if (!conta || (!movies && !series)) co_return;
  const std::string id = *conta;
  provider->removeMemoryKeysWhere([&](const std::string& key) {
    return (series && isCategoryListKey(key, "series_cat", id)) || (movies && isCategoryListKey(key, "movies_cat", id));
  });
  if (options_.resetTrending) options_.resetTrending(movies, series);
  co_await cache().limparDerivadosDaConta(id, movies, series);
}

// Removes the stored carousel and its time for each refreshed kind. "all" goes in either case: a
// refresh of series alone removes "series" and "all" and keeps "movie".
Task<void> AtualizacaoDeConteudo::limparCarrossel(std::string accountId, bool movies, bool series) {
  try {
    Task<core::AppPreferences*> open = options_.openPreferences ? options_.openPreferences() : core::AppPreferences::instance();
    core::AppPreferences* prefs = co_await open;
    std::vector<std::string> kinds;
    if (series) kinds.emplace_back("series");
    if (movies) kinds.emplace_back("movie");
    kinds.emplace_back("all");
    for (const std::string& kind : kinds) {
      prefs->remove(kCarouselKeyPrefix + kind + "_" + accountId);
      prefs->remove(kCarouselTimeKeyPrefix + kind + "_" + accountId);
    }
  } catch (...) {
    Logger::error("Falha ao limpar o carrossel", kContexto, std::current_exception());
  }
}

}  // namespace narvo::catalogue_data
