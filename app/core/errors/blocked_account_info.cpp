/*
 * Recognizes a reply body that reports a blocked account or network and builds the user text for
 * it. Body text is parsed without exceptions, converted and checked against two codes; whatever
 * does not match gives nullopt, so a caller can try it on any reply. The reason is trimmed once
 * here, and a blank one becomes absent.
 */
#include "app/core/errors/blocked_account_info.hpp"

#include <nlohmann/json.hpp>

#include "app/core/errors/json_value.hpp"
#include "app/core/errors/message_lookup.hpp"

namespace narvo::core {

namespace {

using engine::EncodableValue;

// The text form of a member: a string as it is, anything else as its debug text.
std::optional<std::string> textOf(const EncodableValue* value) {
  if (!value || value->isNull()) return std::nullopt;
  if (value->is<std::string>()) return value->asString();
  return engine::toDebugString(*value);
}

std::string trim(const std::string& text) {
  constexpr const char* kSpace = " \t\n\r\f\v";
  auto first = text.find_first_not_of(kSpace);
  // Text of nothing but spaces stops here; substr would throw if given npos as its start.
  if (first == std::string::npos) return {};
  auto last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<BlockedAccountInfo> BlockedAccountInfo::fromResponse(const EncodableValue& body) {
  if (!body.is<engine::EncodableMap>()) return std::nullopt;
  auto code = textOf(body.find("error"));
  if (!code || (*code != "ACCOUNT_BLOCKED" && *code != "REDE_BLOQUEADA")) return std::nullopt;
  const EncodableValue* reasonValue = body.find("motivo");
  // Only a missing or null "motivo" falls back to "reason". A blank "motivo" is still the one used
  // and leaves the reason absent.
  if (!reasonValue || reasonValue->isNull()) reasonValue = body.find("reason");
  std::optional<std::string> reason;
  if (auto text = textOf(reasonValue)) {
    std::string trimmed = trim(*text);
    if (!trimmed.empty()) reason = std::move(trimmed);
  }
  return BlockedAccountInfo{std::move(*code), std::move(reason)};
}

std::optional<BlockedAccountInfo> BlockedAccountInfo::fromResponseBody(std::string_view bodyText) {
  // Malformed text comes back as a discarded value, tested on the next line.
  auto json = nlohmann::json::parse(bodyText, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  return fromResponse(fromJson(json));
}

std::string blockedAccountMessage(const BlockedAccountInfo& block) {
  std::string text =
      block.code == "REDE_BLOQUEADA"
          ? lookupMessage(MessageKey::networkBlocked)
                .value_or("O acesso por esta rede foi bloqueado.")
          : lookupMessage(MessageKey::accountBlocked).value_or("Sua conta foi bloqueada.");
  // With no message set, the reason "abc" adds " Motivo: abc".
  if (block.reason) {
    text += " ";
    text += lookupMessage(MessageKey::blockedReason, {*block.reason})
                .value_or("Motivo: " + *block.reason);
  }
  return text;
}

}  // namespace narvo::core
