#pragma once
// The one place where screens and providers report notable user actions. Nothing is sent or
// stored: each operation only assembles its event's parameters and drops them, so callers keep
// a fixed place for these events and a transport can be attached here later.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/encodable_value.hpp"

namespace narvo::core {

namespace test {
struct AnalyticsServiceTestAccess;
}

// Any thread. No operation throws or has an effect outside the call.
class AnalyticsService {
 public:
  static AnalyticsService& instance();

  // method: "email", "google", "qr" or "segundo_fator".
  void registrarLogin(const std::string& method);
  // reason: the failure's code; "desconhecido" when it has none.
  void registrarFalhaDeLogin(const std::string& method, const std::optional<std::string>& reason);
  void registrarCadastro();
  // contentKind: the download's kind ("movie" counts as "filme", anything else as "episodio").
  void registrarDownloadIniciado(const std::string& contentKind);
  void registrarDownloadConcluido(std::optional<std::int64_t> bytes, const std::string& contentKind);
  // reason: "sem_espaco" or "rede".
  void registrarFalhaDeDownload(const std::string& reason, const std::string& contentKind);
  // action: "pin_criado", "pin_trocado", "pin_redefinido", "filtro_adulto_ligado",
  // "filtro_adulto_desligado", "ativado" or "desativado".
  void registrarAcaoParental(const std::string& action);
  void registrarServidorAdicionado(bool usesHttps);
  // reason: the add form's failure code.
  void recordAddServerFailure(const std::string& reason);
  void registrarTempoAssistido(const std::string& category, std::int64_t seconds);
  void recordAccountCount(std::int64_t accounts);
  // contentType: the TipoDeConteudo name, "filme" or "episodio".
  void recordPlaybackStart(const std::string& contentType);
  void recordPlaybackEnd(const std::string& contentType, std::int64_t watchedSeconds, std::int64_t watchedPercent,
                         std::int64_t stalls, std::int64_t stalledSeconds);
  // contentType: "filme", "serie", "canal" or "outro".
  void favoriteToggled(bool isFavorite, const std::string& contentType);
  // result: the name of a full catalogue refresh's result ("sucesso", "parcial", ...).
  void recordContentRefresh(const std::string& result);

  // The parameters an event assembles, as the operations build them (for tests and a future
  // transport).
  static engine::EncodableMap downloadCompletedParameters(std::optional<std::int64_t> bytes,
                                                          const std::string& contentKind);
  static engine::EncodableMap watchTimeParameters(const std::string& category, std::int64_t seconds);
  static engine::EncodableMap loginFailureParameters(const std::string& method, const std::optional<std::string>& reason);
  static std::string contentKindParameter(const std::string& kind);
  static engine::EncodableMap favoriteToggledParameters(const std::string& contentType);
  static engine::EncodableMap contentRefreshParameters(const std::string& result);
  static engine::EncodableMap playbackStartParameters(const std::string& contentType);
  static engine::EncodableMap playbackEndParameters(const std::string& contentType, std::int64_t watchedSeconds,
                                                    std::int64_t watchedPercent, std::int64_t stalls,
                                                    std::int64_t stalledSeconds);

 private:
  friend struct test::AnalyticsServiceTestAccess;

  void emit(const char* event, engine::EncodableMap parameters);
  // Nothing turns it on.
  bool enabled_ = false;
};

}  // namespace narvo::core
