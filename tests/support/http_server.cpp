#include "tests/support/http_server.hpp"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <stdexcept>
#include <thread>

namespace narvo::test {

namespace {
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}
}  // namespace

std::string RecordedRequest::header(const std::string& name) const {
  auto it = headers.find(lower(name));
  return it == headers.end() ? std::string() : it->second;
}

std::string RecordedRequest::param(const std::string& name) const {
  auto it = params.find(name);
  return it == params.end() ? std::string() : it->second;
}

struct Route {
  std::deque<ScriptedReply> replies;
  ReplyHandler handler;
};

struct LoopbackServer::Impl {
  httplib::Server server;
  std::thread thread;
  mutable std::mutex mutex;
  std::map<std::pair<std::string, std::string>, Route> routes;
  std::vector<RecordedRequest> requests;

  std::optional<ScriptedReply> replyFor(const RecordedRequest& req) {
    ReplyHandler handler;
    {
      std::lock_guard lock(mutex);
      requests.push_back(req);
      auto it = routes.find({req.method, req.path});
      if (it == routes.end()) return std::nullopt;
      Route& route = it->second;
      if (!route.handler) {
        ScriptedReply reply = route.replies.front();
        if (route.replies.size() > 1) route.replies.pop_front();
        return reply;
      }
      handler = route.handler;
    }
    return handler(req);  // outside the lock: handlers may call back into the server
  }
};

LoopbackServer::LoopbackServer() : impl_(std::make_unique<Impl>()) {
  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    RecordedRequest rec;
    rec.method = req.method;
    rec.path = req.path;
    rec.target = req.target;
    rec.body = req.body;
    for (const auto& [k, v] : req.params) rec.params.emplace(k, v);
    for (const auto& [k, v] : req.headers) rec.headers.emplace(lower(k), v);

    auto reply = impl_->replyFor(rec);
    if (!reply) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    if (reply->delay.count() > 0) std::this_thread::sleep_for(reply->delay);
    res.status = reply->status;
    for (const auto& [k, v] : reply->headers) res.set_header(k, v);

    const bool streamed = reply->cutAfter || reply->chunkSize > 0;
    if (!streamed) {
      res.set_content(reply->body, reply->contentType);
      return;
    }
    auto body = std::make_shared<std::string>(reply->body);
    std::size_t limit = reply->cutAfter ? std::min(*reply->cutAfter, body->size()) : body->size();
    std::size_t chunk = reply->chunkSize > 0 ? reply->chunkSize : body->size();
    auto pause = reply->chunkDelay;
    bool cut = reply->cutAfter.has_value();
    res.set_content_provider(body->size(), reply->contentType,
                             [body, limit, chunk, pause, cut](std::size_t offset, std::size_t length,
                                                              httplib::DataSink& sink) {
                               if (offset >= limit) return !cut;  // false drops the connection
                               std::size_t n = std::min({chunk, length, limit - offset});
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
  port_ = impl_->server.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("LoopbackServer: cannot bind 127.0.0.1");
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  // stop() only works once the accept loop runs, so don't hand out a server before that.
  while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer() { stop(); }

void LoopbackServer::stop() {
  if (!impl_->thread.joinable()) return;
  impl_->server.stop();
  impl_->thread.join();
}

std::string LoopbackServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void LoopbackServer::on(const std::string& method, const std::string& path, ScriptedReply reply) {
  onSequence(method, path, {std::move(reply)});
}

void LoopbackServer::onSequence(const std::string& method, const std::string& path,
                                std::vector<ScriptedReply> replies) {
  if (replies.empty()) throw std::invalid_argument("onSequence needs at least one reply");
  std::lock_guard lock(impl_->mutex);
  Route route;
  route.replies.assign(replies.begin(), replies.end());
  impl_->routes[{method, path}] = std::move(route);
}

void LoopbackServer::onHandler(const std::string& method, const std::string& path, ReplyHandler handler) {
  std::lock_guard lock(impl_->mutex);
  Route route;
  route.handler = std::move(handler);
  impl_->routes[{method, path}] = std::move(route);
}

void LoopbackServer::clearRoutes() {
  std::lock_guard lock(impl_->mutex);
  impl_->routes.clear();
}

std::vector<RecordedRequest> LoopbackServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

std::size_t LoopbackServer::requestCount(const std::string& path) const {
  std::lock_guard lock(impl_->mutex);
  return static_cast<std::size_t>(std::count_if(impl_->requests.begin(), impl_->requests.end(),
                                                [&](const RecordedRequest& r) { return r.path == path; }));
}

void LoopbackServer::clearRequests() {
  std::lock_guard lock(impl_->mutex);
  impl_->requests.clear();
}

}  // namespace narvo::test
