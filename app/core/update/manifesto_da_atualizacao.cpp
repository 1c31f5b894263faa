/*
 * Turns the envelope text into a checked manifest and holds the URL rules used along the way.
 * verificarEnvelope decodes the two base64 members, verifies the signature over the decoded
 * manifest bytes, and then parses those same bytes for fromJson, which gives up at the first
 * member that breaks a rule. Addresses are split by libcurl's parser into an UpdateUrl, and the
 * host checks work on that result rather than on the raw text. The roll-out band and the build's
 * own settings are computed here as well.
 */
#include "app/core/update/manifesto_da_atualizacao.hpp"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/core/net/curl_handles.hpp"
#include "app/core/platform/ascii.hpp"
#include "app/core/platform/utf8.hpp"
#include "app/core/secure/crypto_primitives.hpp"
#include "app/core/update/erro_da_atualizacao.hpp"

namespace narvo::core {

namespace {

// SEQUENCE { SEQUENCE { OID ecPublicKey, OID prime256v1 }, BIT STRING (66 bytes, 0 unused) }
constexpr std::string_view kCabecalhoDaChaveP256 = "3059301306072a8648ce3d020106082a8648ce3d030107034200";

std::string minusculas(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = asciiLower(c);
  return out;
}

bool terminaCom(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Knows lower-case digits only, which is why verificarAssinatura lowers the key first. An odd
// length or any other character gives nullopt; "3a" becomes 3 * 16 + 10 = 58.
std::optional<std::string> hexParaBytes(std::string_view hex) {
  if (hex.size() % 2) return std::nullopt;
  std::string out;
  out.reserve(hex.size() / 2);
  auto digito = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int a = digito(hex[i]), b = digito(hex[i + 1]);
    if (a < 0 || b < 0) return std::nullopt;
    out.push_back(static_cast<char>(a * 16 + b));
  }
  return out;
}

// A DER length at data[at]; advances `at`. nullopt for any non-canonical or unsupported form.
std::optional<std::size_t> lerComprimento(std::string_view data, std::size_t& at) {
  if (at >= data.size()) return std::nullopt;
  const auto first = static_cast<unsigned char>(data[at++]);
  // Short form: below 0x80 the byte is the length itself.
  if (first < 0x80) return first;
  // Refuses 0x80, the indefinite form, and lengths spread over three or more bytes.
  if (first != 0x81 && first != 0x82) return std::nullopt;
  const std::size_t bytes = first == 0x81 ? 1 : 2;
  if (data.size() - at < bytes) return std::nullopt;
  std::size_t value = 0;
  // Big-endian: 0x82 0x01 0x10 gives 1 * 256 + 16 = 272.
  for (std::size_t i = 0; i < bytes; ++i) value = value * 256 + static_cast<unsigned char>(data[at++]);
  // Lengths up to 127 have to use the short form, so 0x81 0x05 is refused.
  if (value <= 127) return std::nullopt;
  return value;
}

// Steps over one INTEGER and leaves `at` just behind it; the value itself is not kept. After
// false, `at` may already have moved, so the caller has to stop there.
bool lerInteiro(std::string_view data, std::size_t& at) {
  if (at >= data.size() || data[at++] != 0x02) return false;
  auto length = lerComprimento(data, at);
  // A zero length is refused so that data[at] below lies inside the integer. `at` does not exceed
  // data.size() here, so the subtraction cannot wrap.
  if (!length || *length == 0 || *length > data.size() - at) return false;
  const auto first = static_cast<unsigned char>(data[at]);
  if (first & 0x80) return false;  // negative
  // A leading zero byte may stand only where the next byte has its high bit set and would
  // otherwise read as negative: 00 80 passes, 00 7f and a lone 00 do not. The length test comes
  // first so that data[at + 1] is not read for a one-byte integer.
  if (first == 0x00 && (*length == 1 || !(static_cast<unsigned char>(data[at + 1]) & 0x80))) return false;
  at += *length;
  return true;
}

// Accepts one SEQUENCE holding two INTEGERs and nothing else. The smallest has 8 bytes: two of
// header, then two integers of three bytes each.
bool assinaturaDerEstrita(std::string_view sig) {
  if (sig.size() < 8 || static_cast<unsigned char>(sig[0]) != 0x30) return false;
  std::size_t at = 1;
  auto length = lerComprimento(sig, at);
  // The declared length has to reach the end exactly: a 70-byte signature with a one-byte length
  // must declare 68.
  if (!length || *length != sig.size() - at) return false;
  return lerInteiro(sig, at) && lerInteiro(sig, at) && at == sig.size();
}

struct Apagar {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// curl_url_get hands over a string the caller must free, so CurlText takes it before the copy,
// which may throw. A part that is absent gives nullopt.
std::optional<std::string> parte(CURLU* u, CURLUPart part, unsigned flags = 0) {
  char* raw = nullptr;
  if (curl_url_get(u, part, &raw, flags) != CURLUE_OK || !raw) return std::nullopt;
  const CurlText owned(raw);
  return std::string(raw);
}

std::optional<UpdateUrl> ler(CURLU* u) {
  UpdateUrl url;
  auto esquema = parte(u, CURLUPART_SCHEME);
  auto host = parte(u, CURLUPART_HOST);
  // CURLU_DEFAULT_PORT supplies the scheme's port when the address names none, so a plain https
  // address yields 443 and can meet the test in hostPermitido.
  auto porta = parte(u, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  auto texto = parte(u, CURLUPART_URL);
  if (!esquema || !host || !porta || !texto) return std::nullopt;
  url.scheme = minusculas(*esquema);
  url.host = minusculas(*host);
  try {
    url.port = std::stoi(*porta);
  } catch (...) {
    return std::nullopt;
  }
  // A password without a user name counts as well; hostPermitido refuses both.
  url.hasUser = parte(u, CURLUPART_USER).has_value() || parte(u, CURLUPART_PASSWORD).has_value();
  url.path = parte(u, CURLUPART_PATH).value_or("/");
  url.text = *texto;
  return url;
}

CurlUrl novaUrl() { return CurlUrl(curl_url()); }

// An integer member that fits in 64 bits.
std::optional<std::int64_t> inteiro(const nlohmann::json& value) {
  // Tested first because is_number_integer is also true for unsigned values, and one above
  // INT64_MAX would turn negative in the cast. Floating-point numbers, even 5.0, are refused.
  if (value.is_number_unsigned()) {
    auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(v);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

std::string aparado(std::string_view text) {
  auto espaco = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && espaco(text.front())) text.remove_prefix(1);
  while (!text.empty() && espaco(text.back())) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

std::optional<UpdateUrl> analisarUrl(std::string_view url) {
  auto u = novaUrl();
  // libcurl reads a C string: a NUL would end the address early and hide what follows.
  if (!u || url.empty() || url.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string text(url);
  // With no flags set libcurl guesses no scheme, so an address without one is refused.
  if (curl_url_set(u.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
  return ler(u.get());
}

// Setting a second URL on a handle that already holds one makes libcurl resolve it against the
// first, so the base has to go in before the reference: "/x/y" with "z" becomes "/x/z". An
// absolute reference replaces the base, so the result may name another host and needs its own
// hostPermitido check.
std::optional<UpdateUrl> resolverUrl(std::string_view base, std::string_view referencia) {
  auto u = novaUrl();
  if (!u) return std::nullopt;
  const std::string b(base), r(referencia);
  if (r.empty() || b.find('\0') != std::string::npos || r.find('\0') != std::string::npos ||
      curl_url_set(u.get(), CURLUPART_URL, b.c_str(), 0) != CURLUE_OK ||
      curl_url_set(u.get(), CURLUPART_URL, r.c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  return ler(u.get());
}

// The host has to equal an entry in full, so a subdomain of a listed host does not pass. ler
// lowers url.host, so the entries must be lower-case too.
bool hostPermitido(const UpdateUrl& url, const std::vector<std::string>& hostsPermitidos) {
  return url.scheme == "https" && !url.hasUser && url.port == 443 &&
         std::find(hostsPermitidos.begin(), hostsPermitidos.end(), url.host) != hostsPermitidos.end();
}

bool hostPermitido(std::string_view url, const std::vector<std::string>& hostsPermitidos) {
  auto parsed = analisarUrl(url);
  return parsed && hostPermitido(*parsed, hostsPermitidos);
}

// The extension is looked for in the path alone, regardless of case; a query that ends with it
// does not count.
bool urlPermitida(std::string_view url, const PlataformaDaAtualizacao& plataforma,
                  const std::vector<std::string>& hostsPermitidos) {
  auto parsed = analisarUrl(url);
  return parsed && hostPermitido(*parsed, hostsPermitidos) &&
         terminaCom(minusculas(parsed->path), minusculas(plataforma.extensao));
}

// Gives a repeatable band from 0 to 99. The build is part of the hashed text, so a device's band
// is drawn anew for each build instead of placing it early or late in every roll-out.
int faixaDoAparelho(std::string_view idDoAparelho, std::int64_t build) {
  const std::string text = std::string(idDoAparelho) + ":" + std::to_string(build);
  const auto digest = sha256(text);
  // Big-endian: digest bytes 00 00 01 5e make 350, which is band 50. The widening comes before the
  // shift to keep a high first byte out of the sign bit of int.
  const std::uint32_t n = (std::uint32_t{digest[0]} << 24) | (std::uint32_t{digest[1]} << 16) |
                          (std::uint32_t{digest[2]} << 8) | std::uint32_t{digest[3]};
  return static_cast<int>(n % 100);
}

// The key is a hex SubjectPublicKeyInfo and the signature raw DER. Any failure, a malformed key or
// an exception included, comes back as false, so the caller has a single refusal to handle.
bool verificarAssinatura(std::string_view mensagem, std::string_view assinatura, std::string_view chavePublica) {
  try {
    const std::string chave = minusculas(chavePublica);
    // 182 digits are 91 bytes: the 26-byte header, then a point of 1 + 32 + 32 bytes.
    if (chave.size() != 182 || chave.compare(0, kCabecalhoDaChaveP256.size(), kCabecalhoDaChaveP256) != 0) return false;
    auto bytes = hexParaBytes(chave);
    // Byte 26 is the first after the header; 0x04 marks an uncompressed point.
    if (!bytes || bytes->size() != 91 || static_cast<unsigned char>((*bytes)[26]) != 0x04) return false;
    if (!assinaturaDerEstrita(assinatura)) return false;
    // d2i_PUBKEY decodes the point and refuses one off the curve or with a coordinate >= p.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes->data());
    std::unique_ptr<EVP_PKEY, Apagar> key(d2i_PUBKEY(nullptr, &p, static_cast<long>(bytes->size())));
    // d2i_PUBKEY moves p past what it consumed, so p short of the end means leftover bytes.
    if (!key || p != reinterpret_cast<const unsigned char*>(bytes->data()) + bytes->size()) return false;
    if (!EVP_PKEY_is_a(key.get(), "EC")) return false;
    char group[64] = {};
    std::size_t groupLength = 0;
    if (EVP_PKEY_get_utf8_string_param(key.get(), "group", group, sizeof group, &groupLength) != 1 ||
        std::string_view(group, groupLength) != "prime256v1")
      return false;
    std::unique_ptr<EVP_MD_CTX, Apagar> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) return false;
    // Only 1 means a match; a mismatch gives 0 and an error may give a negative value, so the
    // result must not be used as a plain truth value.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(assinatura.data()), assinatura.size(),
                            reinterpret_cast<const unsigned char*>(mensagem.data()), mensagem.size()) == 1;
  } catch (...) {
    return false;
  }
}

std::optional<ManifestoDaAtualizacao> ManifestoDaAtualizacao::fromJson(const nlohmann::json& json,
                                                                       const PlataformaDaAtualizacao& plataforma,
                                                                       const std::vector<std::string>& hostsPermitidos) {
  if (!json.is_object()) return std::nullopt;
  // Returns a pointer into `json`, null when the member is missing or not a string; a wrong type
  // is thus refused like an absence.
  auto texto = [&](const char* name) -> const std::string* {
    auto it = json.find(name);
    return it != json.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
  };
  auto numero = [&](const char* name) -> std::optional<std::int64_t> {
    auto it = json.find(name);
    return it == json.end() ? std::nullopt : inteiro(*it);
  };
  ManifestoDaAtualizacao m;
  const std::string* canal = texto("canal");
  // Ties the manifest to this platform: one correctly signed for another channel is still refused.
  if (!canal || *canal != plataforma.chave) return std::nullopt;
  auto versionCode = numero("version_code");
  if (!versionCode || *versionCode <= 0) return std::nullopt;
  m.versionCode = *versionCode;
  const std::string* nome = texto("version_name");
  if (!nome || (m.versionName = aparado(*nome)).empty()) return std::nullopt;
  const std::string* url = texto("url");
  if (!url || !urlPermitida(*url, plataforma, hostsPermitidos)) return std::nullopt;
  m.url = *url;
  const std::string* digest = texto("sha256");
  // Upper-case digits are refused rather than converted, which matches the lower-case text
  // sha256DoArquivo produces.
  if (!digest || digest->size() != 64 ||
      !std::all_of(digest->begin(), digest->end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
    return std::nullopt;
  m.sha256 = *digest;
  auto tamanho = numero("tamanho_bytes");
  // Both limits are themselves allowed.
  if (!tamanho || *tamanho < kMenorAtualizacao || *tamanho > kMaiorAtualizacao) return std::nullopt;
  m.tamanhoBytes = *tamanho;
  // This member and the two after it may be absent, which leaves the struct's own default. Once
  // present, a wrong type or range refuses the whole manifest.
  if (auto it = json.find("percentual"); it != json.end()) {
    auto p = inteiro(*it);
    if (!p || *p < 0 || *p > 100) return std::nullopt;
    m.percentual = static_cast<int>(*p);
  }
  if (auto it = json.find("valido_ate"); it != json.end()) {
    auto v = inteiro(*it);
    if (!v) return std::nullopt;
    m.validoAte = *v;
  }
  if (auto it = json.find("notas"); it != json.end()) {
    if (!it->is_object()) return std::nullopt;
    // A note that is not a string is skipped, without refusing the manifest.
    for (const auto& [lang, value] : it->items())
      if (value.is_string()) m.notas.emplace(lang, value.get<std::string>());
  }
  return m;
}

ManifestoDaAtualizacao verificarEnvelope(std::string_view envelope, std::string_view chavePublica,
                                         const PlataformaDaAtualizacao& plataforma,
                                         const std::vector<std::string>& hostsPermitidos) {
  // The final false turns parse exceptions off; bad input comes back as a discarded value.
  nlohmann::json json = nlohmann::json::parse(envelope.begin(), envelope.end(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) throw ErroDaAtualizacao("envelope");
  auto manifesto = json.find("manifesto");
  auto assinatura = json.find("assinatura");
  if (manifesto == json.end() || !manifesto->is_string() || assinatura == json.end() || !assinatura->is_string())
    throw ErroDaAtualizacao("envelope");
  auto bytes = base64Decode(manifesto->get<std::string>());
  auto sig = base64Decode(assinatura->get<std::string>());
  if (!bytes || !sig) throw ErroDaAtualizacao("envelope");
  // The signature covers these decoded bytes exactly, so the same view is verified and then
  // parsed. It points into `bytes`, which must outlive it.
  const std::string_view mensagem(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!verificarAssinatura(mensagem, std::string_view(reinterpret_cast<const char*>(sig->data()), sig->size()),
                           chavePublica))
    throw ErroDaAtualizacao("assinatura");
  // Content is examined only once the signature holds, so an altered manifest is reported as
  // "assinatura" whatever else is wrong with it.
  if (!isWellFormedUtf8(mensagem)) throw ErroDaAtualizacao("manifesto");
  nlohmann::json conteudo = nlohmann::json::parse(mensagem.begin(), mensagem.end(), nullptr, false);
  if (conteudo.is_discarded()) throw ErroDaAtualizacao("manifesto");
  auto m = ManifestoDaAtualizacao::fromJson(conteudo, plataforma, hostsPermitidos);
  if (!m) throw ErroDaAtualizacao("manifesto");
  return *m;
}

UpdateConfiguration configuracaoDaAtualizacaoDoBuild() {
  UpdateConfiguration c;
  c.host = NARVO_UPDATE_HOST;
  std::string_view lista = NARVO_UPDATE_ALLOWED_HOSTS;
  while (!lista.empty()) {
    auto corte = lista.find(',');
    // Without a further comma corte is npos and substr takes the rest. "A,,b" yields "a" and "b";
    // spaces are kept, so the list has to be written without them.
    std::string nome = minusculas(lista.substr(0, corte));
    if (!nome.empty()) c.allowedHosts.push_back(std::move(nome));
    // Needed before the step below: npos + 1 wraps to 0, which would remove nothing and repeat the
    // last name endlessly.
    if (corte == std::string_view::npos) break;
    lista.remove_prefix(corte + 1);
  }
  c.publicKey = NARVO_UPDATE_PUBLIC_KEY;
  return c;
}

}  // namespace narvo::core
