#pragma once
// An Xtream-style IPTV server on 127.0.0.1 (ephemeral port) for tests, benchmarks and for looking
// at screens (the program narvo-fake-xtream). It serves a catalogue generated from a seed, so
// the same options always give the same bytes:
//   /player_api.php          login reply (no action) and the catalogue actions
//   /get.php                 the M3U playlist (type m3u or m3u_plus, output ts or m3u8)
//   /xmltv.php               the guide, generated while it is sent (a huge guide never sits in
//                            memory)
//   /live|movie|series/<user>/<pass>/<id>.<ext>   media: movies and episodes with Range,
//                            live channels as an endless MPEG-TS (null packets, or a real
//                            recording looped at its own pace: setLiveMedia)
// Bodies are spelled as PHP's json_encode spells them ("\/", non-ASCII as "\uXXXX").
//
// Threads: the server runs on its own threads; every method is thread-safe.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/http_server.hpp"

namespace narvo::test {

// How a JSON body is spoiled, the way real servers spoil them.
enum class BodyDamage {
  none,
  bom,              // a UTF-8 byte-order mark in front
  jsonInString,     // the whole JSON serialised again as one JSON string
  htmlAround,       // the JSON inside an HTML page
  rawControlChars,  // raw line breaks and tabs inside names, a lone backslash
  trailingCommas,   // commas before "]" and "}" (and texts that hold ",]" inside them)
  damagedRecords,   // two records glued without a comma, the list cut inside its 10th record
};

// How the "auth" member of a login reply is written.
enum class AuthForm { number, text, boolean };

struct FakeAccount {
  std::string username;
  std::string password;
  std::string status = "Active";  // "Expired", "Banned", "Disabled", ...
  AuthForm auth = AuthForm::number;
  std::string expDate = "1893456000";  // empty: null
};

// A misbehaviour for the requests it is set for; fields combine.
struct FakeFault {
  int status = 0;  // answer with this status instead (401, 403, 404, 500, ...)
  bool html = false;  // an HTML page with status 200 instead of the body
  std::chrono::milliseconds headDelay{0};  // slow head
  std::size_t chunkSize = 0;               // slow body: pieces of this size ...
  std::chrono::milliseconds chunkDelay{0};  // ... with this pause between them
  std::optional<std::size_t> cutAfter;      // send this many body bytes, then drop the connection
  std::optional<std::size_t> stallAfter;    // send this many body bytes, then send nothing more
  BodyDamage damage = BodyDamage::none;
  bool gzip = false;  // "Content-Encoding: gzip", whatever the client asked for
  bool gzipFile = false;  // the guide as a gzip file (application/gzip, no Content-Encoding)
  int redirects = 0;  // 302 hops before the answer
};

// "cut:4096,gzip,slow-body:1024:20" -> a fault; throws std::invalid_argument. The words:
// status:N html slow-head:MS slow-body:BYTES:MS cut:N stall:N gzip gzip-file redirect:N and the damages
// bom json-in-string html-around control-chars trailing-commas damaged-records.
FakeFault parseFakeFault(const std::string& text);

class FakeXtreamServer {
 public:
  struct Options {
    std::uint64_t seed = 1;
    int liveCategories = 6, vodCategories = 8, seriesCategories = 5;
    // The last N categories of each kind are adult ones ("Adultos XXX", rows marked is_adult).
    int adultCategories = 0;
    std::size_t liveRows = 40, vodRows = 120, seriesRows = 30;  // up to 250,000 each
    std::size_t guideProgrammes = 200;  // programmes in /xmltv.php, 30 min each, channel by channel
    std::int64_t guideStart = 0;        // Unix time of the first slot; 0: 2026-12-16 00:00 UTC
    std::size_t mediaBytes = 188 * 512;  // size of the generated movie and episode files
    // Accounts the server knows; "user"/"pass" when empty.
    std::vector<FakeAccount> accounts;
    int port = 0;  // 0: ephemeral
    // Base address of the poster and logo host ("http://127.0.0.1:N"); empty: addresses on
    // hosts that never resolve.
    std::string imageBase;
  };
  FakeXtreamServer() : FakeXtreamServer(Options{}) {}
  explicit FakeXtreamServer(Options options);
  ~FakeXtreamServer();
  FakeXtreamServer(const FakeXtreamServer&) = delete;
  FakeXtreamServer& operator=(const FakeXtreamServer&) = delete;

  int port() const { return port_; }
  std::string baseUrl() const;  // "http://127.0.0.1:<port>"
  const Options& options() const { return options_; }

  void addAccount(FakeAccount account);
  // target: a player_api action ("get_vod_streams"; "login" for the request without one) or a
  // path prefix ("/xmltv.php", "/movie/"); empty: every request. username: only that account's
  // requests; empty: anyone's. A later fault for the same pair replaces the earlier one.
  void setFault(const std::string& target, FakeFault fault, const std::string& username = "");
  void clearFaults();
  // Replaces the generated movie and episode bytes (a test's own media file).
  void setMedia(std::string bytes);
  // Every live channel sends this MPEG-TS recording instead of null packets: looped, at the
  // pace its clock references give, each connection joining at the live point. Throws when the
  // bytes are not a transport stream with at least two clock references.
  void setLiveMedia(std::string transportStream);

  // Every request received, in order (header names lower-cased).
  std::vector<RecordedRequest> requests() const;
  void clearRequests();

  // The body a request would get without faults, for tests and fuzz seeds. action as sent;
  // params: "category_id", "series_id", "vod_id", ...
  std::string actionBody(const std::string& action, const std::map<std::string, std::string>& params = {}) const;
  // A JSON body spoiled the way damage says.
  static std::string damage(const std::string& json, BodyDamage damage);

  void stop();

  struct Impl;

 private:
  Options options_;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

// count packets of a minimal valid MPEG-TS (PAT, PMT, then null packets), continuity counters
// starting at first.
std::string generatedTransportStream(std::size_t packets, std::uint64_t first = 0);

}  // namespace narvo::test
