/*
 * Checks how an update manifest is accepted: the signature over its exact bytes, the strict form
 * of signature and key, the rules for each field, the URL rules and the roll-out bucket. Most
 * cases start from one valid input and change a single thing, so a refusal points to that change.
 * The signature tests share one signing host, whose key is passed to the verifier as hex text. The
 * envelope test joins the parts and uses the error reason to show which stage refused: envelope,
 * signature or manifest.
 */
#include "app/core/update/erro_da_atualizacao.hpp"
#include "app/core/update/manifesto_da_atualizacao.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/core/secure/crypto_primitives.hpp"
#include "app/core/update/plataforma_da_atualizacao.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/update_host.hpp"

namespace narvo::core {
namespace {

using nlohmann::json;
using narvo::test::UpdateHost;

const std::vector<std::string> kHosts = UpdateHost::defaultNames();
const PlataformaDaAtualizacao kPlataforma;

// The valid base that the cases alter. The spaces around the version name are there to be trimmed.
// The json type keeps its keys sorted, so dump() gives the same bytes on each call, and the
// signature tests rely on that.
json manifestoValido() {
  return json{{"canal", "linux"},
              {"version_code", 42},
              {"version_name", " 2.0.0 "},
              {"url", "https://github.test/releases/Narvo-Player-42.AppImage"},
              {"sha256", std::string(64, 'a')},
              {"tamanho_bytes", 6'000'000}};
}

// One host serves the whole suite and the tests only read from it. It is built on the path of dir,
// so dir is created first and deleted last.
class SignatureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new narvo::test::TempDir();
    host = new UpdateHost(dir->path());
  }
  static void TearDownTestSuite() {
    delete host;
    delete dir;
  }
  static std::string bytes(std::initializer_list<int> b) {
    std::string out;
    for (int v : b) out.push_back(static_cast<char>(v));
    return out;
  }
  // r and s of a DER signature.
  static std::pair<std::string, std::string> partes(const std::string& sig) {
    // Starts behind the sequence tag and a one-byte length. Each integer is then a tag, a length
    // and the value; the lambda moves at forward, so r must be read before s.
    std::size_t at = 2;
    auto inteiro = [&] {
      std::size_t length = static_cast<unsigned char>(sig[at + 1]);
      std::string v = sig.substr(at + 2, length);
      at += 2 + length;
      return v;
    };
    std::string r = inteiro();
    return {r, inteiro()};
  }
  // Writes lengths as single bytes, which holds while the body stays below 128. Two P-256 integers
  // of at most 33 bytes each give at most 70. It does not normalise r and s, so callers can build
  // malformed integers with it.
  static std::string der(const std::string& r, const std::string& s) {
    std::string body = bytes({0x02, static_cast<int>(r.size())}) + r + bytes({0x02, static_cast<int>(s.size())}) + s;
    return bytes({0x30, static_cast<int>(body.size())}) + body;
  }
  static inline narvo::test::TempDir* dir = nullptr;
  static inline UpdateHost* host = nullptr;
};

TEST_F(SignatureTest, VerifiesOnlyTheExactSignedBytesWithTheInjectedKey) {
  const std::string mensagem = manifestoValido().dump();
  const std::string sig = host->sign(mensagem);
  EXPECT_TRUE(verificarAssinatura(mensagem, sig, host->publicKeyHex()));
  std::string upper = host->publicKeyHex();
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(verificarAssinatura(mensagem, sig, upper)) << "the key text is read case-insensitively";

  std::string tampered = mensagem;
  // Flips a single bit and keeps the length.
  tampered[10] ^= 1;
  EXPECT_FALSE(verificarAssinatura(tampered, sig, host->publicKeyHex()));
  // The same JSON values with other white space: the signature covers bytes, not meaning.
  EXPECT_FALSE(verificarAssinatura(manifestoValido().dump(2), sig, host->publicKeyHex())) << "re-encoded";
  narvo::test::TempDir other;
  UpdateHost outro(other.path());
  EXPECT_FALSE(verificarAssinatura(mensagem, sig, outro.publicKeyHex())) << "another key";
}

TEST_F(SignatureTest, RefusesDerFormsOpenSslWouldAccept) {
  const std::string mensagem = "manifesto";
  // Signatures until r has its high bit clear, so a leading zero is superfluous.
  std::string sig;
  std::pair<std::string, std::string> rs;
  // Needs sign() to give a new signature on each call, or the loop could not end. It stops when
  // the first byte of r lies between 0x01 and 0x7f; sig and rs then come from the same signature.
  do {
    sig = host->sign(mensagem);
    rs = partes(sig);
  } while (static_cast<unsigned char>(rs.first[0]) & 0x80 || rs.first[0] == 0);
  // Confirms that der() rebuilds a valid signature, so the refusals below come from the altered
  // part and not from the helper.
  ASSERT_TRUE(verificarAssinatura(mensagem, der(rs.first, rs.second), host->publicKeyHex()));

  const std::string corpo = sig.substr(2);
  // The cases keep r and s intact where they can, so a lenient parser would still find a valid
  // signature. With the extra byte inside the sequence the outer length is raised by one and
  // agrees with the input; only a check that nothing follows s can notice it. The one called too
  // short announces 6 bytes and brings 5.
  struct Caso {
    const char* nome;
    std::string assinatura;
  } casos[] = {
      {"superfluous leading zero in r", der(std::string(1, '\0') + rs.first, rs.second)},
      {"long-form length below 128", bytes({0x30, 0x81, static_cast<int>(corpo.size())}) + corpo},
      {"indefinite length", bytes({0x30, 0x80}) + corpo},
      {"length too long", bytes({0x30, static_cast<int>(corpo.size() + 1)}) + corpo},
      {"trailing byte", sig + bytes({0x00})},
      {"trailing byte inside the sequence", bytes({0x30, static_cast<int>(corpo.size() + 1)}) + corpo + bytes({0x00})},
      {"negative r", der(std::string(1, '\x80') + rs.first.substr(1), rs.second)},
      {"empty s", der(rs.first, "")},
      {"not a sequence", bytes({0x31}) + sig.substr(1)},
      {"too short", bytes({0x30, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01})},
      {"empty", ""},
  };
  for (const auto& caso : casos)
    EXPECT_FALSE(verificarAssinatura(mensagem, caso.assinatura, host->publicKeyHex())) << caso.nome;
}

TEST_F(SignatureTest, RefusesKeysThatAreNotAnUncompressedP256Point) {
  const std::string mensagem = "manifesto";
  const std::string sig = host->sign(mensagem);
  const std::string key = host->publicKeyHex();
  // The later offsets depend on this layout in hex digits: 52 of header, 2 for the point marker,
  // 64 for x and 64 for y, 182 in all. That is why the marker sits at 52 and x runs from 54 to
  // 118.
  ASSERT_EQ(key.size(), 182u);
  std::string offCurve = key;
  // Changes the last digit of y while x stays, so the point no longer satisfies the curve
  // equation.
  offCurve.back() = offCurve.back() == '0' ? '1' : '0';
  std::string compressed = key;
  compressed.replace(52, 2, "02");
  // x = p (the field prime): a coordinate out of range.
  std::string xIsP = key.substr(0, 54) + "ffffffff00000001000000000000000000000000ffffffffffffffffffffffff" + key.substr(118);
  struct Caso {
    const char* nome;
    std::string chave;
  } casos[] = {
      {"point off the curve", offCurve},
      {"compressed point marker", compressed},
      {"x equals p", xIsP},
      {"short", key.substr(0, 180)},
      {"longer", key + "00"},
      {"odd digits", key.substr(0, 181)},
      {"another curve's header", "3059301306072a8648ce3d020106082a8648ce3d030108034200" + key.substr(52)},
      {"not hex", key.substr(0, 180) + "zz"},
      {"empty", ""},
  };
  for (const auto& caso : casos) EXPECT_FALSE(verificarAssinatura(mensagem, sig, caso.chave)) << caso.nome;
}

// The order of the stages shows in the reasons: a broken envelope is reported before the signature
// is looked at, and a manifest fault appears only for text that is correctly signed.
TEST_F(SignatureTest, EnvelopeChecksTheSignatureBeforeReadingTheManifest) {
  const std::string texto = manifestoValido().dump();
  auto m = verificarEnvelope(host->envelope(texto), host->publicKeyHex(), kPlataforma, kHosts);
  EXPECT_EQ(m.versionCode, 42);
  // The base manifest holds this name with a space on either side.
  EXPECT_EQ(m.versionName, "2.0.0");

  auto motivo = [&](const std::string& envelope) {
    try {
      verificarEnvelope(envelope, host->publicKeyHex(), kPlataforma, kHosts);
    } catch (const ErroDaAtualizacao& e) {
      return e.motivo();
    }
    return std::string("ok");
  };
  // Equal in content to the text that the envelope carries but indented, so its signature is
  // genuine and still does not fit the carried bytes.
  const std::string reencoded = manifestoValido().dump(1);
  json semCanal = manifestoValido();
  semCanal.erase("canal");
  const std::string invalido = "{nao e json";
  // In the white space case the signature is right for the text, so the refusal can come only from
  // the strict base64 reading.
  struct Caso {
    const char* nome;
    std::string envelope;
    const char* motivo;
  } casos[] = {
      {"not JSON", "{", "envelope"},
      {"not an object", "[]", "envelope"},
      {"no signature", "{\"manifesto\":\"" + UpdateHost::base64(texto) + "\"}", "envelope"},
      {"signature not a text", "{\"manifesto\":\"" + UpdateHost::base64(texto) + "\",\"assinatura\":1}", "envelope"},
      {"base64 with white space", "{\"manifesto\":\" " + UpdateHost::base64(texto) + "\",\"assinatura\":\"" +
                                      UpdateHost::base64(host->sign(texto)) + "\"}", "envelope"},
      {"signed other bytes", host->envelope(texto, &reencoded), "assinatura"},
      {"signed but not JSON", host->envelope(invalido), "manifesto"},
      {"signed but not UTF-8", host->envelope("{\"canal\":\"\xff\"}"), "manifesto"},
      {"signed but a field rule broken", host->envelope(semCanal.dump()), "manifesto"},
  };
  for (const auto& caso : casos) EXPECT_EQ(motivo(caso.envelope), caso.motivo) << caso.nome;
}

// Each row replaces or removes one member of the valid manifest. The size limits are inclusive at
// both ends: 5 MiB is 5 × 1,048,576 = 5,242,880 and 800 MiB is 838,860,800, and one byte beyond
// either is refused. The type counts as well as the value: 6e6 is a fitting size but not an
// integer. The explicit length of 35 keeps the text behind the NUL, which a plain literal would
// lose.
TEST(ManifestoTest, FieldRules) {
  struct Caso {
    const char* nome;
    const char* campo;
    json valor;  // null: the member is removed
    bool valido;
  } casos[] = {
      {"http url", "url", "http://github.test/Narvo-Player-42.AppImage", false},
      {"other port", "url", "https://github.test:8443/Narvo-Player-42.AppImage", false},
      {"port 443 stated", "url", "https://github.test:443/Narvo-Player-42.AppImage", true},
      {"user name", "url", "https://eu@github.test/Narvo-Player-42.AppImage", false},
      {"foreign host", "url", "https://estranho.test/Narvo-Player-42.AppImage", false},
      {"host in capitals", "url", "https://GitHub.TEST/Narvo-Player-42.AppImage", true},
      {"other extension", "url", "https://github.test/Narvo-Player-42.tar.gz", false},
      {"extension in capitals", "url", "https://github.test/NARVO.APPIMAGE", true},
      {"not a URL", "url", "nada", false},
      {"a NUL inside", "url", std::string("https://github.test/x.AppImage\0junk", 35), false},
      {"upper-case digest", "sha256", std::string(64, 'A'), false},
      {"63 digits", "sha256", std::string(63, 'a'), false},
      {"65 digits", "sha256", std::string(65, 'a'), false},
      {"size below 5 MiB", "tamanho_bytes", 5'242'879, false},
      {"size 5 MiB", "tamanho_bytes", 5'242'880, true},
      {"size 800 MiB", "tamanho_bytes", 838'860'800, true},
      {"size above 800 MiB", "tamanho_bytes", 838'860'801, false},
      {"size as a real", "tamanho_bytes", 6e6, false},
      {"percent 101", "percentual", 101, false},
      {"percent -1", "percentual", -1, false},
      {"percent text", "percentual", "50", false},
      {"percent 0", "percentual", 0, true},
      {"valid-until text", "valido_ate", "amanha", false},
      {"valid-until integer", "valido_ate", 1, true},
      {"notes not an object", "notas", json::array(), false},
      {"version 0", "version_code", 0, false},
      {"version text", "version_code", "42", false},
      {"blank name", "version_name", "   ", false},
      {"other channel", "canal", "windows", false},
      {"no channel", "canal", nullptr, false},
  };
  for (const auto& caso : casos) {
    json m = manifestoValido();
    if (caso.valor.is_null()) m.erase(caso.campo);
    else m[caso.campo] = caso.valor;
    // A broken rule gives an empty optional here; fromJson does not throw for these cases.
    EXPECT_EQ(ManifestoDaAtualizacao::fromJson(m, kPlataforma, kHosts).has_value(), caso.valido) << caso.nome;
  }
  json m = manifestoValido();
  // A note that is not a text is dropped without spoiling the others or the manifest.
  m["notas"] = {{"pt", "Novidades"}, {"en", "News"}, {"xx", 3}};
  auto lido = ManifestoDaAtualizacao::fromJson(m, kPlataforma, kHosts);
  ASSERT_TRUE(lido);
  // The base manifest has no percentual, and a missing one means that every device is included.
  EXPECT_EQ(lido->percentual, 100);
  EXPECT_EQ(lido->notas, (std::map<std::string, std::string>{{"en", "News"}, {"pt", "Novidades"}}));
}

TEST(ManifestoTest, RedirectTargetsAndHosts) {
  EXPECT_TRUE(hostPermitido("https://objects.github.test/a?b=c", kHosts));
  EXPECT_FALSE(hostPermitido("http://objects.github.test/a", kHosts));
  // The allowed name is only the beginning of this host, so the comparison must cover the whole
  // name.
  EXPECT_FALSE(hostPermitido("https://objects.github.test.evil/a", kHosts));
  EXPECT_FALSE(hostPermitido("https://127.0.0.1/a", kHosts));
  // The last segment of the base is dropped and .. then leaves /a, which gives /c/d.AppImage.
  auto relativa = resolverUrl("https://github.test/a/b.AppImage", "../c/d.AppImage");
  ASSERT_TRUE(relativa);
  EXPECT_EQ(relativa->text, "https://github.test/c/d.AppImage");
  // The length of 15 counts 10 characters, the NUL and 4 more. Cut at the NUL, the target would
  // look like a plain file name.
  EXPECT_FALSE(resolverUrl("https://github.test/a/b.AppImage", std::string("x.AppImage\0junk", 15)));
  EXPECT_FALSE(hostPermitido(std::string("https://github.test/\0@evil.test/", 32), kHosts));
  // Resolving does not judge the result: an absolute target replaces the base even with plain
  // http, and refusing it is left to hostPermitido.
  auto absoluta = resolverUrl("https://github.test/a", "http://narvo.test/x");
  ASSERT_TRUE(absoluta);
  EXPECT_EQ(absoluta->scheme, "http");
}

TEST(ManifestoTest, RollOutBucketIsStablePerBuildAndSpreadsEvenly) {
  EXPECT_EQ(faixaDoAparelho("aparelho-1", 42), faixaDoAparelho("aparelho-1", 42));
  const auto digest = sha256("aparelho-1:42");
  // Recomputes the bucket independently: the first four digest bytes, most significant first,
  // modulo 100. A change of byte order or of the hashed text would move devices to other buckets
  // between builds of the program.
  const std::uint32_t n = (std::uint32_t{digest[0]} << 24) | (std::uint32_t{digest[1]} << 16) |
                          (std::uint32_t{digest[2]} << 8) | digest[3];
  EXPECT_EQ(faixaDoAparelho("aparelho-1", 42), static_cast<int>(n % 100));
  int abaixoDe50 = 0, diferentes = 0;
  for (int i = 0; i < 2000; ++i) {
    const std::string id = "aparelho-" + std::to_string(i);
    int faixa = faixaDoAparelho(id, 42);
    ASSERT_GE(faixa, 0);
    ASSERT_LT(faixa, 100);
    // Adds 1 for true. An even spread puts about 1,000 of the 2,000 ids below 50, and the
    // tolerance of 120 is over five standard deviations of about 22. The ids are fixed, so the
    // count is the same on each run.
    abaixoDe50 += faixa < 50;
    diferentes += faixa != faixaDoAparelho(id, 43);
  }
  EXPECT_NEAR(abaixoDe50, 1000, 120);
  // Independent buckets agree by chance about once in 100, so around 1,980 of the 2,000 should
  // differ. If the build number were not hashed in, none would, and the same devices would be
  // first in each roll-out.
  EXPECT_GT(diferentes, 1900) << "the next build gets an independent bucket";
}

}  // namespace
}  // namespace narvo::core
