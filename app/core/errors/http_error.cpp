#include "app/core/errors/http_error.hpp"

namespace narvo::core {

std::string_view httpErrorKindName(HttpErrorKind kind) {
  switch (kind) {
    case HttpErrorKind::connectionTimeout: return "connectionTimeout";
    case HttpErrorKind::sendTimeout: return "sendTimeout";
    case HttpErrorKind::receiveTimeout: return "receiveTimeout";
    case HttpErrorKind::totalTimeout: return "totalTimeout";
    case HttpErrorKind::connectionError: return "connectionError";
    case HttpErrorKind::cancelled: return "cancelled";
    case HttpErrorKind::badResponse: return "badResponse";
    case HttpErrorKind::badCertificate: return "badCertificate";
    case HttpErrorKind::tooLarge: return "tooLarge";
    case HttpErrorKind::refused: return "refused";
    case HttpErrorKind::unknown: return "unknown";
  }
  return "unknown";
}

std::string HttpError::toString() const {
  return "HttpError [" + std::string(httpErrorKindName(kind_)) + "]: " + message();
}

}  // namespace narvo::core
