/*
 * Checks the binary codec by encoding values, method calls and answers and reading them back, and
 * by handing it broken bytes. The round trips compare the decoded value with the original, so they
 * show that both halves agree rather than what the bytes look like. The malformed cases are
 * written by hand and must end in CodecError. The last test reads a map through the lenient
 * accessors and involves no encoding.
 */
#include "engine/standard_codec.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace narvo::engine;

TEST(StandardCodec, ValuesRoundTrip) {
  // The explicit length 12 keeps the three characters after the nul, which a plain literal would
  // lose: 8 + 1 + 3.
  const std::vector<EncodableValue> cases = {
      {},
      true,
      false,
      0,
      EncodableValue(std::numeric_limits<std::int64_t>::min()),
      EncodableValue(std::numeric_limits<std::int64_t>::max()),
      -0.5,
      std::numeric_limits<double>::infinity(),
      "",
      "olá 🎬 \n\t\"quoted\"",
      std::string("embedded\0nul", 12),
      Bytes{0, 1, 255},
      EncodableList{},
      EncodableList{1, "two", 3.0, EncodableList{true, {}}},
      EncodableMap{},
      EncodableMap{{"x", 1.5}, {"nested", EncodableMap{{"list", EncodableList{Bytes{}, ""}}}}},
      std::string(300, 'a'),  // length needs two varint bytes
  };
  for (const auto& value : cases) {
    SCOPED_TRACE(toDebugString(value));
    EXPECT_EQ(codec::decode(codec::encode(value)), value);
  }
}

// 3 and 3.0 are the same number, so the test asks for the stored type instead of comparing values.
TEST(StandardCodec, KeepsIntegerAndDoubleApart) {
  auto v = codec::decode(codec::encode(EncodableValue(3)));
  EXPECT_TRUE(v.is<std::int64_t>());
  auto d = codec::decode(codec::encode(EncodableValue(3.0)));
  EXPECT_TRUE(d.is<double>());
  EXPECT_DOUBLE_EQ(v.asDouble(), 3.0);  // readers still accept an int where a double is meant
}

TEST(StandardCodec, MalformedInputIsRefused) {
  // Each entry is broken in its own way; the string one, for example, announces 10 bytes and holds
  // one.
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"empty", {}},
      {"unknown tag", {42}},
      {"truncated int", {3, 1, 2}},
      {"string longer than the message", {5, 10, 'a'}},
      {"list count past the end", {7, 0xff, 0xff, 0xff, 0xff, 0x0f}},
      {"trailing bytes", {0, 0}},
      {"unterminated length", {5, 0x80, 0x80}},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    EXPECT_THROW(codec::decode(bytes), CodecError);
  }
  Bytes deep(200, 7);  // 200 nested one-element lists
  // Odd bytes become 1, giving 7, 1, 7, 1 and so on: a list tag and a count of one take two bytes
  // per level.
  for (std::size_t i = 0; i < deep.size(); i += 2) deep[i + 1] = 1;
  EXPECT_THROW(codec::decode(deep), CodecError);
}

TEST(StandardCodec, MethodEnvelopes) {
  auto call = codec::decodeMethodCall(codec::encodeMethodCall({"setBounds", EncodableMap{{"x", 10}}}));
  EXPECT_EQ(call.method, "setBounds");
  EXPECT_EQ(call.arguments.intOr("x", 0), 10);
  // A list of two numbers is a valid value but not a method call, so this fails on its shape.
  EXPECT_THROW(codec::decodeMethodCall(codec::encode(EncodableList{1, 2})), CodecError);

  auto ok = codec::decodeResponse(codec::encodeSuccess("done"));
  ASSERT_TRUE(std::holds_alternative<EncodableValue>(ok));
  EXPECT_EQ(std::get<EncodableValue>(ok), EncodableValue("done"));

  auto err = codec::decodeResponse(codec::encodeError({"keyring_error", "locked", EncodableMap{{"n", 1}}}));
  ASSERT_TRUE(std::holds_alternative<MethodError>(err));
  EXPECT_EQ(std::get<MethodError>(err).code, "keyring_error");
  EXPECT_EQ(std::get<MethodError>(err).message, "locked");
  EXPECT_EQ(std::get<MethodError>(err).details.intOr("n", 0), 1);

  // A missing reply and an empty one both read as NotImplemented.
  EXPECT_TRUE(std::holds_alternative<NotImplemented>(codec::decodeResponse(std::nullopt)));
  EXPECT_TRUE(std::holds_alternative<NotImplemented>(codec::decodeResponse(Bytes{})));
}

TEST(EncodableValue, LenientMapReaders) {
  EncodableValue m = EncodableMap{{"w", 1280}, {"h", 720.5}, {"t", "Narvo"}, {"b", true}};
  EXPECT_DOUBLE_EQ(m.doubleOr("w", 0), 1280);
  // Reading 720.5 as an integer drops the fraction.
  EXPECT_EQ(m.intOr("h", 0), 720);
  EXPECT_EQ(m.stringOr("t", ""), "Narvo");
  // The key exists but holds a number, and the string reader falls back rather than converting it.
  EXPECT_EQ(m.stringOr("w", "fallback"), "fallback");
  EXPECT_TRUE(m.boolOr("b", false));
  // Looking up a key in something that is not a map gives null instead of throwing.
  EXPECT_EQ(EncodableValue("x").find("w"), nullptr);
}
