/*
 * Serves, revalidates and stores GET replies at three points of a request's path. onRequest looks
 * the key up and either returns a ready reply, adds the entry's validators to the request, or
 * passes it on. onResponse stores what the directives allow. A 304 arrives in onError as a
 * failure, where its fields are merged into the entry and the entry becomes the answer. All three
 * must derive the same key for one request, so keyFor may use only parts that stay unchanged in
 * between.
 */
#include "app/core/net/response_cache_hook.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>

#include "app/core/net/http_failure.hpp"
#include "app/core/net/http_headers.hpp"
#include "app/core/net/http_hook.hpp"

namespace narvo::core {

namespace {

using std::chrono::seconds;

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct Directives {
  bool noStore = false;
  bool noCache = false;
  std::optional<std::int64_t> maxAge;
  bool any = false;
};

// Gathers all cache-control fields: flags add up, and a later valid max-age replaces an earlier
// one. The field's presence alone sets any, even if no directive in it is known here.
Directives directivesOf(const HttpHeaders& headers) {
  Directives d;
  for (const auto& [name, value] : headers.fields()) {
    if (!equalsIgnoringCase(name, "cache-control")) continue;
    d.any = true;
    std::string v = lower(value);
    std::size_t pos = 0;
    while (pos < v.size()) {
      std::size_t end = v.find(',', pos);
      if (end == std::string::npos) end = v.size();
      std::string item = v.substr(pos, end - pos);
      item.erase(0, item.find_first_not_of(" \t"));
      // For a blank item the erase above empties the string; npos + 1 then wraps to 0, so this
      // erase stays in range.
      item.erase(item.find_last_not_of(" \t") + 1);
      if (item == "no-store") d.noStore = true;
      else if (item == "no-cache") d.noCache = true;
      else if (item.starts_with("max-age=")) {
        std::string n = item.substr(8);
        if (!n.empty() && n.front() == '"') n = n.substr(1, n.size() - 2);
        if (!n.empty() && std::all_of(n.begin(), n.end(), ::isdigit)) {
          // Twelve digits keep stoll from overflowing: max-age=99999999999999 is read as
          // 999999999999 and capped at 2147483647.
          d.maxAge = std::min<std::int64_t>(std::stoll(n.substr(0, 12)), INT32_MAX);
        }
      }
      pos = end + 1;
    }
  }
  return d;
}

std::optional<std::int64_t> httpDate(const HttpHeaders& headers, std::string_view name) {
  auto v = headers.get(name);
  if (!v) return std::nullopt;
  // curl_getdate returns -1 for text it cannot parse, so "expires: 0" ends up as no date.
  time_t t = curl_getdate(v->c_str(), nullptr);
  if (t == -1) return std::nullopt;
  return static_cast<std::int64_t>(t);
}

bool hasValidator(const HttpHeaders& h) { return h.contains("etag") || h.contains("last-modified"); }

// Freshness lifetime in seconds (RFC 9111 4.2.1), 0 without explicit information.
std::int64_t freshnessLifetime(const HttpHeaders& h) {
  Directives d = directivesOf(h);
  // max-age wins over expires even when it is 0.
  if (d.maxAge) return *d.maxAge;
  auto expires = httpDate(h, "expires");
  if (h.contains("expires") && !expires) return 0;  // an invalid date means already expired
  if (expires) {
    auto date = httpDate(h, "date");
    // Expires at 1000 with date 400 gives 600 seconds. A missing date gives 0, and an expires
    // before date is clamped to 0.
    return std::max<std::int64_t>(0, *expires - date.value_or(*expires));
  }
  return 0;
}

}  // namespace

std::string ResponseCacheHook::keyFor(const HttpRequest& request) const {
  std::string key = client_.urlFor(request);
  if (auto token = request.headers.get("auth-token")) key += "\n" + *token;
  if (auto auth = request.headers.get("authorization")) key += "\n" + *auth;
  return key;
}

bool ResponseCacheHook::applies(const HttpRequest& request) const {
  // An entry keeps its body as text only, so requests with a sink or a bytes body bypass the
  // cache.
  if (request.method != "GET" || request.sink || request.replyBody == ReplyBody::bytes) return false;
  return !request.cachePolicy || request.cachePolicy->mode == CachePolicy::Mode::standard;
}

HttpReply ResponseCacheHook::replyFrom(const ResponseStore::Entry& entry, HttpRequest request) const {
  HttpReply reply;
  reply.statusCode = entry.statusCode;
  reply.headers = entry.headers;
  reply.request = std::move(request);
  setReplyText(reply, entry.body);
  reply.fromCache = true;
  return reply;
}

Task<HttpHook::RequestStep> ResponseCacheHook::onRequest(HttpRequest request) {
  if (!applies(request)) co_return RequestStep{std::move(request), std::nullopt};
  const std::string key = keyFor(request);
  const ResponseStore::Entry* entry = store_.find(key);
  if (!entry) co_return RequestStep{std::move(request), std::nullopt};
  const CachePolicy policy = request.cachePolicy.value_or(CachePolicy{});
  const auto now = clock_.now();
  const auto resident = std::chrono::duration_cast<seconds>(now - entry->storedAt);
  if (resident >= policy.maxAge) {
    // This destroys what entry points to, so entry must not be read afterwards.
    store_.remove(key);
    co_return RequestStep{std::move(request), std::nullopt};
  }
  Directives requestDirectives = directivesOf(request.headers);
  Directives replyDirectives = directivesOf(entry->headers);
  // Age on arrival plus time held here: initialAge 30 and 50 seconds since requestedAt make 80,
  // stale under max-age=60 but fresh under max-age=100.
  const auto age = entry->initialAge + std::chrono::duration_cast<seconds>(now - entry->requestedAt);
  bool fresh = !requestDirectives.noCache && !replyDirectives.noCache &&
               age.count() < freshnessLifetime(entry->headers);
  if (fresh) {
    // The request is copied here because the step below still moves from it.
    HttpReply answer = replyFrom(*entry, request);
    co_return RequestStep{std::move(request), std::move(answer)};
  }
  // Validators the caller set itself are kept. An entry without any sends the request out
  // unconditionally.
  if (auto etag = entry->headers.get("etag"); etag && !request.headers.contains("if-none-match")) {
    request.headers.set("if-none-match", *etag);
  }
  if (auto modified = entry->headers.get("last-modified"); modified && !request.headers.contains("if-modified-since")) {
    request.headers.set("if-modified-since", *modified);
  }
  co_return RequestStep{std::move(request), std::nullopt};
}

Task<HttpReply> ResponseCacheHook::onResponse(HttpReply reply) {
  const HttpRequest& request = reply.request;
  // Storing a cached reply again would reset storedAt and so prolong the entry past its cap.
  if (reply.fromCache || !applies(request)) co_return reply;
  Directives requestDirectives = directivesOf(request.headers);
  Directives d = directivesOf(reply.headers);
  const std::string key = keyFor(request);
  // An absent vary compares unequal to "*" and passes. The last condition asks for some caching
  // information, since an entry with neither lifetime nor validator could never be used.
  bool storable = (reply.statusCode == 200 || reply.statusCode == 203) && !d.noStore && !requestDirectives.noStore &&
                  reply.headers.get("vary") != std::optional<std::string>("*") &&
                  (d.any || reply.headers.contains("expires") || hasValidator(reply.headers));
  if (!storable) {
    // Only a no-store reply drops the older entry; other replies that cannot be stored leave it in
    // place.
    if (d.noStore) store_.remove(key);
    co_return reply;
  }
  ResponseStore::Entry entry;
  entry.statusCode = reply.statusCode;
  entry.headers = reply.headers;
  entry.body = reply.text;
  entry.storedAt = clock_.now();
  entry.requestedAt = entry.storedAt;
  if (auto age = reply.headers.get("age")) {
    try {
      // stoll throws on text that is not a number or is out of range; initialAge then stays 0.
      entry.initialAge = seconds(std::stoll(*age));
    } catch (const std::exception&) {
    }
  }
  store_.put(key, std::move(entry));
  co_return reply;
}

Task<HttpReply> ResponseCacheHook::onError(HttpFailure failure) {
  const HttpRequest& request = failure.request();
  if (failure.reply() && failure.reply()->statusCode == 304 && applies(request)) {
    const std::string key = keyFor(request);
    if (const ResponseStore::Entry* entry = store_.find(key)) {
      // The 304's fields update the stored ones (RFC 9111 4.3.4).
      ResponseStore::Entry updated = *entry;
      for (const auto& [name, value] : failure.reply()->headers.fields()) {
        // The stored body is kept, so the fields describing it stay too.
        if (equalsIgnoringCase(name, "content-length") || equalsIgnoringCase(name, "content-type")) continue;
        updated.headers.set(name, value);
      }
      // The age restarts from now, while storedAt keeps its old value for the check against
      // policy.maxAge.
      updated.requestedAt = clock_.now();
      updated.initialAge = seconds(0);
      // Built before the put below, which moves updated away.
      HttpReply answer = replyFrom(updated, request);
      // Revalidation does not extend the entry's one-day cap.
      store_.put(key, std::move(updated));
      co_return answer;
    }
  }
  throw failure;
}

}  // namespace narvo::core
