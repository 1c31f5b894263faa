/*
 * Encodes a text with libqrencode and copies the modules out, so the library's object can be freed
 * before returning.
 */
#include "app/account/matriz_do_qr.hpp"

#include <qrencode.h>

namespace narvo::account {

std::optional<MatrizDoQr> matrizDoQr(const std::string& texto) {
  QRcode* codigo = QRcode_encodeString(texto.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
  if (!codigo) return std::nullopt;
  MatrizDoQr m;
  m.lado = codigo->width;
  m.modulos.resize(std::size_t(m.lado) * std::size_t(m.lado));
  // Only the lowest bit tells dark from light.
  for (std::size_t i = 0; i < m.modulos.size(); ++i) m.modulos[i] = (codigo->data[i] & 1) != 0;
  QRcode_free(codigo);
  return m;
}

}  // namespace narvo::account
