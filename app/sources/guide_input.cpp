/*
 * Feeds the XML parser: raw bytes are pulled from the source callback, passed through or inflated,
 * and counted. start() must run before next(), because it settles plain or gzip and leaves the
 * bytes it read in pending for produce(). Exceptions raised inside next() are kept in failure,
 * while those of start() reach its caller.
 */
#include "app/sources/guide_input.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace narvo::sources::detail {

GuideInput::~GuideInput() {
  if (zReady) inflateEnd(&z);
}

std::size_t GuideInput::pull(char* buffer, std::size_t size) {
  if (sourceDone) return 0;
  const std::size_t n = source(buffer, size);
  if (n == 0) sourceDone = true;
  return n;
}

void GuideInput::start() {
  pending.resize(1 << 16);
  std::size_t got = 0;
  // A source may hand over a single byte at first, so reading goes on until both signature bytes
  // are there or the source ends.
  while (got < 2) {
    const std::size_t n = pull(pending.data() + got, pending.size() - got);
    if (n == 0) break;
    got += n;
  }
  pending.resize(got);
  gzip = got >= 2 && static_cast<unsigned char>(pending[0]) == 0x1F && static_cast<unsigned char>(pending[1]) == 0x8B;
  if (gzip) {
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) throw std::runtime_error("zlib init failed");
    zReady = true;
  }
}

std::size_t GuideInput::produce(char* out, std::size_t size) {
  if (!gzip) {
    if (pendingAt < pending.size()) {
      const std::size_t n = std::min(size, pending.size() - pendingAt);
      std::memcpy(out, pending.data() + pendingAt, n);
      pendingAt += n;
      return n;
    }
    return pull(out, size);
  }
  if (gzipDone) return 0;
  z.next_out = reinterpret_cast<Bytef*>(out);
  z.avail_out = static_cast<uInt>(size);
  // Goes round until some output exists: a gzip header can use up input without giving a byte, and
  // returning 0 would mean the end.
  while (z.avail_out == size) {
    if (pendingAt >= pending.size()) {
      pending.resize(1 << 16);
      const std::size_t n = pull(pending.data(), pending.size());
      pending.resize(n);
      pendingAt = 0;
      if (n == 0) {
        gzipDone = true;  // a cut gzip file ends where its bytes end
        break;
      }
    }
    // Set again on each round, because refilling pending can move its storage.
    z.next_in = reinterpret_cast<Bytef*>(pending.data() + pendingAt);
    z.avail_in = static_cast<uInt>(pending.size() - pendingAt);
    const int rc = inflate(&z, Z_NO_FLUSH);
    pendingAt = pending.size() - z.avail_in;
    if (rc == Z_STREAM_END) {
      // Another member may follow (concatenated gzip files).
      if (pendingAt >= pending.size()) {
        pending.resize(1 << 16);
        const std::size_t n = pull(pending.data(), pending.size());
        pending.resize(n);
        pendingAt = 0;
      }
      if (pending.size() - pendingAt < 2 || static_cast<unsigned char>(pending[pendingAt]) != 0x1F) {
        gzipDone = true;
        break;
      }
      inflateReset(&z);
    } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
      gzipDone = true;  // damaged data: what was decoded stands
      break;
    }
  }
  return size - z.avail_out;
}

std::size_t GuideInput::next(char* out, std::size_t size) {
  if (failure || tooLarge) return 0;
  try {
    const std::size_t n = produce(out, size);
    produced += n;
    // The chunk that crosses the cap is withheld whole: with a cap of 100 and chunks of 60, the
    // second one brings the count to 120 and returns 0.
    if (produced > cap) {
      tooLarge = true;
      return 0;
    }
    return n;
  } catch (...) {
    failure = std::current_exception();
    return 0;
  }
}

}  // namespace narvo::sources::detail
