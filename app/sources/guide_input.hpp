#pragma once
// The bytes of a guide for the XML parser: plain or gzip (members one after another; a cut or
// damaged stream ends where its good bytes end), counted against a cap.
#include <zlib.h>

#include <cstdint>
#include <exception>
#include <string>

#include "app/sources/epg_guide.hpp"

namespace narvo::sources::detail {

struct GuideInput {
  GuideByteSource source;
  std::uint64_t cap = 0;
  std::uint64_t produced = 0;
  bool tooLarge = false;
  std::exception_ptr failure;
  bool gzip = false;
  bool sourceDone = false;
  bool gzipDone = false;
  z_stream z{};
  bool zReady = false;
  std::string pending;  // plain: bytes read ahead to look at the start; gzip: compressed input
  std::size_t pendingAt = 0;

  GuideInput() = default;
  GuideInput(const GuideInput&) = delete;
  GuideInput& operator=(const GuideInput&) = delete;
  ~GuideInput();

  // Reads ahead to tell gzip from plain.
  void start();
  // Up to size bytes of XML; 0 at the end, and also once the source failed (failure) or the XML
  // went past the cap (tooLarge).
  std::size_t next(char* out, std::size_t size);

 private:
  std::size_t pull(char* buffer, std::size_t size);
  std::size_t produce(char* out, std::size_t size);
};

}  // namespace narvo::sources::detail
