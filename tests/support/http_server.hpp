#pragma once
// A scripted HTTP server on 127.0.0.1 with an ephemeral port, for tests of real clients.
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace narvo::test {

struct RecordedRequest {
  std::string method;
  std::string path;    // without the query
  std::string target;  // path and query as sent
  std::multimap<std::string, std::string> params;
  std::multimap<std::string, std::string> headers;  // names lower-cased
  std::string body;

  std::string header(const std::string& name) const;  // "" when absent; name case-insensitive
  std::string param(const std::string& name) const;
};

struct ScriptedReply {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::multimap<std::string, std::string> headers;
  std::chrono::milliseconds delay{0};  // before the head is sent
  // Sends only this many body bytes, then drops the connection; the declared length stays.
  std::optional<std::size_t> cutAfter;
  // Pause between chunks of this size, to look like a slow transfer.
  std::size_t chunkSize = 0;
  std::chrono::milliseconds chunkDelay{0};
};

using ReplyHandler = std::function<ScriptedReply(const RecordedRequest&)>;

// Threads: the server runs on its own threads; every method here is thread-safe.
// Unmatched requests get 404. Replies of one route are given in order; the last repeats.
class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  std::string baseUrl() const;  // "http://127.0.0.1:<port>"
  std::string url(const std::string& path) const { return baseUrl() + path; }

  void on(const std::string& method, const std::string& path, ScriptedReply reply);
  void onSequence(const std::string& method, const std::string& path, std::vector<ScriptedReply> replies);
  void onHandler(const std::string& method, const std::string& path, ReplyHandler handler);
  void clearRoutes();

  std::vector<RecordedRequest> requests() const;
  std::size_t requestCount(const std::string& path) const;
  void clearRequests();

  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace narvo::test
