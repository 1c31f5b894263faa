/*
 * Checks the sentence a user reads for each kind of failure and the detail that is logged beside
 * it. userFacingText turns an exception_ptr into text: the error's own words for a plain
 * Exception, a marked type or a ResultException, and a fixed message for connection failures,
 * statuses and the unexpected. shownErrorText returns such a text and also logs the masked detail
 * under the context it is given. The fixed messages pass through a shared lookup, so the test that
 * replaces it has to put it back.
 */
#include "app/core/log/user_facing_text.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

#include "app/core/async/cancellation.hpp"
#include "app/core/async/timeout_error.hpp"
#include "app/core/async/with_timeout.hpp"
#include "app/core/errors/api_error.hpp"
#include "app/core/errors/format_error.hpp"
#include "app/core/errors/http_error.hpp"
#include "app/core/errors/message_lookup.hpp"
#include "app/core/errors/result.hpp"
#include "app/core/errors/result_exception.hpp"
#include "app/core/errors/socket_error.hpp"
#include "app/core/log/carries_user_text.hpp"
#include "app/core/log/logger.hpp"

namespace narvo::core {
namespace {

// toString() puts the type name in front while userText() does not, so a case that shows the bare
// message proves that userText() was used.
class ErrorWithUserText : public Exception, public CarriesUserText {
 public:
  using Exception::Exception;
  std::string toString() const override { return "ErrorWithUserText: " + message(); }
  std::string userText() const override { return message(); }
};

// The error is stored under its static type E, so a case keeps the exact class it was built with,
// such as SocketError, and is not cut down to a base.
template <class E>
std::exception_ptr thrown(E e) {
  return std::make_exception_ptr(std::move(e));
}

// Both hold only while no lookup is set; TheMessagesComeFromTheCurrentMessageSet swaps these same
// two for English ones.
constexpr const char* kUnexpected = "Ocorreu um erro inesperado. Tente novamente.";
constexpr const char* kConnection = "Verifique sua conexão e tente novamente";

// One failure of each kind as the loading screen, the add form and the editor meet them: what
// the user reads is a user text, never a type name, a code or the bytes of a reply.
TEST(UserFacingText, OneFailureOfEachKind) {
  // A leading "Exception: " is cut once and blanks are trimmed: "Exception: Exception: x" gives
  // "Exception: x", while "Exception: " leaves nothing and falls back to kUnexpected. A mark
  // further in, as in "Falhou: Exception: x", stays.
  const struct {
    const char* name;
    // An exception_ptr lets one table hold unrelated types, a thrown int and no error at all.
    std::exception_ptr error;
    std::string shown;
  } cases[] = {
      {"plain exception (a literal text)", thrown(Exception("HTTP Error: 503")), "HTTP Error: 503"},
      {"plain exception, blanks around", thrown(Exception("  A lista não existe mais \n")), "A lista não existe mais"},
      {"marked user text", thrown(ErrorWithUserText("Usuário ou senha incorretos.")), "Usuário ou senha incorretos."},
      {"result with its user message",
       thrown(ResultException(ApiError("X", "internal", "Sua sessão expirou.", std::nullopt, false))), "Sua sessão expirou."},
      {"HTML reply that is no JSON", thrown(FormatError("resposta de login sem JSON: <!DOCTYPE html><html>")), kUnexpected},
      {"broken transfer", thrown(HttpError(HttpErrorKind::connectionError, "Transferred a partial file")), kConnection},
      {"time-out of the client", thrown(HttpError(HttpErrorKind::totalTimeout, "Operation timed out")), kConnection},
      {"time-out of a wait", thrown(TimeoutError("Timeout")), kConnection},
      {"socket", thrown(SocketError("Connection refused")), kConnection},
      {"server error status", thrown(HttpError(HttpErrorKind::badResponse, "bad", 503)),
       "Servidor temporariamente indisponível. Tente novamente."},
      {"not found status", thrown(HttpError(HttpErrorKind::badResponse, "bad", 404)), "Conteúdo não encontrado"},
      {"other status", thrown(HttpError(HttpErrorKind::badResponse, "bad", 418)), kUnexpected},
      {"cancelled", thrown(OperationCancelled()), "Operacao cancelada"},
      {"standard error", thrown(std::runtime_error("A lista não existe mais")), kUnexpected},
      {"blank plain exception", thrown(Exception("  ")), kUnexpected},
      {"a text form inside the message", thrown(Exception("Exception:  A conta não existe")), "A conta não existe"},
      {"a text form as a user text", thrown(ErrorWithUserText("Exception: servidor recusou ")), "servidor recusou"},
      {"the mark once", thrown(Exception("Exception: Exception: x")), "Exception: x"},
      {"the mark not leading", thrown(Exception("Falhou: Exception: x")), "Falhou: Exception: x"},
      {"the mark alone", thrown(Exception("Exception: ")), kUnexpected},
      {"not an exception", std::make_exception_ptr(42), kUnexpected},
      {"none", nullptr, kUnexpected},
  };
  // The type decides, not the wording: "A lista não existe mais" is shown from an Exception but
  // replaced by kUnexpected from a std::runtime_error. For badResponse the status decides: 503 and
  // 404 have their own texts, 418 has none.
  for (const auto& c : cases) EXPECT_EQ(userFacingText(c.error), c.shown) << c.name;
}

TEST(UserFacingText, CredentialsInAUserTextAreMasked) {
  const std::string shown =
      userFacingText(thrown(Exception("Falhou: http://srv.tv/player_api.php?username=joao&password=s3nha")));
  EXPECT_EQ(shown.find("s3nha"), std::string::npos) << shown;
  // The words before the address must survive, so dropping the whole message would not pass as
  // masking.
  EXPECT_NE(shown.find("Falhou"), std::string::npos) << shown;
}

TEST(UserFacingText, TheMessagesComeFromTheCurrentMessageSet) {
  setMessageLookup([](MessageKey key, const std::vector<std::string>&) -> std::optional<std::string> {
    if (key == MessageKey::checkConnectionTryAgain) return "Check your connection and try again";
    if (key == MessageKey::unexpectedErrorTryAgain) return "An unexpected error occurred. Please try again.";
    return std::nullopt;
  });
  EXPECT_EQ(userFacingText(thrown(TimeoutError("Timeout"))), "Check your connection and try again");
  EXPECT_EQ(userFacingText(thrown(FormatError("<!DOCTYPE html>"))), "An unexpected error occurred. Please try again.");
  // Left in place, the lookup would give the next test English text where it expects kConnection.
  // The checks above are EXPECTs, so a mismatch there still reaches this line.
  setMessageLookup(nullptr);
}

TEST(UserFacingText, TheDetailGoesToTheLogMasked) {
  // Shared with the handler, which stays registered after this test; once the flag is cleared it
  // ignores later records.
  auto active = std::make_shared<std::atomic<bool>>(true);
  auto seen = std::make_shared<std::vector<LogRecord>>();
  Logger::addHandler([active, seen](const LogRecord& r) {
    if (*active) seen->push_back(r);
  });
  const std::string shown = shownErrorText(
      thrown(HttpError(HttpErrorKind::connectionError, "Transferred a partial file from http://srv/live/joao/s3nha/1.ts")),
      "FluxoDeInicio");
  *active = false;
  EXPECT_EQ(shown, kConnection);
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_EQ((*seen)[0].context(), "FluxoDeInicio");
  ASSERT_TRUE((*seen)[0].error());
  const std::string& detail = *(*seen)[0].error();
  // The log keeps the kind and the message that the user is not shown. The password is a path
  // segment here, not a query parameter as in CredentialsInAUserTextAreMasked, so masking has to
  // cover both forms.
  EXPECT_NE(detail.find("HttpError [connectionError]: Transferred a partial file"), std::string::npos) << detail;
  EXPECT_EQ(detail.find("s3nha"), std::string::npos) << detail;
}

}  // namespace
}  // namespace narvo::core
