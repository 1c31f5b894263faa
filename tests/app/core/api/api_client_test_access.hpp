#pragma once
// The backend client's response store as the tests reach it: test support, outside the product
// class.
#include "app/core/api/api_client.hpp"
#include "app/core/net/response_store.hpp"

namespace narvo::core::test {

struct ApiClientTestAccess {
  static ResponseStore& responseStore(ApiClient& c) { return c.store_; }
};

}  // namespace narvo::core::test
