/*
 * Gives each step a neutral default, so a hook overrides only those it needs.
 */
#include "app/core/net/http_hook.hpp"

#include <utility>

namespace narvo::core {

Task<HttpHook::RequestStep> HttpHook::onRequest(HttpRequest request) {
  co_return RequestStep{std::move(request), std::nullopt};
}
Task<HttpReply> HttpHook::onResponse(HttpReply reply) { co_return reply; }
Task<HttpReply> HttpHook::onError(HttpFailure failure) {
  throw failure;
  // Never reached, but it makes this a coroutine, so the failure travels through the task.
  co_return HttpReply{};
}

}  // namespace narvo::core
