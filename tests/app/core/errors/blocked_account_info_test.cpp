#include "app/core/errors/blocked_account_info.hpp"

#include <gtest/gtest.h>

namespace narvo::core {
namespace {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

TEST(BlockedAccountInfoTest, ReadsOnlyTheTwoBlockCodes) {
  struct Case {
    const char* name;
    EncodableValue body;
    std::optional<BlockedAccountInfo> expected;
  };
  const Case cases[] = {
      {"blank motivo", EncodableMap{{"error", "ACCOUNT_BLOCKED"}, {"motivo", "  "}},
       BlockedAccountInfo{"ACCOUNT_BLOCKED", std::nullopt}},
      {"reason", EncodableMap{{"error", "REDE_BLOQUEADA"}, {"reason", "x"}},
       BlockedAccountInfo{"REDE_BLOQUEADA", "x"}},
      {"motivo wins", EncodableMap{{"error", "ACCOUNT_BLOCKED"}, {"motivo", " a "}, {"reason", "b"}},
       BlockedAccountInfo{"ACCOUNT_BLOCKED", "a"}},
      {"null motivo", EncodableMap{{"error", "ACCOUNT_BLOCKED"}, {"motivo", nullptr}, {"reason", "b"}},
       BlockedAccountInfo{"ACCOUNT_BLOCKED", "b"}},
      {"number reason", EncodableMap{{"error", "ACCOUNT_BLOCKED"}, {"reason", 7}},
       BlockedAccountInfo{"ACCOUNT_BLOCKED", "7"}},
      {"other code", EncodableMap{{"error", "OTHER"}}, std::nullopt},
      {"no error", EncodableMap{{"motivo", "x"}}, std::nullopt},
      {"list", EncodableList{"ACCOUNT_BLOCKED"}, std::nullopt},
      {"text", EncodableValue("ACCOUNT_BLOCKED"), std::nullopt},
      {"null", EncodableValue(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BlockedAccountInfo::fromResponse(c.body), c.expected);
  }
}

TEST(BlockedAccountInfoTest, ReadsTheBodyTextAsJson) {
  EXPECT_EQ(BlockedAccountInfo::fromResponseBody(R"({"error": "REDE_BLOQUEADA", "reason": "x"})"),
            (BlockedAccountInfo{"REDE_BLOQUEADA", "x"}));
  EXPECT_FALSE(BlockedAccountInfo::fromResponseBody(R"(["ACCOUNT_BLOCKED"])"));
  EXPECT_FALSE(BlockedAccountInfo::fromResponseBody("ACCOUNT_BLOCKED"));
  EXPECT_FALSE(BlockedAccountInfo::fromResponseBody(""));
}

TEST(BlockedAccountInfoTest, MessageNamesTheBlockAndItsReason) {
  EXPECT_EQ(blockedAccountMessage({"REDE_BLOQUEADA", std::nullopt}),
            "O acesso por esta rede foi bloqueado.");
  EXPECT_EQ(blockedAccountMessage({"ACCOUNT_BLOCKED", "spam"}),
            "Sua conta foi bloqueada. Motivo: spam");
}

}  // namespace
}  // namespace narvo::core
