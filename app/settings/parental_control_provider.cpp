/*
 * Keeps the parental PIN, the switches and the blocked lists in memory, answers blocking questions
 * from there and saves changes to two stores: preferences hold the switches, the failure count,
 * the lockout and the lists, secure storage holds the PIN's hash, salt and version. create loads
 * all this before it hands the provider out. PIN checks run one after another and share the
 * failure count and the lockout. The provider must be owned by a shared_ptr, because its
 * coroutines hold one to stay valid across waits, and verification looks at the PIN again after
 * hashing.
 */
#include "app/settings/parental_control_provider.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

#include "app/core/async/worker_pool.hpp"
#include "app/core/errors/date_time.hpp"
#include "app/core/errors/exception.hpp"
#include "app/core/errors/format_error.hpp"
#include "app/core/log/log_record.hpp"
#include "app/core/log/logged_error.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/platform/pcre2_pattern.hpp"
#include "app/core/reporting/analytics_service.hpp"
#include "app/core/secure/crypto_primitives.hpp"

namespace narvo::settings {

using namespace core;

namespace {

// The boundaries keep "hot" to a whole word: "Hot Movies" matches, "Hotel" and "Photo" do not. The
// other words match inside longer ones, so "adult" also finds "adultos". Spaces are allowed around
// the plus sign: "+18", "+ 18" and "18 +" all match.
constexpr const char* kAdultPattern = "adult|xxx|porn|er[oó]tic|hentai|sexy|playboy|\\bhot\\b|\\+\\s*18|18\\s*\\+";

// Compiled once for the process; empty only if PCRE2 refuses the fixed pattern. A name that is not
// valid UTF-8 is still searched (its valid stretches), so a stray byte cannot hide an adult title.
const core::Pcre2Pattern& adultPattern() {
  // PCRE2_UTF makes the accented letter in the pattern one character. Without it the class would
  // match only one of its two bytes, and "erótic" would be missed.
  static const core::Pcre2Pattern pattern =
      core::Pcre2Pattern::compile(kAdultPattern, PCRE2_CASELESS | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF);
  return pattern;
}

// from_chars stops at the first character that is no digit without an error, so the end is checked
// too: "2" gives 2, "2x" gives none. A number too large for int gives none as well.
std::optional<int> parseVersion(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  int value = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

// Whole milliseconds are the unit loadConfig rebuilds the lockout end from, so the two must change
// together.
std::int64_t epochMillis(WallTime t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// Borrows the digest's bytes, so the array must outlive the view.
std::string_view asText(const std::array<std::uint8_t, 32>& digest) {
  return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Turns a failed check into a refusal, so an exception can never count as a correct PIN.
Task<bool> settledAnswer(Task<bool> answer) {
  try {
    co_return co_await std::move(answer);
  } catch (...) {
    co_return false;
  }
}

// The next check only needs to know that this one has ended, not what it answered.
Task<void> settledTurn(Task<bool> answer) { co_await settledAnswer(std::move(answer)); }

}  // namespace

// ---- creation and loading

ParentalControlProvider::ParentalControlProvider(ParentalControlDependencies deps, AppPreferences* prefs)
    : deps_(std::move(deps)),
      prefs_(prefs),
      clock_(deps_.clock ? *deps_.clock : defaultClock()),
      memoKey_(secureRandomBytes(32)) {
  // The written return type keeps the reference; without it the lambda would return the store by
  // value.
  if (!deps_.storage) deps_.storage = []() -> SecureStorage& { return secureStorage(); };
  if (deps_.iterations <= 0) deps_.iterations = kParentalPinIterations;
}

// The load needs shared_from_this, which works only once a shared_ptr owns the provider, so it
// cannot run in the constructor. A failure to open the preferences reaches the caller; loadConfig
// logs its own and keeps what it had read so far.
Task<std::shared_ptr<ParentalControlProvider>> ParentalControlProvider::create(ParentalControlDependencies deps) {
  Task<AppPreferences*> abrir = deps.openPreferences ? deps.openPreferences() : AppPreferences::instance();
  AppPreferences* prefs = co_await abrir;
  auto provider = std::make_shared<ParentalControlProvider>(std::move(deps), prefs);
  co_await provider->loadConfig();
  co_return provider;
}

Task<void> ParentalControlProvider::loadConfig() {
  auto self = shared_from_this();
  try {
    enabled_ = prefs_->getBool(kPrefEnabled).value_or(false);
    blockAdult_ = prefs_->getBool(kPrefBlockAdult).value_or(false);

    std::optional<std::int64_t> lockout = prefs_->getInt(kPrefLockoutUntil);
    if (!lockout) {
      // The count is read even without a lockout, so a restart does not hand out fresh attempts.
      failedAttempts_ = int(prefs_->getInt(kPrefFailedAttempts).value_or(0));
    } else {
      WallTime end{std::chrono::milliseconds(*lockout)};
      // An end still ahead is restored together with its count, so a restart does not shorten the
      // lockout. One already reached is cleared in memory and on disk.
      if (now() < end) {
        lockoutUntil_ = end;
        failedAttempts_ = int(prefs_->getInt(kPrefFailedAttempts).value_or(0));
      } else {
        lockoutUntil_.reset();
        failedAttempts_ = 0;
        prefs_->remove(kPrefLockoutUntil);
        prefs_->remove(kPrefFailedAttempts);
        co_await prefs_->flush();
      }
    }

    SecureStorage& store = deps_.storage();
    const SecureOptions& options = sharedSecureOptions();
    // A store that fails must not read as "no PIN": that would switch parental control off.
    std::optional<std::string> hash, salt, version;
    bool unreadable = false;
    // The three values go into locals and are taken over only when all were read, so a failure
    // halfway cannot pair a new hash with an old salt.
    try {
      hash = co_await store.readStrict(kSecurePinHash, options);
      salt = co_await store.readStrict(kSecurePinSalt, options);
      version = co_await store.readStrict(kSecurePinVersion, options);
    } catch (...) {
      unreadable = true;
      Logger::error("PIN ilegivel no armazenamento seguro", "ParentalControlProvider.loadConfig",
                    LoggedError(std::current_exception()));
    }
    pinUnreadable_ = unreadable;
    if (unreadable) {
      pinHash_.reset();
      pinSalt_.reset();
      pinVersion_ = 2;
    } else {
      pinHash_ = std::move(hash);
      pinSalt_ = std::move(salt);
      pinVersion_ = parseVersion(version).value_or(2);
      // The old hash in the preferences is considered only when secure storage was read and held
      // none. Version 1 without a salt sends verifyNow down the legacy path, which upgrades it.
      if (!pinHash_) {
        if (auto legacy = prefs_->getString(kPrefLegacyPinHash)) {
          pinHash_ = std::move(legacy);
          pinSalt_.reset();
          pinVersion_ = 1;
        }
      }
    }

    for (const std::string& key : prefs_->keys()) {
      if (!startsWith(key, kPrefBlockedPrefix)) continue;
      std::string account = key.substr(std::string_view(kPrefBlockedPrefix).size());
      std::optional<std::string> text = prefs_->getString(key);
      if (!text) continue;
      nlohmann::json list = nlohmann::json::parse(*text);
      if (!list.is_array()) throw FormatError("the blocked list of " + account + " is not a list");
      // Items and ids are filled aside and published once the whole list is read, so the set
      // isBlocked searches matches the items saveConfig writes. An id listed twice stays twice in
      // the items and once in the set.
      std::vector<BlockedContent> items;
      std::set<std::string> ids;
      for (const auto& element : list) {
        items.push_back(BlockedContent::fromJson(element, now()));
        ids.insert(items.back().id);
      }
      blockedItems_[account] = std::move(items);
      blockedIds_[account] = std::move(ids);
    }
  } catch (...) {
    Logger::error("Erro ao carregar configuracoes", "ParentalControlProvider.loadConfig",
                  LoggedError(std::current_exception()));
  }
}

Task<void> ParentalControlProvider::reload() {
  auto self = shared_from_this();
  co_await loadConfig();
  notifyListeners();
}

// ---- saving

Task<void> ParentalControlProvider::saveConfig() {
  // Keeps the provider alive until the flush ends, also when expireLockout detaches the task.
  // Errors are logged and not passed on, so callers carry on with the values in memory.
  auto self = shared_from_this();
  try {
    prefs_->setBool(kPrefEnabled, enabled_);
    prefs_->setBool(kPrefBlockAdult, blockAdult_);
    // A missing key is how loadConfig recognises that no lockout is running.
    if (lockoutUntil_) prefs_->setInt(kPrefLockoutUntil, epochMillis(*lockoutUntil_));
    else prefs_->remove(kPrefLockoutUntil);
    if (failedAttempts_ >= 1) prefs_->setInt(kPrefFailedAttempts, failedAttempts_);
    else prefs_->remove(kPrefFailedAttempts);
    // Only accounts present in the map are written. Emptying the map does not delete their stored
    // lists, which is why resetPin removes those keys itself.
    for (const auto& [account, items] : blockedItems_) {
      nlohmann::json list = nlohmann::json::array();
      for (const auto& item : items) list.push_back(item.toJson());
      prefs_->setString(kPrefBlockedPrefix + account, list.dump());
    }
    co_await prefs_->flush();
  } catch (...) {
    Logger::error("Erro ao salvar configuracoes", "ParentalControlProvider.saveConfig",
                  LoggedError(std::current_exception()));
  }
}

// Makes secure storage match memory: without a hash the three entries are deleted, otherwise they
// are written.
Task<void> ParentalControlProvider::salvarPin() {
  auto self = shared_from_this();
  try {
    SecureStorage& store = deps_.storage();
    const SecureOptions& options = sharedSecureOptions();
    if (!pinHash_) {
      co_await store.remove(kSecurePinHash, options);
      co_await store.remove(kSecurePinSalt, options);
      co_await store.remove(kSecurePinVersion, options);
    } else {
      // Copied before the first wait, so all the writes describe the same PIN even if the members
      // change in between.
      std::string hash = *pinHash_;
      std::string version = std::to_string(pinVersion_);
      std::optional<std::string> salt = pinSalt_;
      co_await store.write(kSecurePinHash, hash, options);
      co_await store.write(kSecurePinVersion, version, options);
      if (salt) co_await store.write(kSecurePinSalt, *salt, options);
      else co_await store.remove(kSecurePinSalt, options);
    }
    // Reached only when the secure storage calls did not throw. After a failed write the old hash
    // stays in the preferences, where loadConfig can still find it.
    prefs_->remove(kPrefLegacyPinHash);
    co_await prefs_->flush();
  } catch (...) {
    Logger::error("Erro ao salvar o PIN", "ParentalControlProvider.salvarPin", LoggedError(std::current_exception()));
  }
}

// ---- verification

bool ParentalControlProvider::bloqueadoAgora() const { return lockoutUntil_ && now() < *lockoutUntil_; }

// No timer ends a lockout: the next verification finds it over and restores the full number of
// attempts. The save is detached because this method does not wait.
void ParentalControlProvider::expireLockout() {
  if (!lockoutUntil_ || !(*lockoutUntil_ < now())) return;
  lockoutUntil_.reset();
  failedAttempts_ = 0;
  detach(saveConfig(), "ParentalControlProvider.saveConfig");
  notifyListeners();
}

// Runs the slow derivation on a worker. The iteration count is not stored with the hash, so
// changing it would make existing PINs stop matching.
Task<std::string> ParentalControlProvider::hashPin(const SecretText& pin, std::string salt) const {
  return runInBackground(hashParentalPin, pin, std::move(salt), deps_.iterations);
}

// Returns salt and hash as a pair and changes no member. On failure the caller gets nothing and
// the PIN in use stays as it was.
Task<std::optional<ParentalControlProvider::SaltedHash>> ParentalControlProvider::hashUnderNewSalt(SecretText pin,
                                                                                               std::string context) {
  auto self = shared_from_this();
  SaltedHash result{generateParentalSalt(), {}};
  try {
    Task<std::string> hashing = hashPin(pin, result.salt);
    result.hash = co_await hashing;
  } catch (...) {
    Logger::error("Erro ao calcular o PIN", context, LoggedError(std::current_exception()));
    co_return std::nullopt;
  }
  co_return result;
}

// Keyed with random bytes drawn for this provider, so the remembered PIN is held only as a digest
// that means nothing to another instance.
std::array<std::uint8_t, 32> ParentalControlProvider::memoDigest(const std::string& pin) const {
  return hmacSha256(memoKey_, pin);
}

// Ties the digest to the hash of this moment: once pinHash_ changes, verifyNow no longer uses it.
// Call it after pinHash_ has its new value.
void ParentalControlProvider::rememberVerified(const std::string& pin) {
  verifiedDigest_ = memoDigest(pin);
  verifiedHash_ = pinHash_;
}

// Each check waits for the one before it. With two calls in a row, the second starts after the
// first has counted its failure; run side by side, both could pass the lockout test before either
// was counted.
Task<bool> ParentalControlProvider::verifyPin(std::string pin) {
  Task<bool> answer = verifyInTurn(shared_from_this(), verifications_, SecretText(std::move(pin)));
  verifications_ = settledTurn(answer);
  return answer;
}

Task<bool> ParentalControlProvider::verifyInTurn(std::shared_ptr<ParentalControlProvider> self, Task<void> previous,
                                                 SecretText pin) {
  co_await std::move(previous);  // never fails: settledTurn
  Task<bool> answer = verifyNow(self, std::move(pin));
  co_return co_await settledAnswer(std::move(answer));
}

// Refuses during a lockout or without a PIN, tries the remembered digest, then the full hash. Only
// a wrong PIN adds to the failure count; a hash that could not be computed refuses without
// counting.
Task<bool> ParentalControlProvider::verifyNow(std::shared_ptr<ParentalControlProvider> self, SecretText pin) {
  ParentalControlProvider& p = *self;
  p.expireLockout();
  if (p.bloqueadoAgora() || !p.pinHash_) co_return false;

  // pinHash_ may change during the waits below; this copy shows whether it did.
  const std::string storedHash = *p.pinHash_;
  const bool legacy = p.pinVersion_ < 2 || !p.pinSalt_;
  bool match = false;
  // Spares the slow hash for a PIN already accepted. A miss here is no failure yet, since the full
  // comparison still follows.
  if (p.verifiedDigest_ && p.verifiedHash_ == p.pinHash_) {
    auto typed = p.memoDigest(pin.text());
    match = constantTimeEqual(asText(typed), asText(*p.verifiedDigest_));
  }
  if (!match) {
    std::string candidate;
    if (legacy) {
      candidate = legacyPinDigest(pin.text());
    } else {
      try {
        Task<std::string> hashing = p.hashPin(pin, *p.pinSalt_);
        candidate = co_await hashing;
      } catch (...) {
        Logger::error("Erro ao calcular o PIN", "ParentalControlProvider.verifyPin", LoggedError(std::current_exception()));
        co_return false;
      }
      // The world may have moved during the hashing: a lockout begun, the PIN changed.
      p.expireLockout();
      if (p.bloqueadoAgora() || p.pinHash_ != storedHash) co_return false;
    }
    match = constantTimeEqual(candidate, storedHash);
    if (!match) {
      // The attempt that reaches kMaxFailedAttempts starts the lockout itself, so the next one is
      // refused at the top without hashing. The count is saved before the answer goes out, so
      // closing the program afterwards does not erase it.
      p.failedAttempts_ += 1;
      if (p.failedAttempts_ >= kMaxFailedAttempts) p.lockoutUntil_ = p.now() + kLockoutDuration;
      co_await p.saveConfig();
      p.notifyListeners();
      co_return false;
    }
  }

  // Taken before the reset, so the preferences are written only when there was something to clear.
  const bool hadFailures = p.failedAttempts_ > 0 || p.lockoutUntil_.has_value();
  p.failedAttempts_ = 0;
  p.lockoutUntil_.reset();
  if (legacy) {
    // The old form is upgraded on its first successful use.
    Task<std::optional<SaltedHash>> hashing = p.hashUnderNewSalt(pin, "ParentalControlProvider.verifyPin");
    std::optional<SaltedHash> upgraded = co_await hashing;
    // A PIN set or removed while the new hash was computed is not overwritten. If the upgrade
    // fails the PIN is still accepted, and the next correct entry tries again.
    if (upgraded && p.pinHash_ == storedHash) {
      p.pinSalt_ = std::move(upgraded->salt);
      p.pinHash_ = std::move(upgraded->hash);
      p.pinVersion_ = 2;
      co_await p.salvarPin();
    }
  }
  p.rememberVerified(pin.text());
  if (hadFailures) co_await p.saveConfig();
  co_return true;
}

// ---- questions

bool ParentalControlProvider::isBlocked(const std::string& accountId, const std::string& itemKey,
                                        const std::string& categoryName) const {
  if (!hasPin() || !enabled_) return false;
  // While the stored PIN is unreadable the answer is blocked whatever the item, without consulting
  // the lists.
  if (pinUnreadable_) return true;
  // The keys are compared whole: an entry "movie_12" blocks "movie_12" but not "12".
  if (auto it = blockedIds_.find(accountId); it != blockedIds_.end() && it->second.count(itemKey)) return true;
  return isAdultTitleBlocked(categoryName);
}

// Both switches must be on; the adult filter alone blocks nothing.
bool ParentalControlProvider::isAdultTitleBlocked(const std::string& text) const {
  if (!enabled_ || !blockAdult_) return false;
  return adultPattern().finds(text);
}

// Counts bytes and accepts only ASCII digits. A PIN stays text because leading zeros matter:
// "0420" is valid, "420" is not.
bool ParentalControlProvider::isValidPin(const std::string& text) {
  return text.size() == 4 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// ---- operations of the settings page

Task<bool> ParentalControlProvider::storeNewPin(std::shared_ptr<ParentalControlProvider> self, SecretText pin,
                                                std::string action) {
  ParentalControlProvider& p = *self;
  Task<std::optional<SaltedHash>> hashing = p.hashUnderNewSalt(pin, "ParentalControlProvider.createPin");
  std::optional<SaltedHash> created = co_await hashing;
  // Nothing has been changed up to here, so a failed hash leaves the previous PIN in force.
  if (!created) co_return false;
  // No wait separates these assignments, so another task on this thread cannot see the new salt
  // beside the old hash.
  p.pinSalt_ = std::move(created->salt);
  p.pinHash_ = std::move(created->hash);
  p.pinVersion_ = 2;
  p.pinUnreadable_ = false;
  p.rememberVerified(pin.text());
  AnalyticsService::instance().registrarAcaoParental(action);
  co_await p.salvarPin();
  co_await p.saveConfig();
  p.notifyListeners();
  co_return true;
}

Task<bool> ParentalControlProvider::createPin(std::string pin) {
  SecretText secret(std::move(pin));
  // Answers with a finished task, so a malformed PIN causes no hashing and no write.
  if (!isValidPin(secret.text())) return Task<bool>::fromValue(false);
  return storeNewPin(shared_from_this(), std::move(secret), "pin_criado");
}

// The current PIN goes through the same queue as any other check, so a wrong one counts towards
// the lockout. The new PIN's form is looked at only afterwards: a malformed one is refused, but
// the correct current PIN has already cleared the failures.
Task<bool> ParentalControlProvider::changePin(std::string currentPin, std::string newPin) {
  auto self = shared_from_this();
  SecretText next(std::move(newPin));
  Task<bool> verification = verifyPin(std::move(currentPin));
  bool accepted = co_await verification;
  if (!accepted || !isValidPin(next.text())) co_return false;
  co_return co_await storeNewPin(self, std::move(next), "pin_trocado");
}

Task<void> ParentalControlProvider::setEnabled(bool value) {
  auto self = shared_from_this();
  // Compared before the assignment, so setting the same value again is not reported as an action.
  if (value != enabled_) AnalyticsService::instance().registrarAcaoParental(value ? "ativado" : "desativado");
  enabled_ = value;
  notifyListeners();
  co_await saveConfig();
}

Task<void> ParentalControlProvider::setBlockAdult(bool value) {
  auto self = shared_from_this();
  if (value != blockAdult_)
    AnalyticsService::instance().registrarAcaoParental(value ? "filtro_adulto_ligado" : "filtro_adulto_desligado");
  blockAdult_ = value;
  notifyListeners();
  co_await saveConfig();
}

// Touches neither store and tells no listener; the callers decide what is deleted from disk and
// then notify.
void ParentalControlProvider::clearMemory() {
  verifiedDigest_.reset();
  verifiedHash_.reset();
  pinHash_.reset();
  pinSalt_.reset();
  pinVersion_ = 2;
  pinUnreadable_ = false;
  enabled_ = false;
  blockAdult_ = false;
  blockedIds_.clear();
  blockedItems_.clear();
  failedAttempts_ = 0;
  lockoutUntil_.reset();
}

Task<void> ParentalControlProvider::resetPin() {
  auto self = shared_from_this();
  // Must come first: with no hash in memory, salvarPin below deletes the stored PIN instead of
  // writing it again.
  clearMemory();
  try {
    for (const std::string& key : prefs_->keys())
      if (startsWith(key, kPrefBlockedPrefix)) prefs_->remove(key);
    co_await prefs_->flush();
  } catch (...) {
    Logger::error("Erro ao apagar bloqueios do disco", "ParentalControlProvider.resetPin",
                  LoggedError(std::current_exception()));
  }
  co_await salvarPin();
  co_await saveConfig();
  notifyListeners();
}

// Removes only the lockout and the failure count from disk. The stored PIN, switches and lists
// stay, so a later reload brings them back.
void ParentalControlProvider::forgetLocalState() {
  clearMemory();
  prefs_->remove(kPrefLockoutUntil);
  prefs_->remove(kPrefFailedAttempts);
  detach(prefs_->flush(), "ParentalControlProvider.forgetLocalState");
  notifyListeners();
}

using namespace core;

namespace {

const std::string& requiredText(const nlohmann::json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || !it->is_string()) throw FormatError(std::string("BlockedContent: \"") + key + "\" is not a text");
  return it->get_ref<const std::string&>();
}

}  // namespace

BlockedContent BlockedContent::fromJson(const nlohmann::json& json, WallTime now) {
  if (!json.is_object()) throw FormatError("BlockedContent: not an object");
  BlockedContent c;
  c.id = requiredText(json, "id");
  c.type = requiredText(json, "type");
  c.name = requiredText(json, "name");
  c.accountId = requiredText(json, "accountId");
  if (auto it = json.find("imageUrl"); it != json.end() && !it->is_null()) {
    if (!it->is_string()) throw FormatError("BlockedContent: \"imageUrl\" is not a text");
    c.imageUrl = it->get<std::string>();
  }
  c.blockedAt = now;
  if (auto it = json.find("blockedAt"); it != json.end() && it->is_string())
    if (auto t = tryParseDateTime(it->get_ref<const std::string&>())) c.blockedAt = *t;
  return c;
}

nlohmann::json BlockedContent::toJson() const {
  return nlohmann::json{{"id", id},
                        {"type", type},
                        {"name", name},
                        {"imageUrl", imageUrl ? nlohmann::json(*imageUrl) : nlohmann::json(nullptr)},
                        {"blockedAt", localIsoTimestamp(blockedAt)},
                        {"accountId", accountId}};
}

namespace {
// Part of the legacy stored form: changing it would refuse every old PIN.
constexpr std::string_view kLegacyPinSalt = "wombat_tinkers_mist_1986";

void wipeString(std::string& s) {
  core::wipe(s.data(), s.capacity());
  s.clear();
}
}  // namespace

// The salt arrives as the text that is stored and is decoded first; a text that is not base64url
// throws, which verifyNow turns into a refusal. Parameters are taken by value because the function
// runs on a worker.
std::string hashParentalPin(SecretText pin, std::string salt, int iterations) {
  std::optional<core::ByteString> saltBytes = core::base64UrlDecode(salt);
  if (!saltBytes) throw core::CryptoError("the PIN salt is not base64url");
  core::ByteString key = core::pbkdf2HmacSha256(pin.text(), *saltBytes, iterations, 32);
  std::string text = core::base64UrlEncode(key);
  // The raw key is wiped because the encoded text is all that is needed from here on.
  core::wipe(key.data(), key.size());
  return text;
}

// Uses the same encoding hashParentalPin decodes, so the stored text can be passed back unchanged.
std::string generateParentalSalt() { return core::base64UrlEncode(core::secureRandomBytes(kParentalSaltBytes)); }

// SHA-256 over the PIN followed by the fixed salt, as 64 hex characters. verifyNow compares it as
// text, so the order of the parts and the letter case of the hex must both stay.
std::string legacyPinDigest(std::string_view pin) {
  std::string input;
  // Reserving the full length keeps the appends from reallocating, which would leave a copy of the
  // PIN in freed memory that the wipe cannot reach.
  input.reserve(pin.size() + kLegacyPinSalt.size());
  input.append(pin).append(kLegacyPinSalt);
  auto digest = core::sha256(input);
  wipeString(input);
  return core::toHex(digest);
}

}  // namespace narvo::settings
