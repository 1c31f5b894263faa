/*
 * Runs an in-process HTTP or HTTPS server on the loopback address that answers from scripts set by
 * a test and records what clients sent. A request on a server thread is copied into a record,
 * stored, matched to an exact route and then to prefixes, and its reply goes out as a plain,
 * ranged, generated, file, slow or cut body. Test threads add routes and read records meanwhile,
 * so both sides go through one mutex. The port is bound before the listening thread begins, and
 * stopping joins that thread. Gzip bodies and short-lived certificates are made here too.
 */
#include "tests/support/http_server.hpp"

#include <httplib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <stdexcept>
#include <thread>

#include "tests/support/process.hpp"

namespace narvo::test {

namespace {
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}
// Feeds text to zlib repeat times, then makes one more pass without input to finish the stream, so
// a repeat of 1 runs the loop twice. Window bits of 16 + 15 ask for a gzip wrapper and the largest
// window.
std::string deflated(const std::string& text, std::size_t repeat) {
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY);
  std::string out;
  char buffer[1 << 16];
  for (std::size_t i = 0; i <= repeat; ++i) {
    bool last = i == repeat;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = last ? 0 : static_cast<uInt>(text.size());
    // A full output buffer may mean zlib holds more, so it is drained until a call leaves room;
    // stopping sooner would lose the tail.
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      out.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0 || z.avail_in > 0);
  }
  deflateEnd(&z);
  return out;
}

// "bytes=a-b" or "bytes=a-" against a body of size; nullopt when it is no single satisfiable range.
std::optional<std::pair<std::size_t, std::size_t>> singleRange(const std::string& header, std::size_t size) {
  if (header.rfind("bytes=", 0) != 0 || header.find(',') != std::string::npos) return std::nullopt;
  auto dash = header.find('-', 6);
  // A suffix range such as "bytes=-5" counts as no range, so the caller sends the whole body.
  if (dash == std::string::npos || dash == 6) return std::nullopt;
  // The numbers start after the 6 characters of "bytes=". "bytes=2-5" gives 2 and 5, both
  // inclusive; "bytes=7-" on 10 bytes gives 7 and 9.
  std::size_t first = std::stoull(header.substr(6, dash - 6));
  std::size_t last = dash + 1 < header.size() ? std::stoull(header.substr(dash + 1)) : size - 1;
  // An empty body ends here as well, since no first is below a size of 0. A last beyond the end is
  // clipped instead: "bytes=8-99" on 10 bytes gives 8 and 9.
  if (first >= size || last < first) return std::nullopt;
  return std::make_pair(first, std::min(last, size - 1));
}

// A file body, with its ranges when the reply is ranged.
void serveFile(const ScriptedReply& reply, const RecordedRequest& rec, httplib::Response& res) {
  // The content provider below runs after this function has returned, so it shares ownership of
  // the descriptor, which closes when the last copy of the lambda goes.
  auto fd = std::shared_ptr<int>(new int(::open(reply.file.c_str(), O_RDONLY | O_CLOEXEC)), [](int* f) {
    if (*f >= 0) ::close(*f);
    delete f;
  });
  struct stat st {};
  if (*fd < 0 || ::fstat(*fd, &st) != 0) {
    res.status = 500;
    return;
  }
  std::size_t size = static_cast<std::size_t>(st.st_size), first = 0, length = size;
  if (reply.ranged) {
    res.set_header("accept-ranges", "bytes");
    if (auto range = singleRange(rec.header("range"), size)) {
      res.status = 206;
      first = range->first;
      // Both ends are inclusive, hence the 1: bytes 2 to 5 are 4 bytes.
      length = range->second - range->first + 1;
      res.set_header("content-range", "bytes " + std::to_string(range->first) + "-" + std::to_string(range->second) +
                                          "/" + std::to_string(size));
    }
  }
  auto sent = reply.onFileBytesSent;
  // The offset counts from the start of the content sent, not of the file, so first is added.
  // pread may return less than wanted; the library then asks again from the new offset. A read
  // error or an early end of file returns false and ends the transfer.
  res.set_content_provider(length, reply.contentType, [fd, first, sent](std::size_t offset, std::size_t want, httplib::DataSink& sink) {
    char buffer[1 << 16];
    ssize_t n = ::pread(*fd, buffer, std::min(want, sizeof buffer), static_cast<off_t>(first + offset));
    if (n <= 0) return false;
    bool ok = sink.write(buffer, static_cast<std::size_t>(n));
    if (ok && sent) sent(static_cast<std::size_t>(n));
    return ok;
  });
}

}  // namespace

std::string gzipped(const std::string& text) { return deflated(text, 1); }

// Rounds up to whole blocks of 1 MiB: 1,500,000 bytes become 2 blocks, which decode to 2,097,152
// zeros. Only one block is ever in memory.
std::string gzipBomb(std::size_t decodedBytes) {
  std::size_t block = 1 << 20;
  std::string zeros(block, '\0');
  return deflated(zeros, (decodedBytes + block - 1) / block);
}

// Makes an authority, then a server key with its signing request, then signs that request with the
// authority. Each step reads files the one before it wrote, so the order is fixed, and dir must
// exist.
TestCertificates makeTestCertificates(const std::filesystem::path& dir, const std::vector<std::string>& names) {
  auto p = [&](const char* name) { return (dir / name).string(); };
  auto run = [](std::vector<std::string> argv) {
    ChildProcess child(std::move(argv));
    auto status = child.waitFor(std::chrono::seconds(20));
    // A time-out gives nullopt, which also differs from 0, so a hung tool throws just as a failed
    // one does.
    if (status != 0) throw std::runtime_error("openssl failed: " + child.stderrText());
  };
  run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
       p("ca.key"), "-out", p("ca.pem"), "-days", "1", "-subj", "/CN=Narvo Test CA"});
  run({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
       p("server.key"), "-out", p("server.csr"), "-subj", "/CN=localhost"});
  {
    FILE* f = std::fopen(p("ext.cnf").c_str(), "w");
    if (!f) throw std::runtime_error("cannot write ext.cnf");
    // The names go into an extension file because the signing step does not take them from the
    // request by default. A name "a.test" adds ",DNS:a.test" to the line.
    std::string san = "subjectAltName=IP:127.0.0.1,DNS:localhost";
    for (const std::string& name : names) san += ",DNS:" + name;
    std::fputs((san + "\n").c_str(), f);
    std::fclose(f);
  }
  run({"openssl", "x509", "-req", "-in", p("server.csr"), "-CA", p("ca.pem"), "-CAkey", p("ca.key"),
       "-CAcreateserial", "-out", p("server.pem"), "-days", "1", "-extfile", p("ext.cnf")});
  return TestCertificates{p("ca.pem"), p("server.pem"), p("server.key")};
}

// Lowering the name here matches the lower-cased keys stored when the request was recorded. If a
// header was repeated, one of its values is returned.
std::string RecordedRequest::header(const std::string& name) const {
  auto it = headers.find(lower(name));
  return it == headers.end() ? std::string() : it->second;
}

// Unlike header names, parameter names are matched with their case.
std::string RecordedRequest::param(const std::string& name) const {
  auto it = params.find(name);
  return it == params.end() ? std::string() : it->second;
}

// Holds either a handler or a queue of replies. A set handler takes precedence, and without one
// the queue must not be empty.
struct Route {
  std::deque<ScriptedReply> replies;
  ReplyHandler handler;
};

// Owns the library server through its base class, so plain and TLS servers share the code. The
// reference binds to what owned points to, so owned must stay declared before it.
struct LoopbackServer::Impl {
  std::unique_ptr<httplib::Server> owned;
  httplib::Server& server;
  explicit Impl(std::unique_ptr<httplib::Server> s) : owned(std::move(s)), server(*owned) {}
  std::thread thread;
  // Guards routes, prefixRoutes and requests, which server threads and test threads both touch.
  mutable std::mutex mutex;
  std::map<std::pair<std::string, std::string>, Route> routes;
  std::vector<std::pair<std::pair<std::string, std::string>, ReplyHandler>> prefixRoutes;
  std::vector<RecordedRequest> requests;

  // Records the request, then picks its answer; nullopt means that no route matched. Recording
  // comes first, so requests that end in 404 are listed and counted too.
  std::optional<ScriptedReply> replyFor(const RecordedRequest& req) {
    ReplyHandler handler;
    {
      std::lock_guard lock(mutex);
      requests.push_back(req);
      auto it = routes.find({req.method, req.path});
      if (it == routes.end()) {
        // The loop does not stop at a match, so a later prefix overwrites an earlier one.
        for (const auto& [key, prefixHandler] : prefixRoutes)
          if (key.first == req.method && req.path.starts_with(key.second)) handler = prefixHandler;
        if (!handler) return std::nullopt;
      } else if (!it->second.handler) {
        Route& route = it->second;
        ScriptedReply reply = route.replies.front();
        // The last reply stays in the queue. With 503 then 200 scripted, the first request takes
        // 503 and each later one gets 200.
        if (route.replies.size() > 1) route.replies.pop_front();
        return reply;
      } else {
        // Works on a copy, so the call stays valid if the route is replaced or cleared once the
        // lock is released.
        handler = it->second.handler;
      }
    }
    return handler(req);  // outside the lock: handlers may call back into the server
  }
};

LoopbackServer::LoopbackServer() : impl_(std::make_unique<Impl>(std::make_unique<httplib::Server>())) { start(); }

LoopbackServer::LoopbackServer(int port) : impl_(std::make_unique<Impl>(std::make_unique<httplib::Server>())), port_(port) {
  start();
}

LoopbackServer::LoopbackServer(const TestCertificates& tls)
    : impl_(std::make_unique<Impl>(std::make_unique<httplib::SSLServer>(tls.certFile.c_str(), tls.keyFile.c_str()))),
      tls_(true) {
  if (!impl_->server.is_valid()) throw std::runtime_error("LoopbackServer: the certificate was not accepted");
  start();
}

// Installs one handler for the methods below, binds, starts the listening thread and waits for it
// to run. The handler and the thread use this object, so stop() must join the thread before the
// object goes.
void LoopbackServer::start() {
  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    // Ranges are the script's business (ScriptedReply::ranged), not the library's.
    const_cast<httplib::Request&>(req).ranges.clear();
    RecordedRequest rec;
    rec.method = req.method;
    rec.path = req.path;
    rec.target = req.target;
    rec.body = req.body;
    for (const auto& [k, v] : req.params) rec.params.emplace(k, v);
    for (const auto& [k, v] : req.headers) rec.headers.emplace(lower(k), v);

    // The reply is this request's own copy, so cutting its body further down leaves the script
    // unchanged.
    auto reply = impl_->replyFor(rec);
    if (!reply) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    // The library writes the head after the handler returns, so sleeping here holds back the whole
    // reply.
    if (reply->delay.count() > 0) std::this_thread::sleep_for(reply->delay);
    res.status = reply->status;
    for (const auto& [k, v] : reply->headers) res.set_header(k, v);
    if (!reply->file.empty()) {
      serveFile(*reply, rec, res);
      return;
    }
    if (reply->ranged) {
      res.set_header("accept-ranges", "bytes");
      // This lookup is case-sensitive: the script has to name the header "etag" in lower case for
      // If-Range to match.
      auto etag = reply->headers.find("etag");
      std::string ifRange = rec.header("if-range");
      bool current = ifRange.empty() || (etag != reply->headers.end() && etag->second == ifRange);
      // Without a usable range the scripted status and the whole body stay. "bytes=0-3" on 10
      // bytes gives 206 with "bytes 0-3/10".
      auto range = current ? singleRange(rec.header("range"), reply->body.size()) : std::nullopt;
      if (range) {
        res.status = 206;
        res.set_header("content-range", "bytes " + std::to_string(range->first) + "-" + std::to_string(range->second) +
                                            "/" + std::to_string(reply->body.size()));
        reply->body = reply->body.substr(range->first, range->second - range->first + 1);
      }
    }
    if (reply->generate) {
      auto generate = reply->generate;
      // The current piece and its start are shared between calls of the provider, which outlives
      // this handler.
      auto piece = std::make_shared<std::string>();
      auto pieceAt = std::make_shared<std::size_t>(0);
      auto provide = [generate, piece, pieceAt](std::size_t offset, httplib::DataSink& sink) {
        // Asks for a new piece only once the held one is used up. The first call has an empty
        // piece at 0, so it generates at offset 0.
        if (offset >= *pieceAt + piece->size()) {
          *piece = generate(offset);
          *pieceAt = offset;
        }
        if (piece->empty()) {
          // A body of announced length that ends early is a cut connection; only a chunked one
          // has an end to send.
          if (!sink.done) return false;
          sink.done();
          return true;
        }
        // An offset inside the held piece resumes there: 4200 in a piece that starts at 4000 skips
        // 200 bytes.
        std::size_t skip = offset - *pieceAt;
        return sink.write(piece->data() + skip, piece->size() - skip);
      };
      if (reply->generatedLength) {
        res.set_content_provider(*reply->generatedLength, reply->contentType,
                                 [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                   return provide(offset, sink);
                                 });
      } else {
        res.set_chunked_content_provider(reply->contentType, [provide](std::size_t offset, httplib::DataSink& sink) {
          return provide(offset, sink);
        });
      }
      return;
    }

    // A chunkDelay alone does not make a body streamed; it needs chunkSize or cutAfter beside it.
    const bool streamed = reply->cutAfter || reply->chunkSize > 0;
    if (!streamed) {
      res.set_content(reply->body, reply->contentType);
      return;
    }
    auto body = std::make_shared<std::string>(reply->body);
    // With 10000 bytes and a cutAfter of 100, the first call writes 100 bytes and the next finds
    // offset 100 at the limit and returns false, while the declared length is still 10000.
    std::size_t limit = reply->cutAfter ? std::min(*reply->cutAfter, body->size()) : body->size();
    std::size_t chunk = reply->chunkSize > 0 ? reply->chunkSize : body->size();
    auto pause = reply->chunkDelay;
    bool cut = reply->cutAfter.has_value();
    res.set_content_provider(body->size(), reply->contentType,
                             [body, limit, chunk, pause, cut](std::size_t offset, std::size_t length,
                                                              httplib::DataSink& sink) {
                               if (offset >= limit) return !cut;  // false drops the connection
                               std::size_t n = std::min({chunk, length, limit - offset});
                               // The first chunk goes out at once; pauses fall only between
                               // chunks.
                               if (offset > 0 && pause.count() > 0) std::this_thread::sleep_for(pause);
                               sink.write(body->data() + offset, n);
                               return true;
                             });
  };
  // Method routes rather than a pre-routing hook, so request bodies are read first.
  impl_->server.Get(".*", handle);
  impl_->server.Post(".*", handle);
  impl_->server.Put(".*", handle);
  impl_->server.Patch(".*", handle);
  impl_->server.Delete(".*", handle);
  impl_->server.Options(".*", handle);
  // A positive port is bound as given; otherwise the system picks one, and it is stored for port()
  // and baseUrl().
  if (port_ > 0 ? !impl_->server.bind_to_port("127.0.0.1", port_) : (port_ = impl_->server.bind_to_any_port("127.0.0.1")) <= 0)
    throw std::runtime_error("LoopbackServer: cannot bind 127.0.0.1" + (port_ > 0 ? ":" + std::to_string(port_) : ""));
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  // stop() only works once the accept loop runs, so don't hand out a server before that.
  while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer() { stop(); }

// Does nothing once the thread is joined, so a test may call it before the destructor does.
// Records stay readable afterwards.
void LoopbackServer::stop() {
  if (!impl_->thread.joinable()) return;
  impl_->server.stop();
  impl_->thread.join();
}

std::string LoopbackServer::baseUrl() const {
  return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_);
}

void LoopbackServer::on(const std::string& method, const std::string& path, ScriptedReply reply) {
  onSequence(method, path, {std::move(reply)});
}

void LoopbackServer::onSequence(const std::string& method, const std::string& path,
                                std::vector<ScriptedReply> replies) {
  // replyFor takes the front of the queue without checking, so an empty script is refused here.
  if (replies.empty()) throw std::invalid_argument("onSequence needs at least one reply");
  std::lock_guard lock(impl_->mutex);
  Route route;
  route.replies.assign(replies.begin(), replies.end());
  // Replaces an earlier route for the same method and path, whether it held replies or a handler.
  impl_->routes[{method, path}] = std::move(route);
}

void LoopbackServer::onHandler(const std::string& method, const std::string& path, ReplyHandler handler) {
  std::lock_guard lock(impl_->mutex);
  Route route;
  route.handler = std::move(handler);
  impl_->routes[{method, path}] = std::move(route);
}

void LoopbackServer::onPrefix(const std::string& method, const std::string& prefix, ReplyHandler handler) {
  std::lock_guard lock(impl_->mutex);
  // Appended rather than replaced: the same prefix can be added twice, and the newer handler wins.
  impl_->prefixRoutes.push_back({{method, prefix}, std::move(handler)});
}

void LoopbackServer::clearRoutes() {
  std::lock_guard lock(impl_->mutex);
  impl_->routes.clear();
  impl_->prefixRoutes.clear();
}

std::vector<RecordedRequest> LoopbackServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  // Returns a copy made under the lock, so later requests do not change what the test holds.
  return impl_->requests;
}

std::size_t LoopbackServer::requestCount(const std::string& path) const {
  std::lock_guard lock(impl_->mutex);
  // Compares the path without its query and counts every method.
  return static_cast<std::size_t>(std::count_if(impl_->requests.begin(), impl_->requests.end(),
                                                [&](const RecordedRequest& r) { return r.path == path; }));
}

// Leaves the routes alone, so a sequence goes on from where it was.
void LoopbackServer::clearRequests() {
  std::lock_guard lock(impl_->mutex);
  impl_->requests.clear();
}

}  // namespace narvo::test
