#include "app/bootstrap/local_catalogue.hpp"

namespace narvo::bootstrap {

namespace {

// The removal of an account: its rows go; a database that cannot open keeps them for the wipe.
core::Task<void> deleteAccountRows(content::ContentDatabase* database, std::string accountId) {
  co_await database->init();
  co_await database->deleteAccount(std::move(accountId));
}

template <class T>
std::shared_ptr<T> lent(T& service) {
  return std::shared_ptr<T>(std::shared_ptr<T>{}, &service);
}

}  // namespace

void installLocalCatalogue(AppServices& services, BootstrapEnvironment& env) {
  content::ContentDatabase& database = env.contentDatabase ? *env.contentDatabase : content::ContentDatabase::instance();
  content::ContentPreloader& preloader = env.contentPreloader ? *env.contentPreloader : content::ContentPreloader::instance();
  content::AtualizacaoDeConteudo& atualizacao =
      env.atualizacaoDeConteudo ? *env.atualizacaoDeConteudo : content::AtualizacaoDeConteudo::instance();
  services.contentDatabase = lent(database);
  services.contentPreloader = lent(preloader);
  services.atualizacaoDeConteudo = lent(atualizacao);
  // The trending service the start-up chose (a test's own, for instance).
  if (services.trendingService) {
    preloader.trending() = content::PreloaderTrending::of(*services.trendingService);
    atualizacao.resetTrending() = content::resetTrendingOf(*services.trendingService);
  }

  if (services.xtreamProvider && !services.xtreamProvider->hooks().accountDataDeleter) {
    content::ContentDatabase* db = &database;
    services.xtreamProvider->hooks().accountDataDeleter = [db](std::string id) { return deleteAccountRows(db, std::move(id)); };
  }
  // No active account left: the progress is cleared, then the preload is cancelled and reset.
  std::function<void()> clearProgress = std::move(env.contaAtiva.clearProgress);
  content::ContentPreloader* reset = &preloader;
  env.contaAtiva.clearProgress = [clearProgress, reset] {
    if (clearProgress) clearProgress();
    reset->reset();
  };
}

}  // namespace narvo::bootstrap
