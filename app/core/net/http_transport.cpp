#include "app/core/net/http_transport.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

#include "app/core/async/main_thread.hpp"
#include "app/core/errors/http_error.hpp"

namespace narvo::core {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::optional<std::string> HttpHeaders::get(std::string_view name) const {
  for (const auto& [k, v] : fields_) {
    if (equalsIgnoringCase(k, name)) return v;
  }
  return std::nullopt;
}

void HttpHeaders::set(std::string name, std::string value) {
  remove(name);
  fields_.emplace_back(std::move(name), std::move(value));
}

void HttpHeaders::remove(std::string_view name) {
  std::erase_if(fields_, [&](const auto& f) { return equalsIgnoringCase(f.first, name); });
}

std::string percentEncode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

namespace {

using SteadyClock = std::chrono::steady_clock;

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// One exchange. Created on the main thread, then owned by the network thread until it is
// handed back to the main loop in the completion.
struct Transfer {
  std::uint64_t id = 0;
  TransportRequest request;
  std::unique_ptr<Completer<TransportReply>> completer;
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  TransportReply reply;
  std::exception_ptr sinkError;
  bool cancelled = false;
  SteadyClock::time_point started;
  SteadyClock::time_point lastActivity;
  std::optional<HttpErrorKind> timedOut;

  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    if (headerList) curl_slist_free_all(headerList);
  }
  bool connected() const {
    curl_off_t t = 0;
    return curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &t) == CURLE_OK && t > 0;
  }
};

std::string trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  t->lastActivity = SteadyClock::now();
  if (line.starts_with("HTTP/")) {
    // A new reply begins (after a redirect or a 100 Continue): only the last one's fields count.
    t->reply.headers = HttpHeaders();
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    t->reply.headers.add(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
  }
  return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view chunk(data, size * count);
  t->lastActivity = SteadyClock::now();
  long status = 0;
  curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
  if (t->request.sink && status >= 200 && status < 300) {
    try {
      t->request.sink(chunk);
    } catch (...) {
      t->sinkError = std::current_exception();
      return CURL_WRITEFUNC_ERROR;
    }
  } else {
    t->reply.body.append(chunk);
  }
  return chunk.size();
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
  auto* t = static_cast<Transfer*>(user);
  if (ulnow > 0) t->lastActivity = SteadyClock::now();
  return 0;
}

HttpErrorKind kindOf(CURLcode code, const Transfer& t) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return t.connected() ? HttpErrorKind::receiveTimeout : HttpErrorKind::connectionTimeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return HttpErrorKind::connectionError;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return HttpErrorKind::badCertificate;
    default:
      return HttpErrorKind::unknown;
  }
}

}  // namespace

struct HttpTransport::Impl {
  CURLM* multi = nullptr;
  std::thread thread;
  mutable std::mutex mutex;
  std::deque<std::unique_ptr<Transfer>> incoming;  // under mutex
  std::vector<std::uint64_t> cancels;             // under mutex
  bool stopping = false;                           // under mutex
  std::atomic<std::size_t> active{0};
  bool reuse = true;
  std::uint64_t nextId = 1;  // main thread
  // Network thread only.
  std::list<std::unique_ptr<Transfer>> running;

  void wake() { curl_multi_wakeup(multi); }

  void start(Transfer& t) {
    const TransportRequest& r = t.request;
    CURL* e = curl_easy_init();
    t.easy = e;
    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    if (!reuse) curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!r.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, r.caFile.c_str());
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max<long long>(1, r.connectTimeout.count())));
    if (r.receiveTimeout.count() > 0) {
      // A backstop for the idle check of the loop, which needs curl's connect time to start.
      long seconds = static_cast<long>(std::chrono::ceil<std::chrono::seconds>(r.receiveTimeout).count()) + 1;
      curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
      curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, seconds);
    }
    if (r.maxRedirects > 0) {
      curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
      curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(r.maxRedirects));
      // Keep the method and body across 301/302/303 as the request asked for them.
      curl_easy_setopt(e, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
    }
    if (r.method == "GET") {
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (r.method == "HEAD") {
      curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
      curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    }
    if (!r.body.empty() || r.method == "POST" || r.method == "PUT" || r.method == "PATCH") {
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
    }
    for (const auto& [name, value] : r.headers.fields()) {
      std::string line = value.empty() ? name + ";" : name + ": " + value;
      t.headerList = curl_slist_append(t.headerList, line.c_str());
    }
    // curl would add "Expect: 100-continue" to larger bodies and wait for it.
    t.headerList = curl_slist_append(t.headerList, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    t.started = t.lastActivity = SteadyClock::now();
    curl_multi_add_handle(multi, e);
  }

  // Hands the outcome back to the main loop, with the completer that only the main thread may
  // touch.
  void finish(std::unique_ptr<Transfer> t, CURLcode code) {
    curl_multi_remove_handle(multi, t->easy);
    std::exception_ptr error;
    if (t->cancelled) {
      error = std::make_exception_ptr(HttpError(HttpErrorKind::cancelled, "The request was cancelled"));
    } else if (t->timedOut) {
      error = std::make_exception_ptr(HttpError(*t->timedOut, *t->timedOut == HttpErrorKind::sendTimeout
                                                                    ? "Sending the request took too long"
                                                                    : "No data received within the time limit"));
    } else if (t->sinkError) {
      error = t->sinkError;
    } else if (code != CURLE_OK) {
      error = std::make_exception_ptr(HttpError(kindOf(code, *t), curl_easy_strerror(code)));
    } else {
      long status = 0;
      curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
      t->reply.status = static_cast<int>(status);
      char* url = nullptr;
      if (curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) t->reply.effectiveUrl = url;
    }
    auto completer = std::move(t->completer);
    TransportReply reply = std::move(t->reply);
    t.reset();
    --active;
    postToMainLoop([completer = std::move(completer), reply = std::move(reply), error]() mutable {
      if (error) completer->fail(error);
      else completer->complete(std::move(reply));
    });
  }

  void abort(std::list<std::unique_ptr<Transfer>>::iterator it) {
    std::unique_ptr<Transfer> t = std::move(*it);
    running.erase(it);
    finish(std::move(t), CURLE_ABORTED_BY_CALLBACK);
  }

  void checkLimits() {
    auto now = SteadyClock::now();
    for (auto it = running.begin(); it != running.end();) {
      Transfer& t = **it;
      auto next = std::next(it);
      if (t.connected()) {
        curl_off_t connectUs = 0;
        curl_easy_getinfo(t.easy, CURLINFO_CONNECT_TIME_T, &connectUs);
        auto connectedAt = t.started + std::chrono::microseconds(connectUs);
        auto idleSince = std::max(t.lastActivity, connectedAt);
        curl_off_t uploaded = 0;
        curl_easy_getinfo(t.easy, CURLINFO_SIZE_UPLOAD_T, &uploaded);
        bool sending = static_cast<std::size_t>(uploaded) < t.request.body.size();
        if (sending && t.request.sendTimeout && now - connectedAt > *t.request.sendTimeout) {
          t.timedOut = HttpErrorKind::sendTimeout;
        } else if (t.request.receiveTimeout.count() > 0 && now - idleSince > t.request.receiveTimeout) {
          t.timedOut = HttpErrorKind::receiveTimeout;
        }
        if (t.timedOut) abort(it);
      }
      it = next;
    }
  }

  void loop() {
    for (;;) {
      std::deque<std::unique_ptr<Transfer>> fresh;
      std::vector<std::uint64_t> cancelIds;
      {
        std::lock_guard lock(mutex);
        if (stopping) break;
        fresh.swap(incoming);
        cancelIds.swap(cancels);
      }
      for (auto& t : fresh) {
        if (std::find(cancelIds.begin(), cancelIds.end(), t->id) != cancelIds.end()) t->cancelled = true;
        start(*t);
        running.push_back(std::move(t));
      }
      for (auto id : cancelIds) {
        auto it = std::find_if(running.begin(), running.end(), [&](auto& t) { return t->id == id; });
        if (it != running.end()) {
          (*it)->cancelled = true;
          abort(it);
        }
      }
      int stillRunning = 0;
      curl_multi_perform(multi, &stillRunning);
      while (CURLMsg* msg = curl_multi_info_read(multi, &stillRunning)) {
        if (msg->msg != CURLMSG_DONE) continue;
        auto it = std::find_if(running.begin(), running.end(), [&](auto& t) { return t->easy == msg->easy_handle; });
        if (it == running.end()) continue;
        std::unique_ptr<Transfer> t = std::move(*it);
        running.erase(it);
        finish(std::move(t), msg->data.result);
      }
      checkLimits();
      // Idle limits are checked at least every 25 ms while transfers run.
      curl_multi_poll(multi, nullptr, 0, running.empty() ? 1000 : 25, nullptr);
    }
  }
};

HttpTransport& HttpTransport::shared() {
  static HttpTransport* transport = new HttpTransport();
  return *transport;
}

HttpTransport::HttpTransport(Options options) : impl_(std::make_unique<Impl>()) {
  static CurlGlobal global;
  impl_->reuse = options.reuseConnections;
  impl_->multi = curl_multi_init();
  impl_->thread = std::thread([impl = impl_.get()] { impl->loop(); });
}

HttpTransport::~HttpTransport() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake();
  impl_->thread.join();
  // Back on the main thread: fail what never finished.
  auto failAll = [](auto& transfers) {
    for (auto& t : transfers) {
      if (t->completer) {
        t->completer->fail(std::make_exception_ptr(HttpError(HttpErrorKind::cancelled, "The HTTP client stopped")));
      }
    }
    transfers.clear();
  };
  for (auto& t : impl_->running) curl_multi_remove_handle(impl_->multi, t->easy);
  failAll(impl_->running);
  failAll(impl_->incoming);
  curl_multi_cleanup(impl_->multi);
}

std::size_t HttpTransport::activeTransfers() const { return impl_->active.load(); }

Task<TransportReply> HttpTransport::send(TransportRequest request) {
  auto t = std::make_unique<Transfer>();
  t->id = impl_->nextId++;
  t->completer = std::make_unique<Completer<TransportReply>>();
  Task<TransportReply> task = t->completer->task();
  CancellationToken token = request.cancel;
  t->request = std::move(request);
  std::uint64_t id = t->id;
  ++impl_->active;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->incoming.push_back(std::move(t));
  }
  impl_->wake();
  CancellationRegistration registration;
  if (token.canBeCancelled()) {
    Impl* impl = impl_.get();
    registration = token.onCancel([impl, id] {
      {
        std::lock_guard lock(impl->mutex);
        impl->cancels.push_back(id);
      }
      impl->wake();
    });
  }
  // Keeps the cancellation hooked up for as long as the transfer runs.
  TransportReply reply = co_await task;
  co_return reply;
}

}  // namespace narvo::core
