#pragma once
// curl's callbacks on one exchange of HttpTransport (Transfer, transfer.hpp), on the network
// thread. Internal to app/core/net: http_transport.cpp drives these transfers.
#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/core/async/completer.hpp"
#include "app/core/errors/http_error.hpp"
#include "app/core/net/transfer.hpp"

namespace narvo::core::detail {

// curl's header, write and progress callbacks; `user` is the Transfer. They never throw: a
// failure is kept in the transfer and aborts it.
size_t onHeader(char* data, size_t size, size_t count, void* user);
size_t onBody(char* data, size_t size, size_t count, void* user);
int onTransferInfo(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow);
// Posts the body count to the transfer's report on the main loop, once per new count.
void postProgress(Transfer& t, std::uint64_t received, SteadyClock::time_point now);

// The failure kind of a curl result, and its text: curl's own words and, when it has them, the
// detail of its error buffer.
HttpErrorKind kindOf(CURLcode code, const Transfer& t);
std::string failureText(CURLcode code, const Transfer& t);

// "https://host:port" of an absolute URL, lower-cased.
std::string originOf(std::string_view url);
bool isHttps(std::string_view url);

}  // namespace narvo::core::detail
