#pragma once
// A scripted HTTP server on 127.0.0.1 with an ephemeral port, for tests of real clients.
#include <chrono>
#include <cstddef>
#include <filesystem>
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
  // Honours "Range: bytes=a-b" (one range) with 206 and Content-Range, unless "If-Range" names
  // another validator than the reply's "etag" header: then the whole body comes with 200.
  bool ranged = false;
  // A body made piece by piece and never held whole (a guide of a gigabyte): the piece that
  // starts at offset, empty at the end. Sent chunked, or with generatedLength as its length.
  std::function<std::string(std::size_t offset)> generate;
  std::optional<std::size_t> generatedLength;
  // A file on disk as the body, read piece by piece (never held whole); with ranged, its ranges.
  std::filesystem::path file;
  // Told the size of every piece of a file body as it is sent (server threads).
  std::function<void(std::size_t)> onFileBytesSent;
};

// The body compressed as gzip, and a small gzip body that decodes to `decodedBytes` zeros.
std::string gzipped(const std::string& text);
std::string gzipBomb(std::size_t decodedBytes);

// An authority and a server certificate for 127.0.0.1, localhost and `names`, made with the
// openssl tool in dir for this run only.
struct TestCertificates {
  std::string caFile;
  std::string certFile;
  std::string keyFile;
};
TestCertificates makeTestCertificates(const std::filesystem::path& dir, const std::vector<std::string>& names = {});

using ReplyHandler = std::function<ScriptedReply(const RecordedRequest&)>;

// Threads: the server runs on its own threads; every method here is thread-safe.
// Unmatched requests get 404. Replies of one route are given in order; the last repeats.
class LoopbackServer {
 public:
  LoopbackServer();
  // Listens on this port (0: any free one); throws when it is taken.
  explicit LoopbackServer(int port);
  // Serves https with this certificate.
  explicit LoopbackServer(const TestCertificates& tls);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  std::string baseUrl() const;  // "http://127.0.0.1:<port>" ("https://" with TLS)
  std::string url(const std::string& path) const { return baseUrl() + path; }

  void on(const std::string& method, const std::string& path, ScriptedReply reply);
  void onSequence(const std::string& method, const std::string& path, std::vector<ScriptedReply> replies);
  void onHandler(const std::string& method, const std::string& path, ReplyHandler handler);
  // Every path that starts with prefix and has no route of its own; the last added match wins.
  void onPrefix(const std::string& method, const std::string& prefix, ReplyHandler handler);
  void clearRoutes();

  std::vector<RecordedRequest> requests() const;
  std::size_t requestCount(const std::string& path) const;
  void clearRequests();

  void stop();

 private:
  struct Impl;
  void start();
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
  bool tls_ = false;
};

}  // namespace narvo::test
