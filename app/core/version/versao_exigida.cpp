/*
 * Keeps the demanded build in step between the preferences and exigida_. A 426 reply stores a
 * demand, the start-up check restores it or drops it once met, and limpar drops it outright.
 * Wherever the stored value changes, it is flushed before exigida_ is set, so listeners react only
 * after the flush has been awaited.
 */
#include "app/core/version/versao_exigida.hpp"

#include "app/core/startup/startup.hpp"
#include "app/core/version/application_info.hpp"

namespace narvo::core {

VersaoExigida::VersaoExigida(Dependencies dependencies) : deps_(std::move(dependencies)) {
  // Only empty functions are filled, so a test can replace one and keep the other defaults.
  if (!deps_.preferences) deps_.preferences = [] { return AppPreferences::instance(); };
  if (!deps_.readBuild) deps_.readBuild = [] { return lerBuildAtual(); };
  if (!deps_.channel) deps_.channel = [] { return distributionChannelTag(); };
}

VersaoExigida& VersaoExigida::instance() {
  static auto* instance = new VersaoExigida();
  return *instance;
}

Task<std::int64_t> VersaoExigida::buildAtual() {
  // This is not a coroutine: the catch turns a throwing reader into a failed task, so the error
  // surfaces where the task is awaited.
  try {
    if (!build_) build_ = deps_.readBuild();
    return Task<std::int64_t>::fromValue(*build_);
  } catch (...) {
    return Task<std::int64_t>::fromError(std::current_exception());
  }
}

Task<void> VersaoExigida::conferirNaPartida() {
  if (!deps_.channel()) co_return;
  AppPreferences* prefs = co_await deps_.preferences();
  std::optional<std::int64_t> stored = prefs->getInt(kVersaoExigidaKey);
  if (!stored) co_return;
  const std::int64_t build = co_await buildAtual();
  // With build 10, a stored 12 comes into force, while a stored 10 counts as met and is removed.
  if (build < *stored) {
    exigida_.setValue(*stored);
    co_return;
  }
  prefs->remove(kVersaoExigidaKey);
  co_await prefs->flush();
  exigida_.setValue(std::nullopt);
}

Task<void> VersaoExigida::verificarResposta(int statusCode, engine::EncodableValue body) {
  if (!deps_.channel() || statusCode != 426) co_return;
  const engine::EncodableValue* error = body.find("error");
  const engine::EncodableValue* minima = body.find("minima");
  if (!error || !error->is<std::string>() || error->asString() != kAtualizacaoObrigatoria) co_return;
  if (!minima || !minima->is<std::int64_t>()) co_return;
  const std::int64_t demanded = minima->asInt();
  if (demanded <= 0) co_return;
  const std::int64_t build = co_await buildAtual();
  if (build >= demanded) co_return;
  AppPreferences* prefs = co_await deps_.preferences();
  // The latest reply wins, even when lower: with build 10 and 15 stored, a minima of 12 replaces
  // the 15.
  prefs->setInt(kVersaoExigidaKey, demanded);
  co_await prefs->flush();
  exigida_.setValue(demanded);
}

Task<void> VersaoExigida::limpar() {
  if (!deps_.channel()) co_return;
  AppPreferences* prefs = co_await deps_.preferences();
  // The write and flush are skipped when nothing is stored, but exigida_ is still cleared below.
  if (prefs->containsKey(kVersaoExigidaKey)) {
    prefs->remove(kVersaoExigidaKey);
    co_await prefs->flush();
  }
  exigida_.setValue(std::nullopt);
}

}  // namespace narvo::core
