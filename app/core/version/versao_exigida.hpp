#pragma once
// VersaoExigida: the minimum build the backend demands (HTTP 426 "ATUALIZACAO_OBRIGATORIA" with
// "minima"), kept in the preference "atualizacao.versao_exigida" across runs, and the running
// build. While a demand above the running build is in force, the forced-update gate listens to
// exigida() and shows only the update screen. Everything here is inert while no distribution
// channel tag is set.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/core/async/task.hpp"
#include "app/core/async/value_notifier.hpp"
#include "app/core/storage/app_preferences.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::core {

inline constexpr const char* kVersaoExigidaKey = "atualizacao.versao_exigida";
inline constexpr const char* kAtualizacaoObrigatoria = "ATUALIZACAO_OBRIGATORIA";

// Main thread only. Its tasks use the object: it must outlive them (the process instance does).
class VersaoExigida {
 public:
  struct Dependencies {
    std::function<Task<AppPreferences*>()> preferences;  // default: AppPreferences::instance
    std::function<std::int64_t()> readBuild;             // default: lerBuildAtual
    std::function<std::optional<std::string>()> channel;  // default: distributionChannelTag
  };

  explicit VersaoExigida(Dependencies dependencies = {});
  static VersaoExigida& instance();

  // The demanded build; nullopt when none is in force. Notifies only on a change.
  ValueNotifier<std::optional<std::int64_t>>& exigida() { return exigida_; }

  // The running build, read once and then kept. A failing reader's error reaches the caller
  // (and the next call reads again).
  Task<std::int64_t> buildAtual();
  // The start-up check: a stored demand above the running build comes into force; one at or
  // below it is removed.
  Task<void> conferirNaPartida();
  // For every error reply of the backend: a 426 whose object body has "error" =
  // "ATUALIZACAO_OBRIGATORIA" and an integer "minima" above 0 and above the running build is
  // stored (and waited for) and then comes into force. Anything else changes nothing.
  Task<void> verificarResposta(int statusCode, engine::EncodableValue body);
  // Drops a demand (the backend accepted this build again); with none stored, does nothing.
  Task<void> limpar();

 private:
  Dependencies deps_;
  std::optional<std::int64_t> build_;
  ValueNotifier<std::optional<std::int64_t>> exigida_;
};

}  // namespace narvo::core
