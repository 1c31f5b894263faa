#include "app/account/auth_messages.hpp"

#include <atomic>
#include <cmath>

#include "app/core/errors/blocked_account_info.hpp"
#include "app/core/errors/exception.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/core/net/http_client.hpp"
#include "app/core/net/http_failure.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::account {

using engine::EncodableMap;
using engine::EncodableValue;

namespace {

std::optional<std::string> nonBlankText(const EncodableValue* value) {
  if (!value || !value->is<std::string>()) return std::nullopt;
  const std::string& text = value->asString();
  if (text.find_first_not_of(" \t\n\r\f\v") == std::string::npos) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::string> errorCodeOf(const EncodableValue& body) {
  if (!body.is<EncodableMap>()) return std::nullopt;
  const EncodableValue* error = body.find("error");
  if (!error || !error->is<std::string>() || error->asString().empty()) return std::nullopt;
  return error->asString();
}

std::int64_t temporaryBlockMinutes(const EncodableValue& body) {
  std::int64_t seconds = 60;
  if (const EncodableValue* after = body.is<EncodableMap>() ? body.find("retry_after") : nullptr) {
    if (after->is<std::int64_t>()) {
      seconds = after->asInt();
    } else if (after->is<double>() && std::isfinite(after->asDouble()) && std::abs(after->asDouble()) < 1e15) {
      seconds = static_cast<std::int64_t>(after->asDouble());
    } else if (after->is<std::string>()) {
      try {
        std::size_t used = 0;
        std::int64_t parsed = std::stoll(after->asString(), &used);
        if (used == after->asString().size()) seconds = parsed;
      } catch (const std::exception&) {
      }
    }
  }
  seconds = std::max<std::int64_t>(seconds, 60);
  return (seconds + 59) / 60;
}

namespace {
std::atomic<bool>& googleOffered() {
  static std::atomic<bool> offered{false};
  return offered;
}
}  // namespace

void setGoogleSignInOffered(bool offered) { googleOffered() = offered; }
bool googleSignInOffered() { return googleOffered(); }

std::string invalidLoginMessage(const l10n::AppLocalizations& textos) {
  if (!googleSignInOffered()) return textos.invalidLoginWithoutGoogle(textos.forgotPasswordAction());
  return textos.invalidLogin(textos.signInWithGoogleAction(), textos.forgotPasswordAction());
}

std::string temporaryBlockMessage(const l10n::AppLocalizations& textos, std::int64_t minutes) {
  if (!googleSignInOffered()) return textos.passwordSignInLockedWithoutGoogle(minutes);
  return textos.passwordSignInLocked(minutes, textos.signInWithGoogleAction());
}

std::optional<std::string> messageForAuthErrorCode(const EncodableValue& body) {
  if (std::optional<core::BlockedAccountInfo> block = core::BlockedAccountInfo::fromResponse(body)) {
    return core::blockedAccountMessage(*block);
  }
  std::optional<std::string> code = errorCodeOf(body);
  l10n::AppLocalizationsPtr textos = l10n::currentLocalizations();
  if (!code || !textos) return std::nullopt;
  const l10n::AppLocalizations& t = *textos;
  if (*code == "CONTA_DO_GOOGLE") return t.accountCreatedWithGoogle();
  if (*code == "CONTA_COM_SENHA") return t.accountHasPassword();
  if (*code == "REDEFINICAO_VENCIDA") return t.passwordResetExpired();
  if (*code == "LOGIN_INVALIDO") return invalidLoginMessage(t);
  if (*code == "CONTA_BLOQUEADA_TEMPORARIAMENTE") return temporaryBlockMessage(t, temporaryBlockMinutes(body));
  if (*code == "REDEFINICAO_INVALIDA") return t.passwordResetRequestExpired();
  if (*code == "GOOGLE_EMAIL_NAO_VERIFICADO") return t.googleEmailNotVerified();
  if (*code == "GOOGLE_CONTA_DIFERENTE") return t.googleAccountMismatch();
  if (*code == "EMAIL_NAO_CONFIRMADO") return t.emailNotConfirmed();
  if (*code == "RATE_LIMIT_EXCEEDED") return t.tooManyAttempts();
  if (*code == "VALIDATION_ERROR") return t.errorCodeCheckDetails("400");
  return std::nullopt;
}

std::optional<std::string> messageFromBody(const EncodableValue& body, bool includeError) {
  if (!body.is<EncodableMap>()) return std::nullopt;
  if (auto text = nonBlankText(body.find("msg"))) return text;
  if (auto text = nonBlankText(body.find("message"))) return text;
  if (includeError) return nonBlankText(body.find("error"));
  return std::nullopt;
}

std::optional<AvisoDaLigacaoDoGoogle> googleLinkNoticeFromReply(const EncodableMap& reply) {
  auto exactlyTrue = [&](const char* key) {
    auto it = reply.find(key);
    return it != reply.end() && it->second.is<bool>() && it->second.asBool();
  };
  if (!exactlyTrue("google_ligado")) return std::nullopt;
  return exactlyTrue("senha_removida") ? AvisoDaLigacaoDoGoogle::ligadaSemSenha : AvisoDaLigacaoDoGoogle::ligada;
}

std::string googleLinkNoticeText(AvisoDaLigacaoDoGoogle aviso, const l10n::AppLocalizations* textos) {
  if (aviso == AvisoDaLigacaoDoGoogle::ligadaSemSenha)
    return l10n::localizedOr(
        textos, &l10n::GeneratedMessages::googleLinkedPasswordRemovedNotice,
        "O Google confirmou o seu e-mail e, por segurança, a senha antiga foi removida, porque o e-mail ainda não tinha sido confirmado. Os outros aparelhos conectados foram desconectados. Para voltar a usar senha, escolha Esqueci minha senha na tela de entrada do celular ou no site.");
  return l10n::localizedOr(
      textos, &l10n::GeneratedMessages::googleLinkedNotice,
      "Agora você pode entrar com e-mail e senha ou com o Google, como preferir. Mais nada mudou na sua conta.");
}

std::string failureForLog(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
    return "unknown failure";
  } catch (const core::HttpFailure& failure) {
    std::string text = "HttpFailure [" + std::string(core::httpErrorKindName(failure.kind())) + "]";
    if (failure.statusCode()) text += " status=" + std::to_string(*failure.statusCode());
    if (failure.reply()) {
      if (std::optional<std::string> code = errorCodeOf(failure.reply()->data)) text += " error=" + *code;
    }
    return core::sanitizeForLog(text);
  } catch (const std::exception& other) {
    return core::sanitizeForLog(other.what());
  } catch (...) {
    return "unknown failure";
  }
}

}  // namespace narvo::account
