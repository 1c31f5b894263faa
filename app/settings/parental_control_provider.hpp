#pragma once
// ParentalControlProvider: the computer's parental configuration. The switches, the failed-PIN
// count and the lockout end are plain preferences; the PIN exists only as a salted PBKDF2 hash
// in the secure store (an old SHA-256 digest in the preferences is accepted once and upgraded).
// It answers whether an item is blocked for an account and whether a category name falls under
// the adult filter, and verifies every PIN typed into a PIN dialog.
//
// Main thread only. Created once with create() and kept for the run; its coroutines hold it.
// Storage failures never reach callers: they are logged and the state in memory stays.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/core/async/change_notifier.hpp"
#include "app/core/async/clock.hpp"
#include "app/core/async/task.hpp"
#include "app/core/secure/secure_storage.hpp"
#include "app/core/storage/app_preferences.hpp"
#include "app/core/secure/crypto_primitives.hpp"
#include "app/ui_kit/pin_lockout.hpp"
#include "app/settings/secret_text.hpp"

namespace narvo::settings {

// The parental PIN's stored forms: the PBKDF2 hash (version 2) with its salt, and the legacy
// digest that an old PIN is accepted in once, to be upgraded. Pure functions, any thread.
inline constexpr int kParentalPinIterations = 100000;
inline constexpr std::size_t kParentalSaltBytes = 16;

// PBKDF2-HMAC-SHA256 over the PIN's UTF-8 bytes and the base64url-decoded salt, 32 bytes,
// written as base64url with padding (44 characters). Throws core::CryptoError when the salt is
// not base64url or the library fails. Slow by design: run it on the CPU pool.
std::string hashParentalPin(SecretText pin, std::string salt, int iterations);
// 16 bytes from the secure generator as base64url with padding (24 characters).
std::string generateParentalSalt();
// SHA-256 of the PIN followed by the fixed application salt, as 64 lower-case hex digits.
std::string legacyPinDigest(std::string_view pin);

// One blocked catalogue item of one server account, as the preferences store it. Any thread.
struct BlockedContent {
  std::string id;  // the key the gate compares: a channel's id, or "movie_"/"series_" plus the id
  std::string type;
  std::string name;
  std::optional<std::string> imageUrl;
  core::WallTime blockedAt;
  std::string accountId;

  // "id", "type", "name" and "accountId" must be texts (core::FormatError otherwise);
  // "imageUrl" text or null; a missing or unreadable "blockedAt" gives `now`.
  static BlockedContent fromJson(const nlohmann::json& json, core::WallTime now);
  // Every key written; "imageUrl" null when absent; "blockedAt" as local ISO 8601.
  nlohmann::json toJson() const;
};

inline constexpr const char* kPrefEnabled = "parental_control.enabled";
inline constexpr const char* kPrefBlockAdult = "parental_control.block_adult";
inline constexpr const char* kPrefFailedAttempts = "parental_control.failed_attempts";
inline constexpr const char* kPrefLockoutUntil = "parental_control.lockout_until";  // ms since the epoch
inline constexpr const char* kPrefBlockedPrefix = "parental_control.blocked.";
inline constexpr const char* kPrefLegacyPinHash = "parental_control.pin_hash";
inline constexpr const char* kSecurePinHash = "parental_pin_hash";
inline constexpr const char* kSecurePinSalt = "parental_pin_salt";
inline constexpr const char* kSecurePinVersion = "parental_pin_version";

inline constexpr int kMaxFailedAttempts = 3;
inline constexpr std::chrono::seconds kLockoutDuration{30};

struct ParentalControlDependencies {
  std::function<core::Task<core::AppPreferences*>()> openPreferences;  // AppPreferences::instance
  std::function<core::SecureStorage&()> storage;                        // core::secureStorage()
  core::Clock* clock = nullptr;                                         // defaultClock()
  int iterations = 0;                                                   // kParentalPinIterations
};

namespace test {
struct ParentalControlProviderTestAccess;
}

class ParentalControlProvider final : public core::ChangeNotifier,
                                      public ui_kit::PinLockout,
                                      public std::enable_shared_from_this<ParentalControlProvider> {
  // The tests reach its state through it.
  friend struct test::ParentalControlProviderTestAccess;

 public:
  // The initial state, then loadConfig(). Fails only when the preferences cannot be opened.
  static core::Task<std::shared_ptr<ParentalControlProvider>> create(ParentalControlDependencies deps = {});

  explicit ParentalControlProvider(ParentalControlDependencies deps, core::AppPreferences* prefs);

  // Reads the stored configuration. Never fails outward. A secure store that cannot be read
  // leaves the PIN present but unreadable for this load (pinUnreadable()).
  core::Task<void> loadConfig();
  // loadConfig(), then notifies.
  core::Task<void> reload();
  // Writes the switches, the lockout state and every account's blocked list. Never fails outward.
  core::Task<void> saveConfig();
  // Writes (or, without a PIN, deletes) the PIN in the secure store and removes the legacy
  // preference. Never fails outward.
  core::Task<void> salvarPin();

  // True when the PIN is accepted. Verifications run one at a time in call order; each checks
  // the lockout before and after its hashing. Three wrong PINs in a row lock for 30 s.
  core::Task<bool> verifyPin(std::string pin);
  // Ends a lockout whose time has passed (count to 0, saved without waiting, notified).
  void expireLockout();

  bool bloqueadoAgora() const override;
  std::optional<core::WallTime> lockoutUntil() const override { return lockoutUntil_; }

  // Whether the item must be unlocked by PIN for that account. With a PIN that could not be read
  // and parental control on, every item is.
  bool isBlocked(const std::string& accountId, const std::string& itemKey, const std::string& categoryName) const;
  // The adult filter over a category name (caseless, anywhere in the text).
  bool isAdultTitleBlocked(const std::string& text) const;
  static bool isValidPin(const std::string& text);

  core::Task<bool> createPin(std::string pin);
  core::Task<bool> changePin(std::string currentPin, std::string newPin);
  core::Task<void> setEnabled(bool value);
  core::Task<void> setBlockAdult(bool value);
  // Removes the PIN, the switches, the blocked lists and the lockout, in memory and on disk.
  core::Task<void> resetPin();
  // The in-memory part of resetPin, plus the lockout keys; the stored PIN, switches and lists
  // stay and the next loadConfig restores them.
  void forgetLocalState();

  bool enabled() const { return enabled_; }
  bool blockAdult() const { return blockAdult_; }
  // A PIN is set (readable or not).
  bool hasPin() const { return pinHash_.has_value() || pinUnreadable_; }
  // The secure store failed on the last load: a PIN may be set but cannot be checked.
  bool pinUnreadable() const { return pinUnreadable_; }
  // Parental control is on for the interface.
  bool isActive() const { return enabled_ && hasPin(); }
  // The clock the lockout is measured on (the PIN dialog's countdown runs on it too).
  core::Clock& clock() const { return clock_; }

 private:
  static core::Task<bool> verifyInTurn(std::shared_ptr<ParentalControlProvider> self, core::Task<void> previous,
                                       SecretText pin);
  static core::Task<bool> verifyNow(std::shared_ptr<ParentalControlProvider> self, SecretText pin);
  static core::Task<bool> storeNewPin(std::shared_ptr<ParentalControlProvider> self, SecretText pin,
                                      std::string action);
  core::Task<std::string> hashPin(const SecretText& pin, std::string salt) const;
  struct SaltedHash {
    std::string salt, hash;
  };
  // A new salt and the PIN's hash under it; nothing when the hashing failed (logged under context).
  core::Task<std::optional<SaltedHash>> hashUnderNewSalt(SecretText pin, std::string context);
  std::array<std::uint8_t, 32> memoDigest(const std::string& pin) const;
  void rememberVerified(const std::string& pin);
  void clearMemory();
  core::WallTime now() const { return clock_.wallNow(); }

  ParentalControlDependencies deps_;
  core::AppPreferences* prefs_;
  core::Clock& clock_;

  bool enabled_ = false;
  bool blockAdult_ = false;
  std::optional<std::string> pinHash_;
  std::optional<std::string> pinSalt_;
  int pinVersion_ = 2;
  bool pinUnreadable_ = false;
  std::map<std::string, std::set<std::string>> blockedIds_;
  std::map<std::string, std::vector<BlockedContent>> blockedItems_;
  int failedAttempts_ = 0;
  std::optional<core::WallTime> lockoutUntil_;
  // The verified-PIN memo: a keyed digest of the PIN (never the PIN) and the stored hash it
  // was verified against. The key is random per provider.
  std::optional<std::array<std::uint8_t, 32>> verifiedDigest_;
  std::optional<std::string> verifiedHash_;
  core::ByteString memoKey_;
  core::Task<void> verifications_ = core::Task<void>::fromValue();
};

}  // namespace narvo::settings
