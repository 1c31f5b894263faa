#pragma once
// Internal to app/core/net.
#include <curl/curl.h>

namespace narvo::core::detail {

// curl_global_init, once, before the first handle.
struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

}  // namespace narvo::core::detail
