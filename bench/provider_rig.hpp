#pragma once
// What the catalogue benchmarks share: narvo-fake-xtream started as a child process, and an
// XtreamProvider wired as the program wires it over a private folder (its persistent cache,
// preferences, a high-end capacity decision, the secure store holding the accounts).
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/catalogue/xtream_account.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/core/cache/persistent_cache_service.hpp"
#include "app/core/capacity/device_capacity_service.hpp"
#include "app/core/net/http_transport.hpp"
#include "app/core/secure/keyring_secure_storage.hpp"
#include "app/core/secure/linux_secure_storage.hpp"
#include "app/core/storage/app_preferences.hpp"
#include "bench/bench_support.hpp"

namespace narvo::bench {

// The arguments of narvo-fake-xtream for these rows per list and the accounts ("user:pass"),
// more options after them.
inline std::vector<std::string> fakeServerArgs(const std::string& movies, const std::string& series,
                                               const std::string& channels, const std::vector<std::string>& accounts,
                                               std::vector<std::string> more = {}) {
  std::vector<std::string> args{"--vod", movies, "--series", series, "--live", channels};
  for (const auto& a : accounts) {
    args.push_back("--account");
    args.push_back(a);
  }
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

struct ProviderRig {
  // A folder of its own under the temporary folder, named after the benchmark and the process.
  explicit ProviderRig(const std::string& name)
      : folder(makeFolder(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid())))),
        cache(core::PersistentCacheOptions{.folder = folder / "content_cache"}),
        prefs(runUntilDone(core::AppPreferences::open(folder / "preferences.json"))),
        capacity(core::DeviceCapacityOptions{
            .openPreferences = [p = prefs.get()] { return core::Task<core::AppPreferences*>::fromValue(p); },
            .detect = [] { return core::Task<core::DeviceCapacityProfile>::fromValue(core::DeviceCapacityProfile::highEnd); }}),
        storage(std::make_unique<core::KeyringSecureStorage>(), core::Cofre(folder / "cofre.dat")) {
    runUntilDone(decided(capacity.initialize()));
  }

  // The accounts into the secure store, then the provider over them.
  void createProvider(const std::vector<catalogue::XtreamAccount>& accounts) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& a : accounts) list.push_back(a.toJson());
    runUntilDone(storage.write(catalogue::kAccountsKey, list.dump(), {}));
    catalogue::XtreamProviderOptions options;
    options.transport = &transport;
    options.persistentCache = &cache;
    options.capacity = &capacity;
    options.secureStorage = [this]() -> core::SecureStorage& { return storage; };
    options.supportFolder = folder;
    provider = runUntilDone(catalogue::XtreamProvider::create(std::move(options), openPreferences()));
  }
  std::function<core::Task<core::AppPreferences*>()> openPreferences() {
    return [p = prefs.get()] { return core::Task<core::AppPreferences*>::fromValue(p); };
  }

  std::filesystem::path folder;
  core::HttpTransport transport;
  core::PersistentCacheService cache;
  std::shared_ptr<core::AppPreferences> prefs;
  core::DeviceCapacityService capacity;
  core::LinuxSecureStorage storage;
  std::shared_ptr<catalogue::XtreamProvider> provider;

 private:
  static std::filesystem::path makeFolder(std::filesystem::path folder) {
    std::filesystem::create_directories(folder);
    return folder;
  }
  static core::Task<bool> decided(core::Task<core::Result<core::DeviceCapacityProfile>> decision) {
    co_await std::move(decision);
    co_return true;
  }
};

}  // namespace narvo::bench
