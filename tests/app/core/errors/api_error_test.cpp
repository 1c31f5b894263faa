/*
 * Pins the code, texts, retry flag and details an ApiError carries, whether it comes from a
 * factory or is mapped from a caught exception. Expected constants hold the fixed part of each
 * error, and the tables pair them with inputs that expectError then compares. Details are checked
 * apart, because they are built from describeException's text for the exception at hand. The
 * expected user messages are the Portuguese fallbacks, so they hold only while no message lookup
 * is set; the one test that sets a lookup clears it again.
 */
#include "app/core/errors/api_error.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <stdexcept>

#include "app/core/async/timeout_error.hpp"
#include "app/core/async/with_timeout.hpp"
#include "app/core/errors/blocked_account_info.hpp"
#include "app/core/errors/exception.hpp"
#include "app/core/errors/format_error.hpp"
#include "app/core/errors/http_error.hpp"
#include "app/core/errors/message_lookup.hpp"
#include "app/core/errors/socket_error.hpp"

namespace narvo::core {
namespace {

// The part of an error that is the same whenever its code is the same. Details are left out since
// they change with the exception, so each test checks them itself.
struct Expected {
  const char* code;
  const char* message;
  const char* userMessage;
  bool isRetryable;
};

void expectError(const ApiError& error, const Expected& e) {
  EXPECT_EQ(error.code(), e.code);
  EXPECT_EQ(error.message(), e.message);
  EXPECT_EQ(error.userMessage(), e.userMessage);
  EXPECT_EQ(error.isRetryable(), e.isRetryable);
}

const Expected kUnknown{"UNKNOWN_ERROR", "Erro inesperado",
                        "Ocorreu um erro inesperado. Tente novamente.", true};
const Expected kServer{"SERVER_ERROR", "Erro no servidor",
                       "Servidor temporariamente indisponível. Tente novamente.", true};
const Expected kNotFound{"NOT_FOUND", "Recurso não encontrado", "Conteúdo não encontrado", false};
const Expected kNetwork{"NETWORK_ERROR", "Falha na conexão",
                        "Verifique sua conexão e tente novamente", true};
const Expected kUnauthorized{"UNAUTHORIZED", "Sessão expirada",
                             "Sua sessão expirou. Faça login novamente.", false};
// Made by none of the factories tested below; it is reached through fromException with a cancelled
// HttpError, and it is not retryable, unlike the other connection failures.
const Expected kCancelled{"CANCELLED", "Request cancelled", "Operacao cancelada", false};

TEST(ApiErrorTest, FactoriesCarryTheirFixedTextsAndTheDetails) {
  struct Case {
    ApiError error;
    Expected expected;
  };
  const Case cases[] = {
      {ApiError::unknown("d"), kUnknown},
      {ApiError::serverError("d"), kServer},
      {ApiError::notFound("d"), kNotFound},
      {ApiError::network("d"), kNetwork},
      {ApiError::unauthorized("d"), kUnauthorized},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected.code);
    expectError(c.error, c.expected);
    EXPECT_EQ(c.error.details(), "d");
  }
  auto twoFactor = ApiError::twoFactorRequired();
  expectError(twoFactor,
              {"TWOFA_REQUIRED", "Segundo fator pedido", "Verificação em duas etapas", false});
  EXPECT_FALSE(twoFactor.details());
  // Details that were not passed are absent, which is not the same as being empty text.
  EXPECT_FALSE(ApiError::network().details());
}

TEST(ApiErrorTest, UserMessagesComeFromTheCatalogueWhenItHasOne) {
  // The lookup is shared by the whole process and stays set until it is replaced, so the reset at
  // the end of this test matters to every test run after it.
  setMessageLookup([](MessageKey key, const std::vector<std::string>& args)
                       -> std::optional<std::string> {
    switch (key) {
      case MessageKey::checkConnectionTryAgain: return "Check your connection";
      case MessageKey::operationCancelled: return "Cancelled";
      // The reason of a block arrives as the first argument, and the catalogue places it in its
      // own sentence.
      case MessageKey::blockedReason: return "Reason: " + args.at(0);
      case MessageKey::serverUnavailableTryAgain: throw std::runtime_error("catalogue broke");
      default: return std::nullopt;
    }
  });
  EXPECT_EQ(ApiError::network().userMessage(), "Check your connection");
  EXPECT_EQ(ApiError::fromException(HttpError(HttpErrorKind::cancelled, "x")).userMessage(),
            "Cancelled");
  // A failing lookup and a key the set lacks both fall back to Portuguese.
  EXPECT_EQ(ApiError::serverError().userMessage(), kServer.userMessage);
  EXPECT_EQ(ApiError::notFound().userMessage(), kNotFound.userMessage);
  // Two sentences looked up separately: the lookup has no entry for the first, which stays
  // Portuguese, while the second comes from blockedReason with spam as its argument.
  EXPECT_EQ(blockedAccountMessage({"ACCOUNT_BLOCKED", "spam"}), "Sua conta foi bloqueada. Reason: spam");
  // An explicit user message beats the catalogue.
  EXPECT_EQ(ApiError::unknown("d", "Própria").userMessage(), "Própria");
  // Without this reset, later tests that compare Portuguese user messages would get the English
  // ones.
  setMessageLookup(nullptr);
  EXPECT_EQ(ApiError::network().userMessage(), kNetwork.userMessage);
}

TEST(ApiErrorTest, EqualityComparesCodeAndMessageOnly) {
  EXPECT_EQ(ApiError::network("one"), ApiError::network("two"));
  // Same code X and message t, so equal, although the user message, the details and the retry flag
  // all differ.
  EXPECT_EQ(ApiError("X", "t", "a", std::nullopt, true), ApiError("X", "t", "b", "d", false));
  EXPECT_NE(ApiError("X", "t", "a"), ApiError("Y", "t", "a"));
  EXPECT_NE(ApiError("X", "t", "a"), ApiError("X", "u", "a"));
}

TEST(ApiErrorTest, TextForms) {
  EXPECT_EQ(ApiError::network().toString(),
            "ApiError(code: NETWORK_ERROR, message: Falha na conexão, isRetryable: true)");
  EXPECT_EQ(ApiError::notFound().toString(),
            "ApiError(code: NOT_FOUND, message: Recurso não encontrado, isRetryable: false)");
  EXPECT_EQ(Exception("sem rede").toString(), "Exception: sem rede");
  EXPECT_STREQ(Exception("sem rede").what(), "sem rede");
  EXPECT_EQ(HttpError(HttpErrorKind::badResponse, "status 500").toString(),
            "HttpError [badResponse]: status 500");
  // A standard exception's text starts with its type name, while the project's own types above
  // write their own prefix.
  EXPECT_EQ(exceptionText(std::runtime_error("boom")), "std::runtime_error: boom");
  // A thrown value that is no exception has no message, so its type name is all there is.
  EXPECT_EQ(exceptionText(std::make_exception_ptr(42)), "int");
}

TEST(ApiErrorTest, DescribeExceptionNamesTypeTextAndStack) {
  EXPECT_EQ(describeException(SocketError("reset"), "#0 main"),
            "Exception: narvo::core::SocketError: SocketError: reset\nStackTrace:\n#0 main");
  // The type appears twice because describeException names it and the exception's own text starts
  // with it again. With no trace passed, the text ends right after the StackTrace line.
  EXPECT_EQ(describeException(std::make_exception_ptr(std::logic_error("bad"))),
            "Exception: std::logic_error: std::logic_error: bad\nStackTrace:\n");
}

// Returns a pointer so that one table can hold exceptions of different types, each keeping its
// real type. Leaving out the status stands for a failure without a reply.
std::exception_ptr http(HttpErrorKind kind, std::optional<int> status = std::nullopt,
                        std::optional<std::string> body = std::nullopt) {
  return std::make_exception_ptr(HttpError(kind, "falhou", status, std::move(body)));
}

// Parses broken text for real, so the table gets the very exception nlohmann throws. The null
// return is reached only if the parse were to succeed.
std::exception_ptr parseError() {
  try {
    auto parsed = nlohmann::json::parse("{nope");
    (void)parsed;
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

TEST(ApiErrorTest, FromExceptionMapsEveryKindOfFailure) {
  struct Case {
    const char* name;
    std::exception_ptr error;
    Expected expected;
    const char* detailsPrefix;  // before describeException's text
  };
  // The status cases sit at the edges of each range: 500 to 599 is a server error, while 600 falls
  // through to unknown with its status in the prefix. A missing status is written as 0. Status
  // counts only for badResponse: 401 gives unauthorized there, but unknown when the kind is
  // unknown.
  const Case cases[] = {
      {"401", http(HttpErrorKind::badResponse, 401), kUnauthorized, ""},
      {"403", http(HttpErrorKind::badResponse, 403), kUnauthorized, ""},
      {"404", http(HttpErrorKind::badResponse, 404), kNotFound, ""},
      {"500", http(HttpErrorKind::badResponse, 500), kServer, ""},
      {"503", http(HttpErrorKind::badResponse, 503), kServer, ""},
      {"599", http(HttpErrorKind::badResponse, 599), kServer, ""},
      {"429", http(HttpErrorKind::badResponse, 429), kUnknown, "HTTP 429: "},
      {"600", http(HttpErrorKind::badResponse, 600), kUnknown, "HTTP 600: "},
      {"no reply", http(HttpErrorKind::badResponse), kUnknown, "HTTP 0: "},
      {"cancelled", http(HttpErrorKind::cancelled), kCancelled, ""},
      {"connection timeout", http(HttpErrorKind::connectionTimeout), kNetwork, ""},
      {"send timeout", http(HttpErrorKind::sendTimeout), kNetwork, ""},
      {"receive timeout", http(HttpErrorKind::receiveTimeout), kNetwork, ""},
      {"connection error", http(HttpErrorKind::connectionError), kNetwork, ""},
      {"bad certificate", http(HttpErrorKind::badCertificate), kUnknown, ""},
      {"unknown http", http(HttpErrorKind::unknown, 401), kUnknown, ""},
      {"format", std::make_exception_ptr(FormatError("x")), kUnknown, "Format: "},
      {"json parse", parseError(), kUnknown, "Format: "},
      {"timeout", std::make_exception_ptr(TimeoutError("x")), kNetwork, "Timeout: "},
      {"socket", std::make_exception_ptr(SocketError("x")), kNetwork, "Socket: "},
      {"other", std::make_exception_ptr(std::runtime_error("x")), kUnknown, ""},
      {"not an exception", std::make_exception_ptr(42), kUnknown, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ApiError error = ApiError::fromException(c.error, "#0 trace");
    expectError(error, c.expected);
    // For the socket case this is "Socket: " followed by "Exception: narvo::core::SocketError:
    // SocketError: x", then the StackTrace line and "#0 trace".
    EXPECT_EQ(error.details(), c.detailsPrefix + describeException(c.error, "#0 trace"));
  }
}

TEST(ApiErrorTest, FromExceptionAcceptsTheExceptionObjectToo) {
  try {
    throw HttpError(HttpErrorKind::badResponse, "falhou", 404);
  } catch (const std::exception& e) {
    // The caught reference is typed std::exception, so the mapping has to find the HttpError
    // behind it; otherwise the 404 would be lost and the result would not be kNotFound.
    ApiError error = ApiError::fromException(e);
    expectError(error, kNotFound);
    EXPECT_EQ(error.details(),
              "Exception: narvo::core::HttpError: HttpError [badResponse]: falhou\nStackTrace:\n");
  }
}

TEST(ApiErrorTest, FromAuthExceptionTurnsABlockedReplyIntoTheBlocksError) {
  struct Case {
    const char* name;
    std::exception_ptr error;
    Expected expected;
  };
  // A body naming a block decides the result before the status does: both block cases are 403,
  // which otherwise means unauthorized. The reason " fraude " loses its blanks on the way into the
  // message. A body with another error, or one that is no JSON, falls back to the mapping by
  // status.
  const Case cases[] = {
      {"account with reason",
       http(HttpErrorKind::badResponse, 403, R"({"error":"ACCOUNT_BLOCKED","motivo":" fraude "})"),
       {"ACCOUNT_BLOCKED", "Acesso bloqueado", "Sua conta foi bloqueada. Motivo: fraude", false}},
      {"network",
       http(HttpErrorKind::badResponse, 403, R"({"error":"REDE_BLOQUEADA"})"),
       {"REDE_BLOQUEADA", "Acesso bloqueado", "O acesso por esta rede foi bloqueado.", false}},
      {"other body", http(HttpErrorKind::badResponse, 403, R"({"error":"OTHER"})"), kUnauthorized},
      {"body not json", http(HttpErrorKind::badResponse, 404, "<html>"), kNotFound},
      {"no reply", http(HttpErrorKind::connectionError), kNetwork},
      {"not http", std::make_exception_ptr(SocketError("x")), kNetwork},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ApiError error = ApiError::fromAuthException(c.error);
    expectError(error, c.expected);
    // Both block errors share this message and carry no details. Any other result must have the
    // same details fromException gives for the same exception.
    if (error.message() == "Acesso bloqueado") {
      EXPECT_FALSE(error.details());
    } else {
      EXPECT_EQ(error.details(), ApiError::fromException(c.error).details());
    }
  }
}

}  // namespace
}  // namespace narvo::core
