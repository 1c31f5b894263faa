#pragma once
// Internal to app/core/net. The sockets libcurl holds for a transport, so that the network
// thread can tell when a kept-alive connection was closed by its server: libcurl itself only
// notices when it next tries to reuse it, and until then the socket sits in CLOSE-WAIT with its
// descriptor. Network thread only (libcurl calls the callbacks there).
#include <curl/curl.h>

#include <set>

namespace narvo::core::detail {

class IdleConnections {
 public:
  // Sets the socket callbacks on a transfer; `connections` outlives every connection of it.
  static void track(CURL* easy, IdleConnections* connections);

  bool empty() const { return sockets_.empty(); }
  // True when a server has ended one of the connections (its end of the stream is read, or the
  // socket failed). Only meaningful while no transfer runs: then every socket is an idle one.
  bool anyClosedByPeer() const;

 private:
  static int opened(void* self, curl_socket_t socket, curlsocktype purpose);
  static int closed(void* self, curl_socket_t socket);
  std::set<curl_socket_t> sockets_;
};

}  // namespace narvo::core::detail
