/*
 * Decides when the catalogue index is rebuilt and when the guide is requested. Provider
 * notifications are compared with the account and counts of the last rebuild and, if they differ,
 * start a delayed one; changed orders and finished refreshes go straight to aplicarOrdem. The
 * guide has its own timer, started at construction and on account changes.
 */
#include "app/frame/desktop_layout_state.hpp"

namespace narvo::frame {

OrdensDasCategorias lerOrdens(const core::SettingsProvider* ajustes) {
  using core::CatalogoDasCategorias;
  if (!ajustes) return {core::OrdemDasCategorias::recomendada, core::OrdemDasCategorias::recomendada,
                        core::OrdemDasCategorias::recomendada};
  return {ajustes->ordemDasCategorias(CatalogoDasCategorias::aoVivo),
          ajustes->ordemDasCategorias(CatalogoDasCategorias::filmes),
          ajustes->ordemDasCategorias(CatalogoDasCategorias::series)};
}

// clock_ reads deps_ and both timers take clock_, so these members must stay declared in that
// order.
DesktopLayoutState::DesktopLayoutState(LayoutDependencies deps)
    : deps_(std::move(deps)),
      clock_(deps_.clock ? *deps_.clock : core::defaultClock()),
      indice_(std::make_shared<catalogue::CatalogIndex>(deps_.provider.get())),
      temporizadorDoIndice_(clock_),
      temporizadorDoGuia_(clock_) {
  // Runs before any listener is added, so the first notification already has recorded orders and
  // counts to be compared with.
  aplicarOrdem();
  if (deps_.provider) providerListener_ = deps_.provider->addListener([this] { aoMudarCatalogo(); });
  if (deps_.settings)
    settingsListener_ = deps_.settings->addListener([this] {
      // A settings notification that leaves the three orders unchanged causes no rebuild.
      if (lerOrdens(deps_.settings.get()) != ordensAplicadas_) aplicarOrdem();
    });
  if (deps_.completedRefreshes) completionsListener_ = deps_.completedRefreshes->addListener([this] { aplicarOrdem(); });
  agendarGuia();
}

DesktopLayoutState::~DesktopLayoutState() {
  temporizadorDoIndice_.cancel();
  temporizadorDoGuia_.cancel();
  // The listeners capture a bare this and the sources are shared or borrowed, so they may outlive
  // this object and must let go of it here.
  if (deps_.provider) deps_.provider->removeListener(providerListener_);
  if (deps_.settings) deps_.settings->removeListener(settingsListener_);
  if (deps_.completedRefreshes) deps_.completedRefreshes->removeListener(completionsListener_);
}

DesktopLayoutState::Counts DesktopLayoutState::providerCounts() const {
  Counts c;
  if (!deps_.provider) return c;
  c.account = deps_.provider->activeAccountId();
  // listSizes runs movies, series, channels, unlike OrdensDasCategorias, which starts with aoVivo.
  const auto sizes = deps_.provider->listSizes();
  c.movies = sizes[0];
  c.series = sizes[1];
  c.channels = sizes[2];
  return c;
}

void DesktopLayoutState::aplicarOrdem() {
  const OrdensDasCategorias orders = lerOrdens(deps_.settings.get());
  // Orders and counts are recorded before the detached rebuild starts, so a notification arriving
  // while it runs is compared with what that rebuild was asked for.
  ordensAplicadas_ = orders;
  indexedCounts_ = providerCounts();
  ++rebuilds_;
  core::detach(indice_->rebuild(orders[0], orders[1], orders[2]), "LayoutDesktop.aplicarOrdem");
}

void DesktopLayoutState::aoMudarCatalogo() {
  if (!deps_.provider) return;
  // Compared in place: this runs on every notification of the provider.
  const catalogue::XtreamAccount* active = deps_.provider->activeAccount();
  // Going from an account to none, or back, is a change; none to none is not.
  const bool contaMudou = active ? (!indexedCounts_.account || *indexedCounts_.account != active->id()) : indexedCounts_.account.has_value();
  const auto sizes = deps_.provider->listSizes();
  if (!contaMudou && sizes[0] == indexedCounts_.movies && sizes[1] == indexedCounts_.series && sizes[2] == indexedCounts_.channels)
    return;
  // The counts are read again when the timer fires, so changes made during the wait are included.
  temporizadorDoIndice_.start(kAtrasoDaReconstrucao, [this, alive = alive_.token()] {
    if (alive) aplicarOrdem();
  });
  if (contaMudou) agendarGuia();
}

void DesktopLayoutState::agendarGuia() {
  temporizadorDoGuia_.start(kAtrasoDoGuia, [this, alive = alive_.token()] {
    if (!alive || !deps_.provider) return;
    const catalogue::XtreamAccount* active = deps_.provider->activeAccount();
    // contaDoGuia_ is kept when no account is active, so leaving an account and returning to it
    // requests no second guide.
    if (!active || active->id() == contaDoGuia_) return;
    contaDoGuia_ = active->id();
    if (deps_.loadGuide) deps_.loadGuide(*active);
  });
}

}  // namespace narvo::frame
