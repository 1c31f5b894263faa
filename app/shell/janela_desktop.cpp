#include "app/shell/janela_desktop.hpp"

#include "app/core/channels/platform_channel.hpp"

namespace narvo::shell {

namespace {
constexpr const char* kCanal = "narvo/window_manager";

core::Task<engine::EncodableValue> pedir(std::string metodo, engine::EncodableValue argumentos = {}) {
  return core::invokePlatformMethod(kCanal, std::move(metodo), std::move(argumentos));
}
}  // namespace

JanelaDesktop& JanelaDesktop::instancia() {
  static auto* janela = new JanelaDesktop();  // lives until exit
  return *janela;
}

core::Task<void> JanelaDesktop::iniciar(bool iniciarMinimizada) {
  if (inicializada_) co_return;
  inicializada_ = true;
  co_await pedir("ensureInitialized");
  engine::EncodableMap minimo{{"width", kLarguraMinima}, {"height", kAlturaMinima}};
  co_await pedir("setMinimumSize", std::move(minimo));
  engine::EncodableMap tamanho{{"width", kLarguraPadrao}, {"height", kAlturaPadrao}};
  co_await pedir("setSize", std::move(tamanho));
  co_await pedir("center");
  engine::EncodableMap titulo{{"title", kTituloDaJanela}};
  co_await pedir("setTitle", std::move(titulo));
  engine::EncodableMap fundo{{"red", 0.0}, {"green", 0.0}, {"blue", 0.0}, {"alpha", 1.0}};
  co_await pedir("setBackgroundColor", std::move(fundo));
  if (!iniciarMinimizada) {
    co_await pedir("show");
    co_await pedir("focus");
  }
  notifyListeners();
}

}  // namespace narvo::shell
