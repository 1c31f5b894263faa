#pragma once
// gzip for tests: bodies a test server sends compressed, and reading them back.
#include <zlib.h>

#include <string>

namespace narvo::test {

// Defined with the test servers (http_server.cpp).
std::string gzipped(const std::string& text);

// The text of a whole gzip stream; empty when it is not one.
inline std::string gunzipped(const std::string& data) {
  z_stream z{};
  inflateInit2(&z, 16 + 15);
  std::string out;
  char buf[16384];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
  }
  inflateEnd(&z);
  return rc == Z_STREAM_END ? out : std::string();
}

}  // namespace narvo::test
