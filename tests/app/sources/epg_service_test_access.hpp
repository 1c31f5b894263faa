#pragma once
// The guide's lookup memo and HTTP client as the tests reach them: test support, outside the
// product class.
#include <cstddef>

#include "app/core/net/http_client.hpp"
#include "app/sources/epg_service.hpp"

namespace narvo::sources::test {

struct EpgServiceTestAccess {
  static std::size_t matchMemoSize(const EpgService& s) { return s.matchMemo_.size(); }
  static core::HttpClient& guideHttpClient(EpgService& s) { return *s.client_; }
};

}  // namespace narvo::sources::test
