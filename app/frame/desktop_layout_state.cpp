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

DesktopLayoutState::DesktopLayoutState(LayoutDependencies deps)
    : deps_(std::move(deps)),
      clock_(deps_.clock ? *deps_.clock : core::defaultClock()),
      indice_(std::make_shared<catalogue::CatalogIndex>(deps_.provedor.get())),
      temporizadorDoIndice_(clock_),
      temporizadorDoGuia_(clock_) {
  aplicarOrdem();
  if (deps_.provedor) providerListener_ = deps_.provedor->addListener([this] { aoMudarCatalogo(); });
  if (deps_.ajustes)
    settingsListener_ = deps_.ajustes->addListener([this] {
      if (lerOrdens(deps_.ajustes.get()) != ordensAplicadas_) aplicarOrdem();
    });
  if (deps_.concluidas) completionsListener_ = deps_.concluidas->addListener([this] { aplicarOrdem(); });
  agendarGuia();
}

DesktopLayoutState::~DesktopLayoutState() {
  temporizadorDoIndice_.cancel();
  temporizadorDoGuia_.cancel();
  if (deps_.provedor) deps_.provedor->removeListener(providerListener_);
  if (deps_.ajustes) deps_.ajustes->removeListener(settingsListener_);
  if (deps_.concluidas) deps_.concluidas->removeListener(completionsListener_);
}

DesktopLayoutState::Counts DesktopLayoutState::providerCounts() const {
  Counts c;
  if (!deps_.provedor) return c;
  c.account = deps_.provedor->activeAccountId();
  const auto sizes = deps_.provedor->listSizes();
  c.movies = sizes[0];
  c.series = sizes[1];
  c.channels = sizes[2];
  return c;
}

void DesktopLayoutState::aplicarOrdem() {
  const OrdensDasCategorias orders = lerOrdens(deps_.ajustes.get());
  ordensAplicadas_ = orders;
  indexedCounts_ = providerCounts();
  ++rebuilds_;
  core::detach(indice_->rebuild(orders[0], orders[1], orders[2]), "LayoutDesktop.aplicarOrdem");
}

void DesktopLayoutState::aoMudarCatalogo() {
  if (!deps_.provedor) return;
  // Compared in place: this runs on every notification of the provider.
  const catalogue::XtreamAccount* active = deps_.provedor->activeAccount();
  const bool contaMudou = active ? (!indexedCounts_.account || *indexedCounts_.account != active->id()) : indexedCounts_.account.has_value();
  const auto sizes = deps_.provedor->listSizes();
  if (!contaMudou && sizes[0] == indexedCounts_.movies && sizes[1] == indexedCounts_.series && sizes[2] == indexedCounts_.channels)
    return;
  temporizadorDoIndice_.start(kAtrasoDaReconstrucao, [this, alive = alive_.token()] {
    if (alive) aplicarOrdem();
  });
  if (contaMudou) agendarGuia();
}

void DesktopLayoutState::agendarGuia() {
  temporizadorDoGuia_.start(kAtrasoDoGuia, [this, alive = alive_.token()] {
    if (!alive || !deps_.provedor) return;
    const catalogue::XtreamAccount* active = deps_.provedor->activeAccount();
    if (!active || active->id() == contaDoGuia_) return;
    contaDoGuia_ = active->id();
    if (deps_.loadGuide) deps_.loadGuide(*active);
  });
}

}  // namespace narvo::frame
