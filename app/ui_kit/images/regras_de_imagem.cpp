/*
 * Decides which picture addresses are accepted and which sizes to request or decode at. The
 * address checks share one path: parse refuses blanks and control characters, GLib splits the
 * rest, then scheme and host are tested. The decode widths are clamped to fixed ranges and have a
 * set answer for input that is not finite.
 */
#include "app/ui_kit/images/regras_de_imagem.hpp"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/core/platform/glib_handles.hpp"
#include "app/sources/picture_urls.hpp"

namespace narvo::ui_kit {
namespace {

struct UriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriDeleter>;

UriPtr parse(std::string_view url) {
  // Blanks and control characters never belong in an address; GUri lets some through.
  for (char c : url) {
    // The cast matters where char is signed: the bytes of accented letters would be negative and
    // count as control characters.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return nullptr;
  }
  std::string text(url);
  return UriPtr(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr));
}

bool httpScheme(GUri* uri) {
  const char* scheme = g_uri_get_scheme(uri);
  return scheme && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0);
}

bool hasHost(GUri* uri) {
  const char* host = g_uri_get_host(uri);
  return host && *host;
}

}  // namespace

bool urlHttpSegura(std::string_view url) {
  if (url.size() > 2048) return false;
  auto uri = parse(url);  // g_uri_parse accepts absolute addresses only
  if (!uri || !httpScheme(uri.get()) || !hasHost(uri.get())) return false;
  return g_uri_get_userinfo(uri.get()) == nullptr;
}

bool enderecoDeImagemUtilizavel(std::string_view url) {
  if (url.empty()) return false;
  auto uri = parse(url);
  return uri && httpScheme(uri.get()) && hasHost(uri.get());
}

std::string hostDaImagem(std::string_view url) {
  if (url.empty()) return "";
  auto uri = parse(url);
  if (!uri || !httpScheme(uri.get()) || !hasHost(uri.get())) return "";
  std::string host(core::GlibText(g_ascii_strdown(g_uri_get_host(uri.get()), -1)).get());
  // GLib gives -1 when the address names no port; a default port that is written out, such as
  // :443, stays in the result.
  if (int port = g_uri_get_port(uri.get()); port > 0) host += ":" + std::to_string(port);
  return host;
}

int larguraDeDecodificacaoFixa(double largura, double pixelRatio) {
  double px = std::round(largura * pixelRatio);
  // NaN would pass through clamp unchanged and has no valid int value, so it is replaced first.
  if (!std::isfinite(px)) px = 2400;
  return static_cast<int>(std::clamp(px, 64.0, 2400.0));
}

int larguraDeDecodificacaoNoLayout(double larguraFisica) {
  if (!std::isfinite(larguraFisica)) return 3840;
  // 700 / 128 is 5.47, rounded up to 6, which gives 768.
  double steps = std::ceil(larguraFisica / 128.0) * 128.0;
  return static_cast<int>(std::clamp(steps, 512.0, 3840.0));
}

std::string urlTmdbNoLayout(std::string_view url, double larguraFisica) {
  if (!sources::isTmdbImageUrl(url) || larguraFisica <= 0) return std::string(url);
  const char* size = "original";  // also when the width is not a number
  if (larguraFisica <= 330) size = "w300";
  else if (larguraFisica <= 820) size = "w780";
  else if (larguraFisica <= 1360) size = "w1280";
  return sources::replaceTmdbSizeSegment(url, size);
}

}  // namespace narvo::ui_kit
