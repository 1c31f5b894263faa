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
      relogio_(deps_.relogio ? *deps_.relogio : core::defaultClock()),
      indice_(std::make_shared<catalogue::CatalogIndex>(deps_.provedor.get())),
      temporizadorDoIndice_(relogio_),
      temporizadorDoGuia_(relogio_) {
  aplicarOrdem();
  if (deps_.provedor) ouvinteDoProvedor_ = deps_.provedor->addListener([this] { aoMudarCatalogo(); });
  if (deps_.ajustes)
    ouvinteDosAjustes_ = deps_.ajustes->addListener([this] {
      if (lerOrdens(deps_.ajustes.get()) != ordensAplicadas_) aplicarOrdem();
    });
  if (deps_.concluidas) ouvinteDasConcluidas_ = deps_.concluidas->addListener([this] { aplicarOrdem(); });
  agendarGuia();
}

DesktopLayoutState::~DesktopLayoutState() {
  temporizadorDoIndice_.cancel();
  temporizadorDoGuia_.cancel();
  if (deps_.provedor) deps_.provedor->removeListener(ouvinteDoProvedor_);
  if (deps_.ajustes) deps_.ajustes->removeListener(ouvinteDosAjustes_);
  if (deps_.concluidas) deps_.concluidas->removeListener(ouvinteDasConcluidas_);
}

DesktopLayoutState::Contagens DesktopLayoutState::contagensDoProvedor() const {
  Contagens c;
  if (!deps_.provedor) return c;
  c.conta = deps_.provedor->activeAccountId();
  const auto tamanhos = deps_.provedor->listSizes();
  c.filmes = tamanhos[0];
  c.series = tamanhos[1];
  c.canais = tamanhos[2];
  return c;
}

void DesktopLayoutState::aplicarOrdem() {
  const OrdensDasCategorias ordens = lerOrdens(deps_.ajustes.get());
  ordensAplicadas_ = ordens;
  doIndice_ = contagensDoProvedor();
  ++reconstrucoes_;
  core::detach(indice_->rebuild(ordens[0], ordens[1], ordens[2]), "LayoutDesktop.aplicarOrdem");
}

void DesktopLayoutState::aoMudarCatalogo() {
  if (!deps_.provedor) return;
  // Compared in place: this runs on every notification of the provider.
  const catalogue::XtreamAccount* ativa = deps_.provedor->activeAccount();
  const bool contaMudou = ativa ? (!doIndice_.conta || *doIndice_.conta != ativa->id()) : doIndice_.conta.has_value();
  const auto tamanhos = deps_.provedor->listSizes();
  if (!contaMudou && tamanhos[0] == doIndice_.filmes && tamanhos[1] == doIndice_.series && tamanhos[2] == doIndice_.canais)
    return;
  temporizadorDoIndice_.start(kAtrasoDaReconstrucao, [this, vivo = vivo_.token()] {
    if (vivo) aplicarOrdem();
  });
  if (contaMudou) agendarGuia();
}

void DesktopLayoutState::agendarGuia() {
  temporizadorDoGuia_.start(kAtrasoDoGuia, [this, vivo = vivo_.token()] {
    if (!vivo || !deps_.provedor) return;
    const catalogue::XtreamAccount* ativa = deps_.provedor->activeAccount();
    if (!ativa || ativa->id() == contaDoGuia_) return;
    contaDoGuia_ = ativa->id();
    if (deps_.carregarGuia) deps_.carregarGuia(*ativa);
  });
}

}  // namespace narvo::frame
