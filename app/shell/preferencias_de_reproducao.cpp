/*
 * Caches the auto-play choice from the store and writes changes back.
 */
#include "app/shell/preferencias_de_reproducao.hpp"

namespace narvo::shell {

PreferenciasDeReproducao::PreferenciasDeReproducao(core::AppPreferences& preferencias)
    : preferencias_(preferencias),
      autoReproduzirProximo_(preferencias.getBool(kChaveAutoReproduzirProximo).value_or(true)) {}

core::Task<void> PreferenciasDeReproducao::definirAutoReproduzirProximo(bool ligado) {
  if (ligado == autoReproduzirProximo_) co_return;
  // Changed before the wait, so readers see the new value at once, while listeners hear of it only
  // after the flush.
  autoReproduzirProximo_ = ligado;
  preferencias_.setBool(kChaveAutoReproduzirProximo, ligado);
  co_await preferencias_.flush();
  notifyListeners();
}

core::Task<std::shared_ptr<PreferenciasDeReproducao>> carregarPreferenciasDeReproducao(
    core::AppPreferences* preferencias) {
  // A store passed in is used as it is; only null waits for the shared instance.
  if (!preferencias) preferencias = co_await core::AppPreferences::instance();
  co_return std::make_shared<PreferenciasDeReproducao>(*preferencias);
}

}  // namespace narvo::shell
