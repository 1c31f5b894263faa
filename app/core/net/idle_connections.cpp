/*
 * Records each connection socket libcurl opens and drops it again on close, so the set can be
 * polled for peers that have hung up.
 */
#include "app/core/net/idle_connections.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace narvo::core::detail {

void IdleConnections::track(CURL* easy, IdleConnections* connections) {
  curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, &IdleConnections::opened);
  curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, connections);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &IdleConnections::closed);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, connections);
}

int IdleConnections::opened(void* self, curl_socket_t socket, curlsocktype purpose) {
  if (purpose == CURLSOCKTYPE_IPCXN) static_cast<IdleConnections*>(self)->sockets_.insert(socket);
  return CURL_SOCKOPT_OK;
}

// Once this callback is set, libcurl leaves closing to it: without the close() here the descriptor
// would leak.
int IdleConnections::closed(void* self, curl_socket_t socket) {
  static_cast<IdleConnections*>(self)->sockets_.erase(socket);
  return ::close(socket);
}

bool IdleConnections::anyClosedByPeer() const {
  std::vector<pollfd> polled;
  polled.reserve(sockets_.size());
  for (curl_socket_t socket : sockets_) polled.push_back({socket, POLLIN | POLLRDHUP, 0});
  // The zero timeout keeps the network thread from blocking; an empty set or a failed poll counts
  // as nothing closed.
  if (::poll(polled.data(), polled.size(), 0) <= 0) return false;
  for (const pollfd& p : polled) {
    if (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) return true;
    // Peeking leaves waiting bytes for libcurl, and such bytes alone do not count as a close.
    char byte;
    // Readable with nothing to read: the server's end of the stream.
    if ((p.revents & POLLIN) && ::recv(p.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0) return true;
  }
  return false;
}

}  // namespace narvo::core::detail
