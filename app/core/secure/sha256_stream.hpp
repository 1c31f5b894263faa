#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace narvo::core {

// The SHA-256 digest (sha256 in crypto_primitives.hpp) over data given in pieces (a file read in
// chunks). One thread at a time. Throws CryptoError when the library fails.
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;
  void update(std::string_view data);
  // The digest of everything given; the stream starts over afterwards.
  std::array<std::uint8_t, 32> finish();

 private:
  void* context_;
};

}  // namespace narvo::core
