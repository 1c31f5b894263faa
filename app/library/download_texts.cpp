/*
 * Turns engine error codes and queue conditions into the sentences the user reads. Each text is
 * prepared twice, as a call on the message set and as a built-in Portuguese string; pick() hands
 * both to localizedText(), which selects one and sanitises it. downloadErrorText() decodes the
 * engine's codes, some of which carry a value after a colon, while the functions in download_texts
 * cover the queue's own refusals and failures.
 */
#include "app/library/download_texts.hpp"

#include <charconv>
#include <string_view>

#include "app/core/log/log_sanitizer.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::library {

namespace {

template <class Localized>
std::string pick(Localized localized, std::string builtIn) {
  // Takes the lambda as it is and lets it convert to the std::function here. The built-in string
  // is an ordinary argument, so it is built even when the message set supplies the text.
  return localizedText(localized, std::move(builtIn));
}

std::optional<int> statusOf(std::string_view digits) {
  int value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole text must be one number that fits an int: "404" gives 404, while "", "404x" and an
  // overflowing number give none.
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::string localizedText(const std::function<std::string(const l10n::AppLocalizations&)>& localized,
                          std::string builtIn) {
  return core::sanitizeForLog(l10n::localizedOr(localized, builtIn));
}

std::string mebibytesText(std::int64_t bytes) {
  // A negative count is shown as 0.
  if (bytes < 0) bytes = 0;
  // Adding half a mebibyte before the division rounds to the nearest: 1572864 bytes (1.5 MiB)
  // become 2097152 / 1048576 = 2, while 524287 bytes become 0.
  return std::to_string((bytes + kMiB / 2) / kMiB);
}

std::string downloadErrorText(const std::optional<std::string>& code, std::int64_t receivedBytes) {
  using l10n::AppLocalizations;
  const std::string c = code.value_or("");
  if (c.starts_with("http:")) {
    // Skips the five characters of "http:", so "http:403" is read as 403. An unreadable status is
    // shown as "?".
    std::optional<int> status = statusOf(std::string_view(c).substr(5));
    std::string s = status ? std::to_string(*status) : "?";
    if (status && (*status == 401 || *status == 403)) {
      return pick([&](const AppLocalizations& m) { return m.downloadErrorInvalidCredentials(s); },
                  "Credenciais Xtream inválidas (HTTP " + s + ").");
    }
    if (status && *status == 404) {
      return pick([](const AppLocalizations& m) { return m.downloadErrorNotFound404(); },
                  "Conteúdo indisponível no servidor (HTTP 404).");
    }
    // The cases above have taken 401, 403 and 404, so this one gets the other statuses below 500,
    // such as 302 or 416, and the unreadable ones. From 500 on the server itself is named as the
    // cause.
    if (!status || *status < 500) {
      return pick([&](const AppLocalizations& m) { return m.downloadErrorInvalidResponse(s); },
                  "Resposta inválida do servidor (HTTP " + s + ").");
    }
    return pick([&](const AppLocalizations& m) { return m.downloadErrorXtreamServer(s); },
                "Servidor Xtream com erro (HTTP " + s + ").");
  }
  if (c.starts_with("sem_espaco:")) {
    // What follows the 11 characters of "sem_espaco:" goes into the text unchanged as the free
    // megabytes: "sem_espaco:12" reads "apenas 12 MB livres".
    std::string free = c.substr(11);
    // Below one mebibyte the kept part is not worth mentioning. With 5767168 bytes (5.5 MiB)
    // received, the text names 6 MB kept.
    if (receivedBytes < kMiB) {
      return pick([&](const AppLocalizations& m) { return m.downloadNoSpace(free); },
                  "Sem espaço no dispositivo (apenas " + free + " MB livres). Libere espaço e tente novamente.");
    }
    std::string kept = mebibytesText(receivedBytes);
    return pick([&](const AppLocalizations& m) { return m.downloadNoSpaceKeptPart(free, kept); },
                "Sem espaço no dispositivo (apenas " + free + " MB livres). O que já foi baixado, " + kept +
                    " MB, fica guardado e ocupa espaço. Libere espaço para continuar ou remova este download.");
  }
  if (c == "timeout") {
    return pick([](const AppLocalizations& m) { return m.downloadErrorTimeout(); },
                "Timeout — conexão lenta ou servidor instável.");
  }
  if (c == "sem_conexao") {
    return pick([](const AppLocalizations& m) { return m.downloadErrorNoXtreamConnection(); },
                "Sem conexão com o servidor Xtream.");
  }
  if (c == "certificado") {
    return pick([](const AppLocalizations& m) { return m.downloadErrorInvalidCertificate(); },
                "Certificado SSL inválido do servidor.");
  }
  if (c == "arquivo_vazio") {
    return pick([](const AppLocalizations& m) { return m.downloadErrorEmptyFile(); }, "Arquivo vazio após download");
  }
  // An unknown code is shown as it came, and a missing or empty one as "?", so the sentence never
  // ends in nothing.
  std::string shown = c.empty() ? "?" : c;
  return pick([&](const AppLocalizations& m) { return m.downloadErrorNetwork(shown); }, "Erro de rede: " + shown);
}

namespace download_texts {

using l10n::AppLocalizations;

std::string notFound() {
  return pick([](const AppLocalizations& m) { return m.downloadNotFound(); }, "Download não encontrado");
}
std::string notInProgress() {
  return pick([](const AppLocalizations& m) { return m.downloadNotInProgress(); }, "Download não está em andamento");
}
std::string notPaused() {
  return pick([](const AppLocalizations& m) { return m.downloadNotPaused(); }, "Download não está pausado");
}
std::string queueFull() {
  // The limit is written out here and in the built-in text; both must change together with
  // kMaxDownloadItems.
  return pick([](const AppLocalizations& m) { return m.downloadQueueFull("100"); },
              "Fila cheia (máx. 100). Aguarde alguns downloads concluírem.");
}
std::string deleteFailed() {
  return pick([](const AppLocalizations& m) { return m.downloadDeleteFailed(); },
              "Falha ao deletar o arquivo. Tente novamente ou apague manualmente.");
}
std::string fileRemoveFailed(const std::string& displayName) {
  return pick([&](const AppLocalizations& m) { return m.downloadFileRemoveFailed(displayName); },
              "\"" + displayName + "\": não foi possível remover o arquivo.");
}
std::string internalError() {
  return pick([](const AppLocalizations& m) { return m.downloadQueueInternalError(); },
              "Erro interno na fila de downloads — tente reabrir o app.");
}
std::string noSpaceForBatch(std::int64_t freeBytes) {
  std::string free = mebibytesText(freeBytes);
  return pick([&](const AppLocalizations& m) { return m.downloadNoSpace(free); },
              "Sem espaço no dispositivo (apenas " + free + " MB livres). Libere espaço e tente novamente.");
}
std::string deviceFull(std::int64_t freeBytes) {
  std::string free = mebibytesText(freeBytes);
  return pick([&](const AppLocalizations& m) { return m.downloadDeviceFull(free); },
              "Sem espaço no dispositivo (apenas " + free + " MB livres).");
}
std::string notEnoughSpace(std::int64_t neededBytes, std::int64_t freeBytes) {
  // Both sizes are rounded separately, so a narrow shortage can show the same number twice.
  std::string needed = mebibytesText(neededBytes), free = mebibytesText(freeBytes);
  return pick([&](const AppLocalizations& m) { return m.downloadNotEnoughSpace(needed, free); },
              "Espaço insuficiente (precisa ~" + needed + " MB · livre " + free + " MB).");
}
// Has no entry in the message set, so it calls sanitizeForLog itself; the detail can be the text
// of an exception.
std::string dispatchError(const std::string& detail) { return core::sanitizeForLog("Erro: " + detail); }
std::string aboutItem(const std::string& displayName, const std::string& text) {
  return core::sanitizeForLog("\"" + displayName + "\": " + text);
}

}  // namespace download_texts

}  // namespace narvo::library
