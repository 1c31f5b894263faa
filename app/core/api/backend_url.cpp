/*
 * Chooses the base address that backend requests start from. A value from the process environment
 * is tried first, then the one compiled in, and both go through the same check of scheme, host and
 * shape. A literal address is the last resort, so the caller gets a string even when both are
 * refused.
 */
#include "app/core/api/backend_url.hpp"

#include <cctype>
#include <cstdlib>

#include "app/core/log/logger.hpp"

#ifndef NARVO_BACKEND_URL
#define NARVO_BACKEND_URL "https://api.narvo.example/"
#endif

namespace narvo::core {

namespace {
// Only digits and dots may follow the prefix, because a name such as 127.example.com also starts
// with "127." and could resolve to another machine.
bool isLoopbackHost(std::string_view host) {
  if (host == "localhost" || host == "[::1]") return true;
  if (!host.starts_with("127.")) return false;
  int dots = 0;
  for (char c : host) {
    if (c == '.') ++dots;
    else if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return dots == 3;
}
}  // namespace

std::optional<std::string> acceptedBackendUrl(std::string_view url) {
  std::string_view rest;
  bool secure = false;
  if (url.starts_with("https://")) {
    rest = url.substr(8);
    secure = true;
  } else if (url.starts_with("http://")) {
    rest = url.substr(7);
  } else {
    return std::nullopt;
  }
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
  if (rest.find_first_of("?#") != std::string_view::npos) return std::nullopt;
  std::string_view host = authority;
  if (host.starts_with("[")) {
    // Without a closing bracket find() gives npos, npos + 1 wraps to 0, and the empty host is
    // refused below.
    host = host.substr(0, host.find(']') + 1);
  } else if (auto colon = host.rfind(':'); colon != std::string_view::npos) {
    host = host.substr(0, colon);
  }
  if (host.empty()) return std::nullopt;
  if (!secure && !isLoopbackHost(host)) return std::nullopt;
  std::string out(url);
  while (!out.empty() && out.back() == '/') out.pop_back();
  return out + "/";
}

std::string builtInBackendUrl() {
  return acceptedBackendUrl(NARVO_BACKEND_URL).value_or("https://api.narvo.example/");
}

std::string backendBaseUrl() {
  // An empty variable counts as unset and falls through without a warning.
  if (const char* env = std::getenv(kBackendUrlVariable); env && *env) {
    if (auto url = acceptedBackendUrl(env)) return *url;
    Logger::warning(std::string(kBackendUrlVariable) + " ignorado: use https (http apenas para enderecos locais)",
                    "ApiClient");
  }
  return builtInBackendUrl();
}

}  // namespace narvo::core
