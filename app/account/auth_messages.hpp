#pragma once
// The user texts of the account operations: the backend's error codes turned into messages of
// the current message set, with the Portuguese fallbacks where the operations have them.
// Any thread; nothing here throws.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localized_text.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::account {

enum class AvisoDaLigacaoDoGoogle {
  ligada,          // Google was linked to the existing account
  ligadaSemSenha,  // linked, and the account's password was removed
};

// The body's "error" when it is a non-empty text.
std::optional<std::string> errorCodeOf(const engine::EncodableValue& body);

// The text for the backend's error codes; nullopt for other codes and, except for a block
// (blockedAccountMessage has its fallbacks), without a message set.
std::optional<std::string> messageForAuthErrorCode(const engine::EncodableValue& body);
// "msg", else "message", else (with includeError) "error" of an object body, when it is a text
// that is not blank.
std::optional<std::string> messageFromBody(const engine::EncodableValue& body, bool includeError = false);

// Minutes until a temporary block ends: "retry_after" seconds (60 when absent), at least 60,
// divided by 60 and rounded up.
std::int64_t temporaryBlockMinutes(const engine::EncodableValue& body);
// The two texts point to the Google sign-in only while the sign-in screen offers it.
std::string invalidLoginMessage(const l10n::AppLocalizations& textos);
std::string temporaryBlockMessage(const l10n::AppLocalizations& textos, std::int64_t minutes);
// Whether the sign-in screen shows the Google button (off until a screen with it says so).
// Any thread.
void setGoogleSignInOffered(bool offered);
bool googleSignInOffered();

// "google_ligado" true gives a notice (without the password when "senha_removida" is also true).
std::optional<AvisoDaLigacaoDoGoogle> googleLinkNoticeFromReply(const engine::EncodableMap& reply);
// The notice in the given set (none: the built-in text).
std::string googleLinkNoticeText(AvisoDaLigacaoDoGoogle aviso, const l10n::AppLocalizations* textos);

// What a log line may say about a failure, already through sanitizeForLog: for an HTTP failure
// its kind, status and the body's "error" code, never the body; for anything else its text.
std::string failureForLog(const std::exception_ptr& error);

}  // namespace narvo::account
