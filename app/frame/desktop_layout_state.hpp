#pragma once
// What the shell layout keeps current for the pages, without a window: the CatalogIndex of the
// active server account (rebuilt 700 ms after the account or one of the three list sizes
// changed, at once after a category-order change or a finished catalogue refresh) and the
// programme guide of the account, requested 4 s after the shell is shown and after each account
// change. Main thread only; every timer runs on the injected clock.
#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/catalogue/catalog_index.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/timer.hpp"
#include "app/core/settings/settings_provider.hpp"

namespace narvo::frame {

inline constexpr std::chrono::milliseconds kAtrasoDaReconstrucao{700};
inline constexpr std::chrono::seconds kAtrasoDoGuia{4};

struct LayoutDependencies {
  std::shared_ptr<catalogue::XtreamProvider> provider;
  std::shared_ptr<core::SettingsProvider> settings;  // none: every order is recomendada
  // The content refresh's concluidas counter, when there is one.
  core::ChangeNotifier* completedRefreshes = nullptr;
  core::Clock* clock = nullptr;                     // defaultClock() when null
  // Starts the account's guide load (not awaited) and then EpgService.refreshIfStale.
  std::function<void(const catalogue::XtreamAccount&)> loadGuide;
};

// The active account and the sizes of its three lists, as a rebuild saw them. Each count is
// compared on its own: a change that keeps their sum still rebuilds.
struct CatalogueCounts {
  std::optional<std::string> account;
  std::size_t movies = 0, series = 0, channels = 0;
  bool operator==(const CatalogueCounts&) const = default;
};

// The three orders in index order: aoVivo, filmes, series.
using OrdensDasCategorias = std::array<core::OrdemDasCategorias, 3>;
OrdensDasCategorias lerOrdens(const core::SettingsProvider* ajustes);

namespace test {
struct DesktopLayoutStateTestAccess;
}

class DesktopLayoutState {
  // The tests reach its state through it.
  friend struct test::DesktopLayoutStateTestAccess;

 public:
  // Fills the index at once from what the provider holds, starts listening and schedules the
  // guide.
  explicit DesktopLayoutState(LayoutDependencies deps);
  ~DesktopLayoutState();
  DesktopLayoutState(const DesktopLayoutState&) = delete;
  DesktopLayoutState& operator=(const DesktopLayoutState&) = delete;

  const std::shared_ptr<catalogue::CatalogIndex>& indice() const { return indice_; }
  const std::optional<std::string>& contaDoGuia() const { return contaDoGuia_; }

 private:
  // The provider's listener.
  void aoMudarCatalogo();
  using Counts = CatalogueCounts;
  Counts providerCounts() const;
  void aplicarOrdem();
  void agendarGuia();

  LayoutDependencies deps_;
  core::Clock& clock_;
  std::shared_ptr<catalogue::CatalogIndex> indice_;
  core::Timer temporizadorDoIndice_;
  core::Timer temporizadorDoGuia_;
  std::optional<std::string> contaDoGuia_;
  std::optional<OrdensDasCategorias> ordensAplicadas_;
  // What the last rebuild was asked over: each count on its own, so a change that keeps the sum
  // still rebuilds.
  Counts indexedCounts_;
  int rebuilds_ = 0;
  core::ChangeNotifier::ListenerId providerListener_ = 0, settingsListener_ = 0, completionsListener_ = 0;
  core::LifetimeGuard alive_;
};

}  // namespace narvo::frame
