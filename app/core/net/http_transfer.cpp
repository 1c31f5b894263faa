/*
 * Receives a reply from curl piece by piece and translates curl's result codes into this program's
 * errors. onHeader gathers the fields and, at the blank line, onHeadEnd decides whether the body
 * is wanted; onBody then sends each chunk to a sink, the pump, the padded buffer or the text. The
 * callbacks share one Transfer, passed as the user pointer. To abort, they record the reason with
 * fail and return a value curl takes as an error, since an exception must not cross curl's C code.
 */
#include "app/core/net/http_transfer.hpp"

#include <algorithm>
#include <cctype>

#include "app/core/async/main_thread.hpp"
#include "app/core/net/http_headers.hpp"

namespace narvo::core::detail {

namespace {

std::string trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

bool isRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Returned as a pointer, not thrown, so the callbacks can store it and abort through their return
// value.
std::exception_ptr tooLarge(const char* what, std::uint64_t cap) {
  return std::make_exception_ptr(
      HttpError(HttpErrorKind::tooLarge, std::string(what) + " is larger than " + std::to_string(cap) + " bytes"));
}

// The whole reply head is in: decides whether it is followed, checks it, and prepares for the
// body. Returns false to abort the transfer (the reason is in t.failure).
bool onHeadEnd(Transfer& t) {
  long status = t.status();
  if (status >= 100 && status < 200) return true;  // an interim reply; the real one follows
  // curl resolves the location once the reply is done (CURLINFO_REDIRECT_URL).
  t.redirect = t.request.maxRedirects > 0 && isRedirect(status) && t.reply.headers.contains("location");
  // The caps and the caller's check are meant for the final reply, so a followed redirect skips
  // them. With maxRedirects at 0 a 302 is treated as an ordinary reply.
  if (t.redirect) return true;
  // Refuses an oversized body before any of it arrives. Without a declared length, onBody enforces
  // the cap as the chunks come in.
  if (auto length = t.declaredLength(); length && t.request.maxBodyBytes && *length > *t.request.maxBodyBytes) {
    t.fail(tooLarge("The body", *t.request.maxBodyBytes));
    return false;
  }
  if (t.request.onHeaders && !t.request.onHeaders(static_cast<int>(status), t.reply.headers)) {
    t.fail(std::make_exception_ptr(
        HttpError(HttpErrorKind::refused, "The reply was refused (status " + std::to_string(status) + ")")));
    return false;
  }
  bool success = status >= 200 && status < 300;
  // With a content encoding, the declared length counts encoded bytes and says nothing about the
  // decoded size to reserve.
  if (success && t.padded && !t.reply.headers.contains("content-encoding")) {
    if (auto length = t.declaredLength()) {
      std::uint64_t cap = std::min(t.request.maxBodyBytes.value_or(UINT64_MAX), t.request.maxDecodedBytes.value_or(UINT64_MAX));
      if (*length <= cap) t.padded->reserve(static_cast<std::size_t>(*length));
    }
  }
  return true;
}

}  // namespace

// curl calls this once per header line. Returning 0 for a non-empty line makes it abort the
// transfer.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  try {
    t->lastActivity = SteadyClock::now();
    if (line.starts_with("HTTP/")) {
      // A new reply begins (after a 100 Continue): only the last one's fields count.
      t->reply.headers = HttpHeaders();
      t->redirect = false;
    } else if (line == "\r\n" || line == "\n") {
      if (!onHeadEnd(*t)) return 0;
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
      t->reply.headers.add(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    }
  } catch (...) {
    t->fail(std::current_exception());
    return 0;
  }
  return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view chunk(data, size * count);
  try {
    // Claims the whole chunk although it is dropped, since any smaller count would make curl fail
    // the transfer.
    if (t->redirect) return chunk.size();  // a followed redirect's own body
    t->lastActivity = SteadyClock::now();
    const TransportRequest& r = t->request;
    if (r.maxBodyBytes && t->received() > *r.maxBodyBytes) {
      t->fail(tooLarge("The body", *r.maxBodyBytes));
      return CURL_WRITEFUNC_ERROR;
    }
    // Without a decoded cap, maxBodyBytes also limits the decoded size. The check comes before the
    // chunk is stored: with a cap of 100 and 80 bytes taken, a chunk of 20 passes and one of 21
    // fails.
    if (auto cap = r.maxDecodedBytes ? r.maxDecodedBytes : r.maxBodyBytes; cap && t->decoded + chunk.size() > *cap) {
      t->fail(tooLarge("The decoded body", *cap));
      return CURL_WRITEFUNC_ERROR;
    }
    long status = t->status();
    bool success = status >= 200 && status < 300;
    if (success && t->inlineSink) {
      t->inlineSink(chunk);
      // The sink may have waited on the disk: that is no idle time of the connection.
      t->lastActivity = SteadyClock::now();
    } else if (success && t->pump) {
      // An error held by the pump ends the transfer here, before another chunk is offered.
      if (auto error = t->pump->error()) {
        t->fail(error);
        return CURL_WRITEFUNC_ERROR;
      }
      // curl hands the same bytes again on resume.
      if (!t->pump->offer(chunk)) {
        t->paused = true;
        return CURL_WRITEFUNC_PAUSE;
      }
    } else if (success && t->padded) {
      t->padded->append(chunk);
    } else {
      // Failed replies land here even when a sink or padded buffer is set, so their text is
      // available for the error.
      t->reply.body.append(chunk);
    }
    // Reached only once the chunk has been taken. A paused chunk returns earlier, so it is counted
    // once although curl delivers it twice.
    t->decoded += chunk.size();
  } catch (...) {
    t->fail(std::current_exception());
    return CURL_WRITEFUNC_ERROR;
  }
  return chunk.size();
}

void postProgress(Transfer& t, std::uint64_t received, SteadyClock::time_point now) {
  if (!t.progress || t.redirect || t.reported == received) return;
  t.reported = received;
  t.lastProgress = now;
  // The report runs later on the main loop, so everything it needs is captured by value and it
  // never touches the Transfer.
  postToMainLoop([report = t.progress, received, total = t.declaredLength()] { (*report)(received, total); });
}

int onTransferInfo(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* t = static_cast<Transfer*>(user);
  auto now = SteadyClock::now();
  if (ulnow > 0) t->lastActivity = now;
  try {
    // Limits reports to one per 100 ms, so a fast download does not flood the main loop.
    if (t->progress && dlnow > 0 && now - t->lastProgress >= std::chrono::milliseconds(100)) {
      postProgress(*t, static_cast<std::uint64_t>(dlnow), now);
    }
  } catch (...) {
    // A lost progress report is not worth the transfer.
  }
  // Any other value would make curl abort the transfer.
  return 0;
}

HttpErrorKind kindOf(CURLcode code, const Transfer& t) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      // curl uses one code for every timeout, so whether a connection was made tells the two kinds
      // apart.
      return t.connected() ? HttpErrorKind::receiveTimeout : HttpErrorKind::connectionTimeout;
    case CURLE_SSL_CONNECT_ERROR:
      // OpenSSL's words for a peer that answered in plain text.
      return isTlsProtocolMismatchText(t.errorText) ? HttpErrorKind::protocolMismatch : HttpErrorKind::connectionError;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
      return HttpErrorKind::connectionError;
    // Certificate problems get their own kind, apart from the connection errors above.
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return HttpErrorKind::badCertificate;
    case CURLE_FILESIZE_EXCEEDED:
      return HttpErrorKind::tooLarge;
    default:
      return HttpErrorKind::unknown;
  }
}

std::string failureText(CURLcode code, const Transfer& t) {
  std::string text = curl_easy_strerror(code);
  // curl's general text comes first, followed by the details of this transfer if the buffer holds
  // any.
  if (t.errorText[0]) text += std::string(": ") + trim(t.errorText);
  return text;
}

std::string originOf(std::string_view url) {
  auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return std::string(url);
  auto end = url.find_first_of("/?#", scheme + 3);
  std::string origin(url.substr(0, end));
  std::transform(origin.begin(), origin.end(), origin.begin(), [](unsigned char c) { return std::tolower(c); });
  return origin;
}

bool isHttps(std::string_view url) { return url.size() >= 8 && equalsIgnoringCase(url.substr(0, 8), "https://"); }

}  // namespace narvo::core::detail
