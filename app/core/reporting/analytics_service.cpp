/*
 * Turns application events such as logins, downloads and playback into an event name with a map of
 * parameters. The reporting methods here all end in emit, where enabled_ is consulted, so a map is
 * built even when reporting is off. Where a value needs converting or a default, a separate
 * function builds the map, and it can be called without reporting anything. Event names and most
 * keys are fixed Portuguese strings, which whoever reads the events has to match exactly.
 */
#include "app/core/reporting/analytics_service.hpp"

namespace narvo::core {

using engine::EncodableMap;

AnalyticsService& AnalyticsService::instance() {
  // Allocated once and never deleted, so it remains usable while other static objects are being
  // destroyed. The language runs this initialisation only once, even when several threads arrive
  // together.
  static AnalyticsService* service = new AnalyticsService();
  return *service;
}

std::string AnalyticsService::contentKindParameter(const std::string& kind) {
  // Anything other than exactly "movie", an empty string included, counts as an episode.
  return kind == "movie" ? "filme" : "episodio";
}

EncodableMap AnalyticsService::downloadCompletedParameters(std::optional<std::int64_t> bytes,
                                                           const std::string& contentKind) {
  EncodableMap p{{"tipo_conteudo", contentKindParameter(contentKind)}};
  // An unknown or negative size leaves the key out, which keeps it distinct from a small file:
  // 500,000 bytes give 0, and 5,000,000 give 4.
  if (bytes && *bytes >= 0) p["megabytes"] = *bytes / 1'048'576;
  return p;
}

EncodableMap AnalyticsService::watchTimeParameters(const std::string& category, std::int64_t seconds) {
  // Integer division cuts towards zero, so negative values need the added 59: -61 gives -(120 /
  // 60) = -2 and -60 gives -(119 / 60) = -1, while 119 gives 1.
  std::int64_t minutes = seconds >= 0 ? seconds / 60 : -((-seconds + 59) / 60);  // rounded down
  return EncodableMap{{"categoria", category}, {"minutos_assistidos", minutes}};
}

EncodableMap AnalyticsService::loginFailureParameters(const std::string& method,
                                                      const std::optional<std::string>& reason) {
  // A missing reason and an empty one both become "desconhecido", so the key never carries an
  // empty text.
  return EncodableMap{{"method", method}, {"motivo", reason && !reason->empty() ? *reason : "desconhecido"}};
}

EncodableMap AnalyticsService::favoriteToggledParameters(const std::string& contentType) {
  // The type goes in unchanged, whereas the download events pass theirs through
  // contentKindParameter under the same key. Callers therefore supply the final word here.
  return EncodableMap{{"tipo_conteudo", contentType}};
}

void AnalyticsService::favoriteToggled(bool isFavorite, const std::string& contentType) {
  emit(isFavorite ? "favorito_adicionado" : "favorito_removido", favoriteToggledParameters(contentType));
}

EncodableMap AnalyticsService::contentRefreshParameters(const std::string& result) {
  return EncodableMap{{"resultado", result}};
}

void AnalyticsService::recordContentRefresh(const std::string& result) {
  emit("atualizacao_de_conteudo", contentRefreshParameters(result));
}

EncodableMap AnalyticsService::playbackStartParameters(const std::string& contentType) {
  return EncodableMap{{"tipo_conteudo", contentType}, {"origem", engine::EncodableValue()}};
}

EncodableMap AnalyticsService::playbackEndParameters(const std::string& contentType, std::int64_t watchedSeconds,
                                                     std::int64_t watchedPercent, std::int64_t stalls,
                                                     std::int64_t stalledSeconds) {
  // Minutes are cut towards zero, so 119 seconds give 1 and, unlike in watchTimeParameters, -61
  // would give -1. The stalled time stays in seconds.
  return EncodableMap{{"tipo_conteudo", contentType},
                      {"minutos_assistidos", watchedSeconds / 60},
                      {"percentual_assistido", watchedPercent},
                      {"travamentos", stalls},
                      {"segundos_travado", stalledSeconds}};
}

void AnalyticsService::recordPlaybackStart(const std::string& contentType) {
  emit("reproducao_iniciada", playbackStartParameters(contentType));
}

void AnalyticsService::recordPlaybackEnd(const std::string& contentType, std::int64_t watchedSeconds,
                                         std::int64_t watchedPercent, std::int64_t stalls, std::int64_t stalledSeconds) {
  emit("reproducao_finalizada", playbackEndParameters(contentType, watchedSeconds, watchedPercent, stalls, stalledSeconds));
}

void AnalyticsService::emit(const char*, EncodableMap) {
  // Without a transport the event ends here.
  if (!enabled_) return;
}

void AnalyticsService::registrarLogin(const std::string& method) { emit("login", EncodableMap{{"method", method}}); }

void AnalyticsService::registrarFalhaDeLogin(const std::string& method, const std::optional<std::string>& reason) {
  emit("falha_login", loginFailureParameters(method, reason));
}

void AnalyticsService::registrarCadastro() { emit("cadastro", EncodableMap{{"method", "email"}}); }

void AnalyticsService::registrarDownloadIniciado(const std::string& contentKind) {
  emit("download_iniciado", EncodableMap{{"tipo_conteudo", contentKindParameter(contentKind)}});
}

void AnalyticsService::registrarDownloadConcluido(std::optional<std::int64_t> bytes, const std::string& contentKind) {
  emit("download_concluido", downloadCompletedParameters(bytes, contentKind));
}

void AnalyticsService::registrarFalhaDeDownload(const std::string& reason, const std::string& contentKind) {
  // Unlike a login failure, an empty reason is passed on as it is.
  emit("download_falhou", EncodableMap{{"tipo_conteudo", contentKindParameter(contentKind)}, {"motivo", reason}});
}

void AnalyticsService::registrarAcaoParental(const std::string& action) {
  emit("controle_parental", EncodableMap{{"acao", action}});
}

void AnalyticsService::registrarServidorAdicionado(bool usesHttps) {
  emit("servidor_adicionado", EncodableMap{{"usa_https", usesHttps}});
}

void AnalyticsService::recordAddServerFailure(const std::string& reason) {
  emit("servidor_falhou", EncodableMap{{"motivo", reason}});
}

void AnalyticsService::registrarTempoAssistido(const std::string& category, std::int64_t seconds) {
  // Each call is rounded by itself: two calls with 90 seconds give 1 minute each, while a single
  // call with 180 gives 3.
  emit("tempo_assistido", watchTimeParameters(category, seconds));
}

void AnalyticsService::recordAccountCount(std::int64_t) { emit("contas", EncodableMap{}); }

}  // namespace narvo::core
