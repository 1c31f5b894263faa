#include "app/sources/playlist_bytes.hpp"

#include <libdeflate.h>
#include <sys/mman.h>
#include <simdjson.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "app/core/platform/large_block.hpp"
#include "app/core/async/worker_pool.hpp"
#include "app/sources/erro_da_lista_m3u.hpp"
#include "app/sources/leitor_da_lista_m3u.hpp"
#include "app/core/platform/utf8.hpp"

namespace narvo::sources {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the longest start of a well-formed sequence at text[at] (at least 1): the part
// one U+FFFD stands for.
std::size_t maximalSubpart(std::string_view text, std::size_t at) noexcept {
  const auto c = static_cast<unsigned char>(text[at]);
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) need = 1;
  else if (c >= 0xE0 && c <= 0xEF) need = 2, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
  else if (c >= 0xF0 && c <= 0xF4) need = 3, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
  else return 1;
  std::size_t n = 1;
  for (std::size_t k = 0; k < need && at + n < text.size(); ++k) {
    const auto b = static_cast<unsigned char>(text[at + n]);
    if (b < lo || b > hi) break;
    ++n;
    lo = 0x80, hi = 0xBF;
  }
  return n;
}

std::string latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (unsigned char c : bytes) core::appendUtf8(out, c);
  return out;
}

// A string of `size` bytes whose pages, for a big one, are huge pages: one fault per 2 MiB
// instead of 512 when the decoder fills it.
// Writes a zero into every page of data[0, size) on the CPU pool and on this thread: the
// kernel clears fresh pages as they are first touched, and a big buffer's pages are cleared
// faster side by side. This thread takes every slice no worker has started, then waits for
// those being written.
void touchPagesInParallel(char* data, std::size_t size) {
  constexpr std::size_t kSlice = std::size_t{4} << 20;
  struct Touch {
    char* data;
    std::size_t size, slices;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t done = 0;
    void run() {
      for (std::size_t k; (k = next.fetch_add(1)) < slices;) {
        const std::size_t begin = k * kSlice;
        for (std::size_t at = begin; at < std::min(size, begin + kSlice); at += 4096) data[at] = 0;
        std::lock_guard lock(mutex);
        ++done;
        finished.notify_all();
      }
    }
  };
  auto touch = std::make_shared<Touch>();
  touch->data = data, touch->size = size, touch->slices = (size + kSlice - 1) / kSlice;
  core::WorkerPool& pool = core::WorkerPool::cpu();
  // One core stays free for the main loop.
  for (std::size_t h = 1; h < std::min(touch->slices, pool.threadCount()); ++h) pool.submit([touch] { touch->run(); });
  touch->run();
  std::unique_lock lock(touch->mutex);
  touch->finished.wait(lock, [&] { return touch->done == touch->slices; });
}

std::string bufferOf(std::size_t size) {
  std::string out;
  out.reserve(size);
  if (size >= 4 * core::kHugePageBytes) {
    core::adviseHugePages(out.data(), size);
    touchPagesInParallel(out.data(), size);
  }
  out.resize(size);
  return out;
}

struct InflateStream {
  z_stream zs{};
  bool open = false;
  ~InflateStream() {
    if (open) inflateEnd(&zs);
  }
};

}  // namespace

bool looksGzipped(std::string_view bytes) noexcept {
  return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
         static_cast<unsigned char>(bytes[1]) == 0x8B;
}

std::string gunzipIfNeeded(std::string bytes, std::size_t maxDecoded) {
  auto out = gunzipped(bytes, maxDecoded);
  return out ? std::move(*out) : std::move(bytes);
}

namespace {

std::optional<std::string> gunzippedStreaming(std::string_view bytes, std::size_t maxDecoded);

// One gzip member whose trailer tells its size, decoded whole by libdeflate (much faster than
// zlib); nullopt when that does not fit (several members, a size field that lies, bad data).
// It never writes past the buffer, which is never larger than maxDecoded.
std::optional<std::string> gunzippedWhole(std::string_view bytes, std::size_t hinted, std::size_t maxDecoded) {
  // DEFLATE cannot expand more than about 1032:1, so a larger claim is a lie: the size is
  // only trusted (and allocated) within that bound.
  if (hinted == 0 || hinted > maxDecoded || hinted / 1032 > bytes.size()) return std::nullopt;
  struct Closer {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
  };
  std::unique_ptr<libdeflate_decompressor, Closer> d(libdeflate_alloc_decompressor());
  if (!d) return std::nullopt;
  std::string out = bufferOf(hinted);
  std::size_t used = 0, produced = 0;
  const libdeflate_result r =
      libdeflate_gzip_decompress_ex(d.get(), bytes.data(), bytes.size(), out.data(), out.size(), &used, &produced);
  if (r != LIBDEFLATE_SUCCESS || used != bytes.size() || produced != hinted) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> gunzipped(std::string_view bytes, std::size_t maxDecoded) {
  if (!looksGzipped(bytes)) return std::nullopt;
  if (bytes.size() >= 18) {
    const std::size_t n = bytes.size();
    const std::uint32_t size = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[n - 4])) |
                               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[n - 3])) << 8 |
                               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[n - 2])) << 16 |
                               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[n - 1])) << 24;
    if (auto whole = gunzippedWhole(bytes, size, maxDecoded)) return whole;
  }
  return gunzippedStreaming(bytes, maxDecoded);
}

namespace {

// Inflates every member of bytes in steps of kStep output bytes: into out (room for capacity
// bytes) or, without out, into a small window whose bytes are only counted. Gives the decoded
// size, nullopt for corrupt or cut data (or more than capacity); throws grandeDemais as soon as
// more than maxDecoded bytes came out, before anything past the cap is stored.
std::optional<std::size_t> inflateMembers(std::string_view bytes, char* out, std::size_t capacity, std::size_t maxDecoded) {
  InflateStream s;
  if (inflateInit2(&s.zs, 15 + 16) != Z_OK) return std::nullopt;
  s.open = true;

  constexpr std::size_t kStep = 64 * 1024;
  std::unique_ptr<char[]> window(out ? nullptr : new char[kStep]);
  const std::size_t n = bytes.size();
  std::size_t produced = 0;
  std::size_t consumed = 0;
  while (true) {
    const std::size_t room = out ? std::min(kStep, capacity - produced) : kStep;
    if (room == 0) return std::nullopt;
    const std::size_t inChunk = std::min<std::size_t>(n - consumed, 1u << 30);
    s.zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()) + consumed);
    s.zs.avail_in = static_cast<uInt>(inChunk);
    s.zs.next_out = reinterpret_cast<Bytef*>(out ? out + produced : window.get());
    s.zs.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&s.zs, Z_NO_FLUSH);
    consumed += inChunk - s.zs.avail_in;
    produced += room - s.zs.avail_out;
    if (produced > maxDecoded) throw ErroDaListaM3u(MotivoM3u::grandeDemais);
    if (rc == Z_STREAM_END) {
      // Another member may follow (concatenated gzip files decode as one text).
      if (consumed + 2 <= n && static_cast<unsigned char>(bytes[consumed]) == 0x1F &&
          static_cast<unsigned char>(bytes[consumed + 1]) == 0x8B) {
        if (inflateReset(&s.zs) != Z_OK) return std::nullopt;
        continue;
      }
      return produced;
    }
    if (rc == Z_OK) continue;
    if (rc == Z_BUF_ERROR && s.zs.avail_out == 0) continue;
    return std::nullopt;  // corrupt or cut short
  }
}

// Two passes: the first only counts, so a bomb is refused at the cap having stored nothing,
// and a good body is then decoded into one buffer of its exact size (no growth, no copies).
// The trailer's size field cannot stand in for the count: it is modulo 4 GiB and any sender
// can write it.
std::optional<std::string> gunzippedStreaming(std::string_view bytes, std::size_t maxDecoded) {
  const std::optional<std::size_t> size = inflateMembers(bytes, nullptr, 0, maxDecoded);
  if (!size) return std::nullopt;  // undecodable: the bytes stay as they are
  // One byte of room past the count lets inflate reach the end of the stream.
  std::string out = bufferOf(*size + 1);
  const std::optional<std::size_t> again = inflateMembers(bytes, out.data(), out.size(), maxDecoded);
  if (again != size) return std::nullopt;
  out.resize(*size);
  return out;
}

}  // namespace

std::string decodePlaylistText(std::string bytes) {
  auto out = decodedIfNotUtf8(bytes);
  return out ? std::move(*out) : std::move(bytes);
}

std::optional<std::string> decodedIfNotUtf8(std::string_view in) {
  // simdjson's check runs the widest SIMD kernel the CPU has; the same strict rules.
  if (simdjson::validate_utf8(in.data(), in.size())) return std::nullopt;
  std::string lenient;
  lenient.reserve(in.size() + 16);
  std::size_t replacements = 0;
  for (std::size_t i = 0; i < in.size();) {
    const std::size_t len = core::utf8SequenceLength(in, i);
    if (len != 0) {
      const std::string_view seq = in.substr(i, len);
      if (seq == kReplacement && ++replacements > 2) return latin1ToUtf8(in);
      lenient.append(seq);
      i += len;
    } else {
      if (++replacements > 2) return latin1ToUtf8(in);
      lenient.append(kReplacement);
      i += maximalSubpart(in, i);
    }
  }
  return lenient;
}

CatalogoM3u parsePlaylistBytes(std::shared_ptr<const std::string> bytes, std::string playlistUrl) {
  std::shared_ptr<const std::string> text = bytes ? std::move(bytes) : std::make_shared<const std::string>();
  if (auto plain = gunzipped(*text)) text = std::make_shared<const std::string>(std::move(*plain));
  if (auto decoded = decodedIfNotUtf8(*text)) text = std::make_shared<const std::string>(std::move(*decoded));
  if (!LeitorDaListaM3u::looksLikeM3u(*text)) throw ErroDaListaM3u(MotivoM3u::naoELista);
  CatalogoM3u catalogue = LeitorDaListaM3u(std::move(text), std::move(playlistUrl)).run();
  if (catalogue.isEmpty()) throw ErroDaListaM3u(MotivoM3u::vazia);
  return catalogue;
}

bool parsesInBackground(std::string_view bytes) noexcept {
  return looksGzipped(bytes) || bytes.size() >= kBackgroundParseThreshold;
}

}  // namespace narvo::sources
