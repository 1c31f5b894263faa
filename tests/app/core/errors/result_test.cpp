#include "app/core/errors/failure.hpp"
#include "app/core/errors/result.hpp"
#include "app/core/errors/result_exception.hpp"
#include "app/core/errors/success.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace narvo::core {
namespace {

TEST(ResultTest, Equality) {
  using R = Result<int>;
  EXPECT_EQ(R(Success(1)), R(Success(1)));
  EXPECT_NE(R(Success(1)), R(Success(2)));
  EXPECT_EQ(R(Failure(ApiError::network("a"))), R(Failure(ApiError::network("b"))));
  EXPECT_NE(R(Failure(ApiError::network())), R(Failure(ApiError::notFound())));
  EXPECT_EQ(R(Loading{}), R(Loading{}));
  EXPECT_NE(R(Loading{}), R(Success(1)));
  EXPECT_NE(R(Failure(ApiError::network())), R(Loading{}));
  EXPECT_EQ(Result<void>(Success()), Result<void>(Success()));
}

TEST(ResultTest, TextForms) {
  EXPECT_EQ(Result<int>(Success(5)).toString(), "Success(5)");
  EXPECT_EQ(Result<std::string>(Success("abc")).toString(), "Success(abc)");
  EXPECT_EQ(Result<std::vector<int>>(Success(std::vector<int>{1, 2})).toString(),
            "Success([1, 2])");
  EXPECT_EQ(Result<void>(Success()).toString(), "Success()");
  EXPECT_EQ(Result<int>(Loading{}).toString(), "Loading()");
  EXPECT_EQ(Result<int>(Failure(ApiError::notFound())).toString(),
            "Failure(ApiError(code: NOT_FOUND, message: Recurso não encontrado, "
            "isRetryable: false))");
}

TEST(ResultTest, ValueOrThrowUnwrapsSuccessOnly) {
  EXPECT_EQ(Result<std::string>(Success("v")).valueOrThrow(), "v");
  EXPECT_NO_THROW(Result<void>(Success()).valueOrThrow());

  try {
    Result<int>(Failure(ApiError::serverError("d"))).valueOrThrow();
    FAIL() << "no throw";
  } catch (const ResultException& e) {
    EXPECT_EQ(e.error(), ApiError::serverError());
    EXPECT_EQ(e.error().details(), "d");
    EXPECT_EQ(e.toString(),
              "ResultException: ApiError(code: SERVER_ERROR, message: Erro no servidor, "
              "isRetryable: true)");
  }

  try {
    Result<void>(Loading{}).valueOrThrow();
    FAIL() << "no throw";
  } catch (const ResultException& e) {
    EXPECT_EQ(e.error().code(), "RESULT_LOADING");
    EXPECT_EQ(e.error().message(), "Result is still loading");
    EXPECT_EQ(e.error().userMessage(), "Aguarde...");
    EXPECT_FALSE(e.error().isRetryable());
  }
}

}  // namespace
}  // namespace narvo::core
