/*
 * Checks the helpers that read the machine id and the ones that encode and encrypt bytes. Each
 * group feeds fixed inputs to free functions and compares the exact result, so the cases share no
 * state and need no order. Bad input read from outside gives nullopt, while a nonce of the wrong
 * length passed to the encryption throws.
 */
#include "app/core/secure/machine_id.hpp"

#include <gtest/gtest.h>

#include "app/core/secure/crypto_primitives.hpp"
#include "tests/support/temp_home.hpp"

namespace narvo::core {
namespace {

TEST(ReadMachineIdTest, AcceptsOnlyThirtyTwoHexDigitsAndFallsBackToTheSecondPath) {
  const std::string good = "0123456789abcdef0123456789abcdef";
  struct Case {
    const char* name;
    std::optional<std::string> first;  // nullopt: no file
    std::optional<std::string> second;
    std::optional<std::string> expected;
  };
  // The expected value is the cleaned one: outer white space is dropped and letters become lower
  // case. A first file that is missing or unusable, all zeros included, leads to the second one.
  const std::vector<Case> cases{
      {"plain", good, std::nullopt, good},
      {"upper case and new lines", "\n 0123456789ABCDEF0123456789abcdef\r\n", std::nullopt, good},
      {"first missing", std::nullopt, good, good},
      {"all zeros", std::string(32, '0') + "\n", good, good},
      {"too short", good.substr(1), good, good},
      {"too long", good + "0", good, good},
      {"not hex", "0123456789abcdef0123456789abcdeg", good, good},
      {"inner space", "0123456789abcdef 123456789abcdef", good, good},
      {"first wins", "ffffffffffffffffffffffffffffffff", good, "ffffffffffffffffffffffffffffffff"},
      {"none usable", "", std::string(32, '0'), std::nullopt},
      {"none at all", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    if (c.first) test::writeFile(dir.path() / "a", *c.first);
    if (c.second) test::writeFile(dir.path() / "b", *c.second);
    EXPECT_EQ(readMachineId({dir.path() / "a", dir.path() / "b"}), c.expected);
  }
  test::TempDir dir;
  EXPECT_EQ(readMachineId({dir.path()}), std::nullopt) << "a folder is not a machine-id file";
}

TEST(Base64Test, StandardAlphabetWithPaddingAndStrictDecoding) {
  // The last pair reaches the end of the alphabet: fb ff splits into the six-bit values 62, 63 and
  // 60, which give "+", "/" and "8", and one "=" fills the group.
  const std::vector<std::pair<std::string, std::string>> pairs{
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"\xfb\xff", "+/8="}};
  for (const auto& [plain, coded] : pairs) {
    EXPECT_EQ(base64Encode(ByteString(plain.begin(), plain.end())), coded);
    EXPECT_EQ(base64Decode(coded), ByteString(plain.begin(), plain.end())) << coded;
  }
  // Missing or surplus padding, data after the padding, white space and the URL alphabet are all
  // refused, not skipped.
  for (const char* bad : {"Zg", "Zg=", "Z===", "Zg==Zg==", "Zm9v\n", "-_8=", "Zm 9"})
    EXPECT_EQ(base64Decode(bad), std::nullopt) << bad;
}

// The URL-safe form, with and without padding (the sign-in's PKCE values drop it).
TEST(Base64Test, UrlAlphabetWithOrWithoutPadding) {
  const ByteString bytes{0xfb, 0xff};
  EXPECT_EQ(base64UrlEncode(bytes), "-_8=");
  EXPECT_EQ(base64UrlEncode(bytes, Base64Padding::dropped), "-_8");
  EXPECT_EQ(base64UrlEncode(ByteString{'f', 'o', 'o'}, Base64Padding::dropped), "Zm9v");
  for (const char* coded : {"-_8=", "-_8"}) EXPECT_EQ(base64UrlDecode(coded), bytes) << coded;
  // One character left over after the groups of four carries only six bits, less than a byte, so
  // "Z" and "Zm9vZ" cannot be decoded.
  for (const char* bad : {"+/8=", "Z", "Zm9vZ"}) EXPECT_EQ(base64UrlDecode(bad), std::nullopt) << bad;
}

TEST(AesGcmTest, RefusesAnyChangedByte) {
  std::array<std::uint8_t, 32> key{};
  key[0] = 1;
  const ByteString nonce(12, 7);
  ByteString sealed = aes256GcmEncrypt(key, nonce, "secret text");
  // The 11 bytes of text are followed by the 16-byte authentication tag.
  EXPECT_EQ(sealed.size(), 11u + 16u);
  EXPECT_EQ(aes256GcmDecrypt(key, nonce, sealed), "secret text");
  // The loop runs over all 27 bytes, so a flipped bit in the tag is covered as well as one in the
  // text.
  for (std::size_t i = 0; i < sealed.size(); ++i) {
    ByteString changed = sealed;
    changed[i] ^= 0x01;
    EXPECT_EQ(aes256GcmDecrypt(key, nonce, changed), std::nullopt) << "byte " << i;
  }
  // With 15 bytes the input is shorter than the tag alone.
  EXPECT_EQ(aes256GcmDecrypt(key, nonce, ByteString(15, 0)), std::nullopt);
  EXPECT_THROW(aes256GcmEncrypt(key, ByteString(8, 0), "x"), std::invalid_argument);
}

}  // namespace
}  // namespace narvo::core
