/*
 * Names the kinds of HTTP failure, puts that name into the error's text, and classifies TLS
 * failure texts by searching them for fixed words. The search runs on a lower-cased copy, so
 * entries in both word lists must be lower case to match.
 */
#include "app/core/errors/http_error.hpp"

#include <array>

#include "app/core/platform/ascii.hpp"

namespace narvo::core {

std::string_view httpErrorKindName(HttpErrorKind kind) {
  switch (kind) {
    case HttpErrorKind::connectionTimeout: return "connectionTimeout";
    case HttpErrorKind::sendTimeout: return "sendTimeout";
    case HttpErrorKind::receiveTimeout: return "receiveTimeout";
    case HttpErrorKind::totalTimeout: return "totalTimeout";
    case HttpErrorKind::connectionError: return "connectionError";
    case HttpErrorKind::protocolMismatch: return "protocolMismatch";
    case HttpErrorKind::cancelled: return "cancelled";
    case HttpErrorKind::badResponse: return "badResponse";
    case HttpErrorKind::badCertificate: return "badCertificate";
    case HttpErrorKind::tooLarge: return "tooLarge";
    case HttpErrorKind::refused: return "refused";
    case HttpErrorKind::unknown: return "unknown";
  }
  // Reached only by a value outside the listed enumerators.
  return "unknown";
}

namespace {
// Matched as substrings, so "cert_" also catches "cert_verify_failed".
constexpr std::array<std::string_view, 7> kCertificateWords = {
    "certificate", "certificado", "cert_", "self signed", "self_signed", "hostname", "expired"};
constexpr std::array<std::string_view, 6> kProtocolMismatchWords = {
    "wrong_version_number", "wrong version number", "http_request", "unknown_protocol", "unknown protocol",
    "packet_length_too_long"};
}  // namespace

bool isTlsProtocolMismatchText(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = asciiLower(c);
  // Certificate words are checked first and win: "wrong version number, certificate expired" gives
  // false although it also holds a mismatch phrase.
  for (auto word : kCertificateWords)
    if (lower.find(word) != std::string::npos) return false;
  for (auto word : kProtocolMismatchWords)
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

std::string HttpError::toString() const {
  return "HttpError [" + std::string(httpErrorKindName(kind_)) + "]: " + message();
}

}  // namespace narvo::core
