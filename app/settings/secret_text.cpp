/*
 * Secrets are copied and the source then wiped over its whole capacity, not just its length,
 * because a plain move could leave a short string's characters behind.
 */
#include "app/settings/secret_text.hpp"

#include "app/core/secure/crypto_primitives.hpp"

namespace narvo::settings {

namespace {
void wipeSecret(std::string& s) {
  core::wipe(s.data(), s.capacity());
  s.clear();
}
}  // namespace

SecretText::SecretText(std::string&& text) : text_(text) { wipeSecret(text); }

SecretText::SecretText(SecretText&& other) noexcept : text_(other.text_) { wipeSecret(other.text_); }

SecretText::~SecretText() { wipeSecret(text_); }

}  // namespace narvo::settings
