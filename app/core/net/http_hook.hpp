#pragma once
#include <optional>

#include "app/core/async/task.hpp"
#include "app/core/net/http_failure.hpp"
#include "app/core/net/http_reply.hpp"

namespace narvo::core {

// The pieces of the chain. Hooks are shared by the client and must outlive its requests.
class HttpHook {
 public:
  virtual ~HttpHook() = default;
  struct RequestStep {
    HttpRequest request;               // what goes on
    std::optional<HttpReply> answer;  // set: the request is answered without the server
  };
  // Default: passes the request on. Throwing fails the request (the error hooks see it).
  virtual Task<RequestStep> onRequest(HttpRequest request);
  // Default: passes the reply on.
  virtual Task<HttpReply> onResponse(HttpReply reply);
  // Return a reply to answer the request; throw (this or another failure) to pass it on.
  // Default: passes it on.
  virtual Task<HttpReply> onError(HttpFailure failure);
};

}  // namespace narvo::core
