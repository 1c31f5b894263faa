#include "app/core/net/http_transport.hpp"

#include <curl/curl.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

#include "app/core/async/completer.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/errors/http_error.hpp"
#include "app/core/net/curl_global.hpp"
#include "app/core/net/curl_handles.hpp"
#include "app/core/net/http_transfer.hpp"
#include "app/core/net/idle_connections.hpp"
#include "app/core/net/sink_pump.hpp"
#include "app/core/net/transfer.hpp"
#include "app/core/net/waker.hpp"

namespace narvo::core {

using detail::CurlGlobal;
using detail::failureText;
using detail::IdleConnections;
using detail::isHttps;
using detail::kindOf;
using detail::onBody;
using detail::onHeader;
using detail::onTransferInfo;
using detail::originOf;
using detail::postProgress;
using detail::SinkPump;
using detail::SteadyClock;
using detail::Transfer;
using detail::Waker;

struct HttpTransport::Impl {
  IdleConnections idle;  // network thread only; outlives the connections of `multi`
  CurlMulti multi;
  std::shared_ptr<Waker> waker = std::make_shared<Waker>();
  std::thread thread;
  mutable std::mutex mutex;
  std::deque<std::unique_ptr<Transfer>> incoming;  // under mutex
  std::vector<std::uint64_t> cancels;             // under mutex
  bool stopping = false;                           // under mutex
  // Shared with sink threads, which end transfers after the transport may be gone.
  std::shared_ptr<std::atomic<std::size_t>> active = std::make_shared<std::atomic<std::size_t>>(0);
  Options options;
  std::uint64_t nextId = 1;  // main thread
  // Network thread only.
  std::list<std::unique_ptr<Transfer>> running;
  SteadyClock::time_point lastBusy = SteadyClock::now(), lastIdleCheck = lastBusy;

  void wake() { waker->wake(); }

  void check(CURLcode code, const char* what) {
    if (code != CURLE_OK) throw HttpError(HttpErrorKind::unknown, std::string(what) + ": " + curl_easy_strerror(code));
  }

  // Sets the easy handle up for the transfer's current hop and adds it. Throws on failure.
  void start(Transfer& t) {
    const TransportRequest& r = t.request;
    if (!t.easy) {
      t.easy.reset(curl_easy_init());
      if (!t.easy) throw HttpError(HttpErrorKind::unknown, "curl could not create a transfer");
    } else {
      curl_easy_reset(t.easy.get());
    }
    CURL* e = t.easy.get();
    t.errorText[0] = '\0';
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
    check(curl_easy_setopt(e, CURLOPT_URL, r.url.c_str()), "The URL was not accepted");
    check(curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https"), "http and https");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    if (!options.reuseConnections) curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(e, CURLOPT_MAXAGE_CONN, static_cast<long>(options.maxIdle.count()));
    IdleConnections::track(e, &idle);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!r.caFile.empty()) check(curl_easy_setopt(e, CURLOPT_CAINFO, r.caFile.c_str()), "The CA bundle");
    if (!r.connectTo.empty() && !t.connectToList) {
      for (const std::string& entry : r.connectTo) {
        if (!t.connectToList.append(entry)) throw HttpError(HttpErrorKind::unknown, "Out of memory for the connect-to list");
      }
    }
    if (t.connectToList) curl_easy_setopt(e, CURLOPT_CONNECT_TO, t.connectToList.get());
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    // Streamed bodies (downloads, guides) in larger pieces: fewer hand-overs to the sink.
    if (t.pump || t.inlineSink) curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L << 10);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max<long long>(1, r.connectTimeout.count())));
    if (r.receiveTimeout.count() > 0) {
      // A backstop for the idle check of the loop, which needs curl's connect time to start.
      // curl does not check the speed of a paused transfer.
      long seconds = static_cast<long>(std::chrono::ceil<std::chrono::seconds>(r.receiveTimeout).count()) + 1;
      curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
      curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, seconds);
    }
    // Redirects are followed by finish(), which applies the method and downgrade rules.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    if (r.method == "GET") {
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (r.method == "HEAD") {
      curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (r.method != "POST") {
      curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    }
    if (!r.body.empty() || r.method == "POST" || r.method == "PUT" || r.method == "PATCH") {
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
    }
    t.headerList.reset();
    auto append = [&](const std::string& line) {
      if (!t.headerList.append(line)) throw std::bad_alloc();
    };
    for (const auto& [name, value] : r.headers.fields()) append(value.empty() ? name + ";" : name + ": " + value);
    // curl would add "Expect: 100-continue" to larger bodies and wait for it.
    append("Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onTransferInfo);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    t.lastActivity = SteadyClock::now();
    if (CURLMcode code = curl_multi_add_handle(multi.get(), e); code != CURLM_OK) {
      throw HttpError(HttpErrorKind::unknown, std::string("curl could not start the transfer: ") + curl_multi_strerror(code));
    }
    t.added = true;
  }

  // The first hop, on the network thread: prepares the body's destination.
  void begin(Transfer& t) {
    t.started = t.lastActivity = t.lastProgress = SteadyClock::now();
    if (t.request.onProgress) t.progress = std::make_shared<ProgressReport>(std::move(t.request.onProgress));
    if (t.request.sink && t.request.sinkInline) {
      t.inlineSink = std::move(t.request.sink);
    } else if (t.request.sink) {
      t.pump = SinkPump::start(std::move(t.request.sink), t.request.sinkQueueBytes, [w = waker] { w->wake(); });
    } else if (t.request.paddedBody) {
      t.padded = std::make_unique<PaddedBytes>();
    }
    start(t);
  }

  void detachEasy(Transfer& t) {
    if (t.added) curl_multi_remove_handle(multi.get(), t.easy.get());
    t.added = false;
  }

  // Sets the next hop up after a redirect reply; false when the transfer ends here instead.
  bool follow(Transfer& t) {
    char* location = nullptr;
    if (curl_easy_getinfo(t.easy.get(), CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location) return false;
    std::string next = location;
    long status = t.status();
    if (++t.hops > t.request.maxRedirects) {
      t.fail(std::make_exception_ptr(HttpError(
          HttpErrorKind::unknown, "More than " + std::to_string(t.request.maxRedirects) + " redirects")));
      return false;
    }
    if (isHttps(t.request.url) && !isHttps(next)) {
      t.fail(std::make_exception_ptr(
          HttpError(HttpErrorKind::refused, "Refused a redirect from https to an insecure address")));
      return false;
    }
    TransportRequest& r = t.request;
    bool toGet = (status == 303 && r.method != "HEAD" && r.method != "GET") ||
                 ((status == 301 || status == 302) && r.method == "POST");
    if (toGet) {
      r.method = "GET";
      r.body.clear();
      r.headers.remove("content-type");
      r.headers.remove("content-length");
    }
    if (originOf(next) != originOf(r.url)) {
      r.headers.remove("authorization");
      r.headers.remove("cookie");
    }
    r.url = std::move(next);
    detachEasy(t);
    t.reply = TransportReply();
    t.redirect = false;
    start(t);
    return true;
  }

  // Ends a transfer: hands the outcome to the main loop, with the completer that only the main
  // thread may touch; a streamed body's completion waits for its sink to take the last piece.
  void finish(std::unique_ptr<Transfer> t, CURLcode code) {
    std::exception_ptr error;
    try {
      if (t->cancelled) {
        error = std::make_exception_ptr(OperationCancelled("The request was cancelled"));
      } else if (t->timedOut) {
        const char* text = *t->timedOut == HttpErrorKind::sendTimeout     ? "Sending the request took too long"
                           : *t->timedOut == HttpErrorKind::totalTimeout ? "The request did not finish within its time limit"
                                                                           : "No data received within the time limit";
        error = std::make_exception_ptr(HttpError(*t->timedOut, text));
      } else if (t->failure) {
        error = t->failure;
      } else if (code != CURLE_OK) {
        error = std::make_exception_ptr(HttpError(kindOf(code, *t), failureText(code, *t)));
      } else if (t->redirect) {
        if (follow(*t)) {
          running.push_back(std::move(t));
          return;
        }
        error = t->failure;
      }
      if (!error) {
        t->reply.status = static_cast<int>(t->status());
        char* url = nullptr;
        if (curl_easy_getinfo(t->easy.get(), CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) t->reply.effectiveUrl = url;
        if (t->padded && t->reply.status >= 200 && t->reply.status < 300) {
          t->reply.bytes = std::shared_ptr<PaddedBytes>(std::move(t->padded));
        }
        postProgress(*t, t->received(), SteadyClock::now());
      }
    } catch (...) {
      if (!error) error = std::current_exception();
    }
    if (t->easy) detachEasy(*t);
    deliver(std::move(t), error);
  }

  void deliver(std::unique_ptr<Transfer> t, std::exception_ptr error) {
    auto done = [completer = std::move(t->completer), reply = std::move(t->reply), progress = std::move(t->progress),
                 active = active](std::exception_ptr error) mutable {
      --*active;
      postToMainLoop([completer = std::move(completer), reply = std::move(reply), progress = std::move(progress),
                      error]() mutable {
        if (error) completer->fail(error);
        else completer->complete(std::move(reply));
      });
    };
    std::shared_ptr<SinkPump> pump = std::move(t->pump);
    t.reset();
    if (!pump) {
      done(error);
      return;
    }
    // Bytes that arrived before a transfer broke still reach the sink (a cut download resumes
    // from them, a cut list may still be usable); only a cancelled transfer drops them.
    bool cancelled = false;
    if (error) {
      try {
        std::rethrow_exception(error);
      } catch (const OperationCancelled&) {
        cancelled = true;
      } catch (...) {
      }
    }
    pump->close(cancelled, [done = std::move(done), error](std::exception_ptr sinkError) mutable {
      done(error ? error : sinkError);
    });
  }

  void fail(std::unique_ptr<Transfer> t, std::exception_ptr error) {
    if (!t->failure) t->failure = std::move(error);
    finish(std::move(t), CURLE_ABORTED_BY_CALLBACK);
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
      if (t.request.totalTimeout && now - t.started > *t.request.totalTimeout) {
        t.timedOut = HttpErrorKind::totalTimeout;
      } else if (t.connected() && !t.paused) {
        curl_off_t connectUs = 0;
        curl_easy_getinfo(t.easy.get(), CURLINFO_CONNECT_TIME_T, &connectUs);
        auto connectedAt = t.started + std::chrono::microseconds(connectUs);
        auto idleSince = std::max(t.lastActivity, connectedAt);
        curl_off_t uploaded = 0;
        curl_easy_getinfo(t.easy.get(), CURLINFO_SIZE_UPLOAD_T, &uploaded);
        bool sending = static_cast<std::size_t>(uploaded) < t.request.body.size();
        if (sending && t.request.sendTimeout && now - connectedAt > *t.request.sendTimeout) {
          t.timedOut = HttpErrorKind::sendTimeout;
        } else if (t.request.receiveTimeout.count() > 0 && now - idleSince > t.request.receiveTimeout) {
          t.timedOut = HttpErrorKind::receiveTimeout;
        }
      }
      if (t.timedOut) abort(it);
      it = next;
    }
  }

  // Paused transfers whose sink has room again go on; those whose sink failed end.
  void resumePaused() {
    for (auto it = running.begin(); it != running.end();) {
      Transfer& t = **it;
      auto next = std::next(it);
      if (t.paused && t.pump->roomy()) {
        if (auto error = t.pump->error()) {
          t.fail(error);
          abort(it);
        } else {
          t.paused = false;
          t.lastActivity = SteadyClock::now();
          // May call onBody at once, which may pause again.
          curl_easy_pause(t.easy.get(), CURLPAUSE_CONT);
        }
      }
      it = next;
    }
  }

  void takeNew() {
    std::deque<std::unique_ptr<Transfer>> fresh;
    std::vector<std::uint64_t> cancelIds;
    {
      std::lock_guard lock(mutex);
      fresh.swap(incoming);
      cancelIds.swap(cancels);
    }
    for (auto& t : fresh) {
      if (std::find(cancelIds.begin(), cancelIds.end(), t->id) != cancelIds.end()) {
        t->cancelled = true;  // never sent
        finish(std::move(t), CURLE_OK);
        continue;
      }
      try {
        begin(*t);
        running.push_back(std::move(t));
      } catch (...) {
        fail(std::move(t), std::current_exception());
      }
    }
    for (auto id : cancelIds) {
      auto it = std::find_if(running.begin(), running.end(), [&](auto& t) { return t->id == id; });
      if (it != running.end()) {
        (*it)->cancelled = true;
        abort(it);
      }
    }
  }

  void takeDone() {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      CURL* easy = msg->easy_handle;
      CURLcode code = msg->data.result;
      auto it = std::find_if(running.begin(), running.end(), [&](auto& t) { return t->easy.get() == easy; });
      if (it == running.end()) continue;
      std::unique_ptr<Transfer> t = std::move(*it);
      running.erase(it);
      finish(std::move(t), code);
    }
  }

  void loop() {
    for (;;) {
      {
        std::lock_guard lock(mutex);
        if (stopping) break;
      }
      // One failing step (out of memory, most likely) must not end the thread and with it
      // every transfer: what it was doing fails, the loop goes on.
      try {
        takeNew();
        resumePaused();
        int stillRunning = 0;
        curl_multi_perform(multi.get(), &stillRunning);
        takeDone();
        checkLimits();
        if (!running.empty()) lastBusy = SteadyClock::now();
        else if (closeIdleConnections()) continue;
      } catch (...) {
        failAllRunning(std::current_exception());
      }
      // Idle limits are checked at least every 25 ms while transfers run.
      long wait = 1000;
      if (!running.empty()) wait = 25;
      else if (!idle.empty()) wait = std::clamp<long>(static_cast<long>(options.idleCheckInterval.count()), 1, 1000);
      curl_multi_poll(multi.get(), nullptr, 0, wait, nullptr);
    }
  }

  // While no transfer runs: true when the kept connections were dropped, because a server
  // closed one or they were unused for maxIdle. libcurl closes a connection only when a transfer
  // looks at it, so a fresh transfer set (no transfer is in the old one) drops them at once.
  bool closeIdleConnections() {
    const auto now = SteadyClock::now();
    if (idle.empty() || now - lastIdleCheck < options.idleCheckInterval) return false;
    lastIdleCheck = now;
    if (!idle.anyClosedByPeer() && now - lastBusy < options.maxIdle) return false;
    CurlMulti fresh = newMulti(options);
    {
      std::lock_guard lock(waker->mutex);
      waker->multi = fresh.get();
    }
    multi = std::move(fresh);
    return true;
  }

  static CurlMulti newMulti(const Options& options) {
    CurlMulti multi(curl_multi_init());
    if (!multi) throw std::runtime_error("curl could not create its transfer set");
    if (options.maxHostConnections > 0)
      curl_multi_setopt(multi.get(), CURLMOPT_MAX_HOST_CONNECTIONS, options.maxHostConnections);
    if (options.maxTotalConnections > 0)
      curl_multi_setopt(multi.get(), CURLMOPT_MAX_TOTAL_CONNECTIONS, options.maxTotalConnections);
    return multi;
  }

  // The last resort of the loop: nothing is known about which transfer broke.
  void failAllRunning(std::exception_ptr error) noexcept {
    while (!running.empty()) {
      std::unique_ptr<Transfer> t = std::move(running.front());
      running.pop_front();
      try {
        fail(std::move(t), error);
      } catch (...) {
      }
    }
  }
};

HttpTransport& HttpTransport::shared() {
  static HttpTransport* transport = new HttpTransport();
  return *transport;
}

HttpTransport::HttpTransport(Options options) : impl_(std::make_unique<Impl>()) {
  static CurlGlobal global;
  impl_->options = options;
  impl_->multi = Impl::newMulti(options);
  impl_->waker->multi = impl_->multi.get();
  impl_->thread = std::thread([impl = impl_.get()] {
    pthread_setname_np(pthread_self(), "narvo-net");
    impl->loop();
  });
}

HttpTransport::~HttpTransport() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake();
  impl_->thread.join();
  {
    std::lock_guard lock(impl_->waker->mutex);
    impl_->waker->multi = nullptr;
  }
  // Back on the main thread: fail what never finished.
  auto failAll = [](auto& transfers) {
    for (auto& t : transfers) {
      if (t->pump) t->pump->close(true, [](std::exception_ptr) {});
      if (t->completer) t->completer->fail(std::make_exception_ptr(OperationCancelled("The HTTP client stopped")));
    }
    transfers.clear();
  };
  for (auto& t : impl_->running) {
    if (t->added) curl_multi_remove_handle(impl_->multi.get(), t->easy.get());
  }
  failAll(impl_->running);
  failAll(impl_->incoming);
  impl_->multi.reset();  // after the easy handles it held
}

std::size_t HttpTransport::activeTransfers() const { return impl_->active->load(); }

Task<TransportReply> HttpTransport::send(TransportRequest request) {
  // The network thread may start a queued transfer before the cancel hook below is in place, so
  // a request cancelled beforehand is refused here and never reaches the server.
  if (request.cancel.isCancelled()) throw OperationCancelled("The request was cancelled");
  auto t = std::make_unique<Transfer>();
  t->id = impl_->nextId++;
  t->completer = std::make_unique<Completer<TransportReply>>();
  Task<TransportReply> task = t->completer->task();
  CancellationToken token = request.cancel;
  t->request = std::move(request);
  std::uint64_t id = t->id;
  ++*impl_->active;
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
  // Keeps the cancellation hooked up for as long as the transfer runs. Moved: a big reply is
  // never copied on its way out.
  co_return co_await std::move(task);
}

}  // namespace narvo::core