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
  const auto tamanhos = deps_.provedor->listSizes();
  c.movies = tamanhos[0];
  c.series = tamanhos[1];
  c.channels = tamanhos[2];
  return c;
}

void DesktopLayoutState::aplicarOrdem() {
  const OrdensDasCategorias ordens = lerOrdens(deps_.ajustes.get());
  ordensAplicadas_ = ordens;
  indexedCounts_ = providerCounts();
  ++rebuilds_;
  core::detach(indice_->rebuild(ordens[0], ordens[1], ordens[2]), "LayoutDesktop.aplicarOrdem");
}

void DesktopLayoutState::aoMudarCatalogo() {
  if (!deps_.provedor) return;
  // Compared in place: this runs on every notification of the provider.
  const catalogue::XtreamAccount* ativa = deps_.provedor->activeAccount();
  const bool contaMudou = ativa ? (!indexedCounts_.account || *indexedCounts_.account != ativa->id()) : indexedCounts_.account.has_value();
  const auto tamanhos = deps_.provedor->listSizes();
  if (!contaMudou && tamanhos[0] == indexedCounts_.movies && tamanhos[1] == indexedCounts_.series && tamanhos[2] == indexedCounts_.channels)
    return;
  temporizadorDoIndice_.start(kAtrasoDaReconstrucao, [this, vivo = alive_.token()] {
    if (vivo) aplicarOrdem();
  });
  if (contaMudou) agendarGuia();
}

void DesktopLayoutState::agendarGuia() {
  temporizadorDoGuia_.start(kAtrasoDoGuia, [this, vivo = alive_.token()] {
    if (!vivo || !deps_.provedor) return;
    const catalogue::XtreamAccount* ativa = deps_.provedor->activeAccount();
    if (!ativa || ativa->id() == contaDoGuia_) return;
    contaDoGuia_ = ativa->id();
    if (deps_.loadGuide) deps_.loadGuide(*ativa);
  });
}

}  // namespace narvo::frame
