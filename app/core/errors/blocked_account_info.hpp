#pragma once
// A blocked-account reply of the backend: its body names the block in "error".
#include <optional>
#include <string>
#include <string_view>

#include "engine/encodable_value.hpp"

namespace narvo::core {

struct BlockedAccountInfo {
  std::string code;                   // "ACCOUNT_BLOCKED" or "REDE_BLOQUEADA"
  std::optional<std::string> reason;  // trimmed; absent when empty

  // The decoded reply body; nullopt unless it is a map whose "error" is one of the two codes.
  // The reason is "motivo", or "reason" when "motivo" is absent.
  static std::optional<BlockedAccountInfo> fromResponse(const engine::EncodableValue& body);
  // The same for the body as received: text that is not JSON is not a block.
  static std::optional<BlockedAccountInfo> fromResponseBody(std::string_view bodyText);

  friend bool operator==(const BlockedAccountInfo&, const BlockedAccountInfo&) = default;
};

// The user text of a block in the current language: the network or account message, then
// " " and the reason line when there is a reason.
std::string blockedAccountMessage(const BlockedAccountInfo& block);

}  // namespace narvo::core
