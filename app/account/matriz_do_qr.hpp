#pragma once
// A QR code's modules, for the QR sign-in panel to draw. Any thread.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace narvo::account {

// The modules of a QR code that holds the text exactly (8-bit, case kept, error correction L,
// version chosen by the size), row by row, without a quiet zone; none when it cannot be encoded.
struct MatrizDoQr {
  int lado = 0;
  std::vector<bool> modulos;  // lado x lado, true = dark
  bool escuro(int x, int y) const { return modulos[std::size_t(y) * std::size_t(lado) + std::size_t(x)]; }
};
std::optional<MatrizDoQr> matrizDoQr(const std::string& texto);

}  // namespace narvo::account
