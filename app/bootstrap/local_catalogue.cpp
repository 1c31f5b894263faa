#include "app/bootstrap/local_catalogue.hpp"

#include "app/catalogue_data/preloader_trending.hpp"

namespace narvo::bootstrap {

namespace {

// The removal of an account: its rows go; a database that cannot open keeps them for the wipe.
core::Task<void> deleteAccountRows(catalogue_data::ContentDatabase* database, std::string accountId) {
  co_await database->init();
  co_await database->deleteAccount(std::move(accountId));
}

template <class T>
std::shared_ptr<T> lent(T& service) {
  return std::shared_ptr<T>(std::shared_ptr<T>{}, &service);
}

}  // namespace

void installLocalCatalogue(AppServices& services, BootstrapEnvironment& env) {
  catalogue_data::ContentDatabase& database = env.contentDatabase ? *env.contentDatabase : catalogue_data::ContentDatabase::instance();
  catalogue_data::ContentPreloader& preloader = env.contentPreloader ? *env.contentPreloader : catalogue_data::ContentPreloader::instance();
  catalogue_data::AtualizacaoDeConteudo& atualizacao =
      env.contentUpdate ? *env.contentUpdate : catalogue_data::AtualizacaoDeConteudo::instance();
  services.contentDatabase = lent(database);
  services.contentPreloader = lent(preloader);
  services.atualizacaoDeConteudo = lent(atualizacao);
  // The trending service the start-up chose (a test's own, for instance).
  if (services.trendingService) {
    preloader.trending() = catalogue_data::PreloaderTrending::of(*services.trendingService);
    atualizacao.resetTrending() = catalogue_data::resetTrendingOf(*services.trendingService);
  }

  if (services.xtreamProvider && !services.xtreamProvider->hooks().accountDataDeleter) {
    catalogue_data::ContentDatabase* db = &database;
    services.xtreamProvider->hooks().accountDataDeleter = [db](std::string id) { return deleteAccountRows(db, std::move(id)); };
  }
  // No active account left: the progress is cleared, then the preload is cancelled and reset.
  std::function<void()> clearProgress = std::move(env.activeAccount.clearProgress);
  catalogue_data::ContentPreloader* reset = &preloader;
  env.activeAccount.clearProgress = [clearProgress, reset] {
    if (clearProgress) clearProgress();
    reset->reset();
  };
}

}  // namespace narvo::bootstrap
