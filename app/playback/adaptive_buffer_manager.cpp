/*
 * Picks a buffer profile per server and raises it as stalls pile up. loadAdaptiveProfiles fills
 * profiles_ from the store, selectForUrl prepares the map for the next player, beginSession makes
 * a server current, and reportStall may then raise its profile, push it to the player and schedule
 * a save. endSession clears the playback's state but leaves profiles_, so the next session of that
 * server starts from what was learned.
 */
#include "app/playback/adaptive_buffer_manager.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

#include "app/catalogue/uri_parts.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/playback/player_platform.hpp"

namespace narvo::playback {

namespace {

// Indexed by the enum's value, so the order must match BufferProfile. The store holds these words
// too: renaming one makes its saved entries read as fast.
constexpr std::array<std::string_view, 3> kProfileNames = {"fast", "normal", "conservative"};
constexpr std::int64_t kLargestDateMs = 8'640'000'000'000'000;

std::int64_t bufferMillisSinceEpoch(core::WallTime t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

BufferProfile profileNamed(std::string_view text) {
  for (std::size_t i = 0; i < kProfileNames.size(); ++i)
    if (kProfileNames[i] == text) return static_cast<BufferProfile>(i);
  return BufferProfile::fast;
}

// Reads the members of the stored object in order until the first fault.
void readStoredProfiles(const std::string& text, core::WallTime now,
                        std::map<std::string, ServerBufferState>& into) {
  // Exceptions are off: malformed text gives a discarded value, which is not an object and ends
  // the reading below.
  const nlohmann::ordered_json root = nlohmann::ordered_json::parse(text, nullptr, false);
  if (!root.is_object()) return;
  for (const auto& [key, value] : root.items()) {
    // An entry that is not an object is skipped, but a missing or non-numeric date ends the
    // reading: with entries a, b and c and no date in b, only a is kept.
    if (!value.is_object()) continue;
    BufferProfile profile = BufferProfile::fast;
    if (auto p = value.find("profile"); p != value.end() && p->is_string()) profile = profileNamed(p->get<std::string>());
    auto date = value.find("lastUpdated");
    if (date == value.end() || !date->is_number()) return;
    const double ms = std::trunc(date->get<double>());
    if (!(ms >= -static_cast<double>(kLargestDateMs) && ms <= static_cast<double>(kLargestDateMs))) return;
    const core::WallTime lastUpdated{std::chrono::duration_cast<core::WallTime::duration>(
        std::chrono::milliseconds(static_cast<std::int64_t>(ms)))};
    // An entry exactly 14 days old is already expired. As it stays out of the map, the next save
    // drops it from the store too.
    if (now - lastUpdated >= AdaptiveBufferManager::kProfileLifetime) continue;
    into[key] = ServerBufferState{profile, lastUpdated};
  }
}

}  // namespace

std::string_view name(BufferProfile value) { return kProfileNames.at(static_cast<std::size_t>(value)); }
std::string toString(BufferProfile value) { return "BufferProfile." + std::string(name(value)); }

BufferValues bufferValues(BufferProfile profile) {
  switch (profile) {
    case BufferProfile::fast: return {5000, 50000, 800, 4000};
    case BufferProfile::normal: return {20000, 50000, 2000, 6000};
    case BufferProfile::conservative: return {35000, 60000, 4000, 10000};
  }
  return {5000, 50000, 800, 4000};
}

engine::EncodableMap toConfigMap(BufferProfile profile) {
  const BufferValues v = bufferValues(profile);
  return {{"minMs", v.minMs}, {"maxMs", v.maxMs}, {"playbackMs", v.playbackMs}, {"rebufferMs", v.rebufferMs}};
}

AdaptiveBufferManager& AdaptiveBufferManager::instance() {
  static AdaptiveBufferManager manager;
  return manager;
}

// options_ must be declared before clock_, and clock_ before saveTimer_, as each is initialized
// from the one before.
AdaptiveBufferManager::AdaptiveBufferManager(Options options)
    : options_(std::move(options)),
      clock_(options_.clock ? *options_.clock : core::defaultClock()),
      saveTimer_(clock_) {}

std::string AdaptiveBufferManager::serverKey(std::string_view url) {
  if (auto uri = catalogue::parseUri(url)) {
    std::string key = uri->host.empty() ? std::string(url) : uri->host;
    if (uri->port) {
      // Port 8080 on host h gives "h:8080" and http on port 80 gives "h", but https on port 80
      // keeps "h:80".
      const bool defaultPort = (uri->scheme == "http" && *uri->port == "80") || (uri->scheme == "https" && *uri->port == "443");
      if (!defaultPort) key += ":" + *uri->port;
    }
    return key;
  }
  // The first three "/" pieces: scheme, the empty piece and the authority.
  std::string key;
  std::size_t start = 0;
  for (int piece = 0; piece < 3; ++piece) {
    const std::size_t slash = url.find('/', start);
    if (piece > 0) key += '/';
    key.append(url.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return key;
}

core::Task<core::AppPreferences*> AdaptiveBufferManager::preferences() {
  // A null result is not remembered, so the next call opens the store again.
  if (prefs_) co_return prefs_;
  core::Task<core::AppPreferences*> open =
      options_.openPreferences ? options_.openPreferences() : core::AppPreferences::instance();
  prefs_ = co_await open;
  co_return prefs_;
}

std::shared_ptr<PlayerPlatform> AdaptiveBufferManager::player() const {
  return options_.player ? options_.player() : PlayerPlatform::instance();
}

core::Task<void> AdaptiveBufferManager::loadAdaptiveProfiles() {
  core::assertMainThread();
  if (loaded_) co_return;
  // The manager may be destroyed during the wait; the token tells, and the code below then leaves
  // its members alone.
  core::LifetimeToken vivo = vida_.token();
  try {
    core::AppPreferences* prefs = co_await preferences();
    if (!vivo) co_return;
    if (std::optional<std::string> text = prefs ? prefs->getString(kAdaptiveBufferPreference) : std::nullopt)
      readStoredProfiles(*text, clock_.wallNow(), profiles_);
  } catch (const std::exception&) {
    if (!vivo) co_return;
    // An unreadable store leaves every server at the lightest profile.
  }
  // Set after a failure too, so the store is not read again in this run.
  loaded_ = true;
}

BufferProfile AdaptiveBufferManager::profileFor(std::string_view url) const {
  if (url.empty()) return BufferProfile::fast;
  auto it = profiles_.find(serverKey(url));
  return it == profiles_.end() ? BufferProfile::fast : it->second.profile;
}

void AdaptiveBufferManager::selectForUrl(std::string_view url) {
  // For a stream only this map changes; the current server, stalls and profile wait for
  // beginSession.
  currentBufferConfig_ = toConfigMap(profileFor(url));
  // A local file gets no session, so its stalls must not start from an earlier stream's profile.
  if (url.starts_with("file:") || url.starts_with("/")) {
    currentServer_.reset();
    stallTimes_.clear();
    currentProfile_ = BufferProfile::fast;
  }
}

core::Task<void> AdaptiveBufferManager::beginSession(std::string url) {
  currentServer_ = serverKey(url);
  stallTimes_.clear();
  auto it = profiles_.find(*currentServer_);
  currentProfile_ = it == profiles_.end() ? BufferProfile::fast : it->second.profile;
  co_await applyToPlayer(currentProfile_);
}

core::Task<void> AdaptiveBufferManager::reportStall() {
  if (!currentServer_) co_return;
  const core::WallTime now = clock_.wallNow();
  stallTimes_.push_back(now);
  std::erase_if(stallTimes_, [&](core::WallTime t) { return now - t > kStallWindow; });
  const std::size_t n = stallTimes_.size();
  // With stalls at minutes 0, 3, 5 and 6 the second gives normal, the third keeps it and the
  // fourth gives conservative. A stall exactly ten minutes old still counts.
  const BufferProfile target = n < 2 ? BufferProfile::fast : n <= 3 ? BufferProfile::normal : BufferProfile::conservative;
  // Relies on the enum's order and lets a profile only rise: a server stored as normal needs four
  // stalls before anything changes.
  if (target <= currentProfile_) co_return;
  currentProfile_ = target;
  currentBufferConfig_ = toConfigMap(target);
  // Recorded before the wait on the player, so a player that fails does not lose the new profile.
  // Only such a rise renews the date.
  profiles_[*currentServer_] = ServerBufferState{target, now};
  scheduleSave();
  co_await applyToPlayer(target);
}

void AdaptiveBufferManager::endSession() {
  stallTimes_.clear();
  currentServer_.reset();
  currentProfile_ = BufferProfile::fast;
}

core::Task<void> AdaptiveBufferManager::applyToPlayer(BufferProfile profile) {
  std::shared_ptr<PlayerPlatform> backend = player();
  if (!backend) co_return;
  try {
    co_await backend->setPlayerOption(player_messages::kBufferConfigOption, engine::EncodableValue(toConfigMap(profile)));
  } catch (const std::exception&) {
    // The next player takes the profile from currentBufferConfig anyway.
  }
}

void AdaptiveBufferManager::scheduleSave() {
  // save reads profiles_ when the timer fires, so rises during the delay are included.
  saveTimer_.start(kSaveDelay, [this] { core::detach(save(), "AdaptiveBufferManager.save"); });
}

core::Task<void> AdaptiveBufferManager::save() {
  nlohmann::ordered_json root = nlohmann::ordered_json::object();
  for (const auto& [key, state] : profiles_)
    root[key] = {{"profile", std::string(name(state.profile))}, {"lastUpdated", bufferMillisSinceEpoch(state.lastUpdated)}};
  // Built before the wait, so the text is the map as it was when save began.
  std::string text = root.dump();
  core::LifetimeToken vivo = vida_.token();
  try {
    core::AppPreferences* prefs = co_await preferences();
    if (vivo && prefs) prefs->setString(kAdaptiveBufferPreference, std::move(text));
  } catch (const std::exception&) {
    // Kept in memory for the run.
  }
}

std::optional<engine::EncodableMap> currentBufferConfig() { return AdaptiveBufferManager::instance().currentBufferConfig(); }

core::Task<void> loadAdaptiveProfiles(std::function<core::Task<core::AppPreferences*>()> open) {
  AdaptiveBufferManager& manager = AdaptiveBufferManager::instance();
  // Once the profiles are loaded, a given store is ignored and the load does nothing.
  if (open && !manager.loaded()) manager.usePreferences(std::move(open));
  return manager.loadAdaptiveProfiles();
}

}  // namespace narvo::playback
