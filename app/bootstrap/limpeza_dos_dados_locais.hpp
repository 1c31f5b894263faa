#pragma once
// The removal of the previous backend user's local data, as labelled steps run one after the
// other; a failing step is logged and the next one still runs. Nothing reaches the caller.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/catalogue/xtream_provider.hpp"
#include "app/catalogue_data/content_database.hpp"
#include "app/catalogue_data/content_preloader.hpp"
#include "app/sources/epg_service.hpp"
#include "app/core/async/task.hpp"
#include "app/core/errors/result.hpp"
#include "app/core/storage/app_preferences.hpp"
#include "app/library/content_progress_cache.hpp"
#include "app/library/content_progress_provider.hpp"
#include "app/library/downloads_provider.hpp"
#include "app/settings/parental_control_provider.hpp"

namespace narvo::bootstrap {

// The chain the local-data wipes run on: one after the other; a sign-in waits for the one running.
class CleanupQueue {
 public:
  CleanupQueue();
  core::Task<void> enqueue(std::function<core::Task<void>()> wipe);
  // Completes once every wipe queued so far has ended.
  core::Task<void> drained() const { return last_; }

 private:
  core::Task<void> last_;
};

// One labelled step of a local-data wipe.
struct PassoDeLimpeza {
  PassoDeLimpeza(std::string r, std::function<core::Task<void>()> a) : rotulo(std::move(r)), acao(std::move(a)) {}
  std::string rotulo;  // only for the log
  std::function<core::Task<void>()> acao;
};

inline constexpr const char* kContextoDaLimpeza = "LimpezaDosDadosLocais";

// What the steps act on; a null part makes its step do nothing.
struct DadosLocais {
  std::shared_ptr<settings::ParentalControlProvider> controleParental;
  std::shared_ptr<library::ContentProgressProvider> progresso;
  std::shared_ptr<catalogue::XtreamProvider> contas;
  catalogue_data::ContentDatabase* catalogo = nullptr;
  catalogue_data::ContentPreloader* carregamento = nullptr;
  sources::EpgService* guia = nullptr;
  library::DownloadsProvider* downloads = nullptr;
  library::ContentProgressCache* sessao = nullptr;
  core::AppPreferences* preferencias = nullptr;
};

class LimpezaDosDadosLocais {
 public:
  // The runner: each step awaited in order; a throwing one is logged at error level.
  static core::Task<void> executar(std::vector<PassoDeLimpeza> passos);
  // Takes the server-account ids, resets the parental state in memory at once, then runs the
  // steps; the parental step (the stored PIN and lists) only when asked.
  static core::Task<void> passos(DadosLocais dados, bool incluirControleParental = false);
};

// Removes "tv_search_recent_v1"; Failure "BUSCAS_RECENTES_NAO_LIMPAS" when that fails.
core::Task<core::Result<void>> clearRecentSearches(core::AppPreferences* preferencias);

}  // namespace narvo::bootstrap
