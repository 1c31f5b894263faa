#pragma once
// The outcome of a service call: Success with a value, Failure with an ApiError, or Loading.
// Service calls return it instead of throwing at their callers.
//
//   Result<Profile> r = Success(profile);     Result<void> done = Success();
//   Result<Profile> f = Failure(ApiError::network());
#include <concepts>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "app/core/errors/api_error.hpp"
#include "app/core/errors/failure.hpp"
#include "app/core/errors/result_exception.hpp"
#include "app/core/errors/success.hpp"
#include "app/core/errors/text_form.hpp"

namespace narvo::core {

struct Loading {};

// The constant error of unwrapping a Loading: "RESULT_LOADING", fixed "Aguarde...".
ApiError resultLoadingError();

template <typename T>
class Result {
 public:
  Result(Success<T> success) : state_(std::move(success)) {}
  template <typename U>
    requires(!std::is_void_v<T> && !std::is_same_v<U, T> && std::is_constructible_v<T, U>)
  Result(Success<U> success) : state_(Success<T>{T(std::move(success.value))}) {}
  Result(Failure failure) : state_(std::move(failure)) {}
  Result(Loading loading) : state_(loading) {}

  bool isSuccess() const noexcept { return state_.index() == 0; }
  bool isFailure() const noexcept { return state_.index() == 1; }
  bool isLoading() const noexcept { return state_.index() == 2; }

  // Precondition: isFailure().
  const ApiError& error() const { return std::get<Failure>(state_).error; }

  // The value of a Success; throws ResultException with the failure's error, or with
  // resultLoadingError() for a Loading.
  decltype(auto) valueOrThrow() const& {
    throwUnlessSuccess();
    if constexpr (!std::is_void_v<T>) return static_cast<const T&>(std::get<0>(state_).value);
  }
  decltype(auto) valueOrThrow() && {
    throwUnlessSuccess();
    if constexpr (!std::is_void_v<T>) return T(std::move(std::get<0>(state_).value));
  }

  // "Success(<value>)", "Failure(<error>)", "Loading()"
  std::string toString() const {
    if (isFailure()) return "Failure(" + error().toString() + ")";
    if (isLoading()) return "Loading()";
    if constexpr (std::is_void_v<T>) {
      return "Success()";
    } else {
      return "Success(" + textForm(std::get<0>(state_).value) + ")";
    }
  }

  friend bool operator==(const Result& a, const Result& b)
    requires(std::is_void_v<T> || std::equality_comparable<T>)
  {
    if (a.state_.index() != b.state_.index()) return false;
    if (a.isFailure()) return a.error() == b.error();
    if constexpr (!std::is_void_v<T>) {
      if (a.isSuccess()) return std::get<0>(a.state_).value == std::get<0>(b.state_).value;
    }
    return true;
  }

 private:
  void throwUnlessSuccess() const {
    if (isFailure()) throw ResultException(error());
    if (isLoading()) throw ResultException(resultLoadingError());
  }

  std::variant<Success<T>, Failure, Loading> state_;
};

}  // namespace narvo::core
