#pragma once
// Waiting for several tasks at once. The inputs are already running (tasks are eager), so
// they run concurrently; the result completes when every input has completed. If any input
// failed, it fails with the first failure in completion order; the other failures count as
// observed.
//
//   whenAll(std::vector<Task<T>>)  -> Task<std::vector<T>>, results in input order
//   whenAll(std::vector<Task<void>>) -> Task<void>
//   whenAll(Task<A>, Task<B>, ...) -> Task<std::tuple<A, B, ...>>, a void input giving std::monostate
#include <cstddef>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/core/async/completer.hpp"
#include "app/core/async/task.hpp"

namespace narvo::core {
namespace detail {

// Shared by the watchers of one whenAll; the last one to finish completes `done`.
template <class R, class Out>
struct Join {
  using Results = R;
  Join(Results initial, std::size_t count) : results(std::move(initial)), remaining(count) {}
  Results results;
  std::size_t remaining;
  std::exception_ptr firstError;
  Completer<Out> done;
};

template <class T, class J, class Store>
Task<void> watchOne(Task<T> task, std::shared_ptr<J> join, Store store) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      store(*join, std::monostate{});
    } else {
      T value = co_await std::move(task);
      store(*join, std::move(value));
    }
  } catch (...) {
    if (!join->firstError) join->firstError = std::current_exception();
  }
  if (--join->remaining == 0) {
    if (join->firstError) {
      join->done.fail(join->firstError);
    } else {
      join->finish();
    }
  }
}

template <class T>
struct VectorJoin : Join<std::vector<std::optional<Stored<T>>>, std::conditional_t<std::is_void_v<T>, void, std::vector<T>>> {
  using Join<std::vector<std::optional<Stored<T>>>, std::conditional_t<std::is_void_v<T>, void, std::vector<T>>>::Join;
  void finish() {
    if constexpr (std::is_void_v<T>) {
      this->done.complete();
    } else {
      std::vector<T> out;
      out.reserve(this->results.size());
      for (auto& r : this->results) out.push_back(std::move(*r));
      this->done.complete(std::move(out));
    }
  }
};

template <class T>
auto whenAllVector(std::vector<Task<T>> tasks) {
  using Out = std::conditional_t<std::is_void_v<T>, void, std::vector<T>>;
  if (tasks.empty()) {
    if constexpr (std::is_void_v<T>) {
      return Task<void>::fromValue();
    } else {
      return Task<Out>::fromValue({});
    }
  }
  const std::size_t n = tasks.size();
  auto join = std::make_shared<VectorJoin<T>>(std::vector<std::optional<Stored<T>>>(n), n);
  Task<Out> result = join->done.task();
  for (std::size_t i = 0; i < n; ++i) {
    detach(watchOne(std::move(tasks[i]), join, [i](VectorJoin<T>& j, Stored<T> v) { j.results[i].emplace(std::move(v)); }),
           "whenAll");
  }
  return result;
}

template <class... Ts>
struct TupleJoin : Join<std::tuple<std::optional<Stored<Ts>>...>, std::tuple<Stored<Ts>...>> {
  using Join<std::tuple<std::optional<Stored<Ts>>...>, std::tuple<Stored<Ts>...>>::Join;
  void finish() {
    this->done.complete(std::apply([](auto&... r) { return std::tuple<Stored<Ts>...>(std::move(*r)...); }, this->results));
  }
};

}  // namespace detail

template <class T>
  requires(!std::is_void_v<T>)
Task<std::vector<T>> whenAll(std::vector<Task<T>> tasks) {
  return detail::whenAllVector(std::move(tasks));
}

inline Task<void> whenAll(std::vector<Task<void>> tasks) { return detail::whenAllVector(std::move(tasks)); }

template <class... Ts>
  requires(sizeof...(Ts) > 0)
Task<std::tuple<detail::Stored<Ts>...>> whenAll(Task<Ts>... tasks) {
  using J = detail::TupleJoin<Ts...>;
  auto join = std::make_shared<J>(typename J::Results{}, sizeof...(Ts));
  auto result = join->done.task();
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (detach(detail::watchOne(std::move(tasks), join,
                             [](J& j, auto v) { std::get<I>(j.results).emplace(std::move(v)); }),
            "whenAll"),
     ...);
  }(std::index_sequence_for<Ts...>{});
  return result;
}

}  // namespace narvo::core
