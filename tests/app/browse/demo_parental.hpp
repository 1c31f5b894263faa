// A real parental provider for the screen demos, its PIN in a vault of its own under `folder`.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/core/secure/keyring_secure_storage.hpp"
#include "app/core/secure/linux_secure_storage.hpp"
#include "app/core/storage/app_preferences.hpp"
#include "app/settings/parental_control_provider.hpp"
#include "tests/app/browse/catalogo_de_exemplo.hpp"

namespace narvo::test {

// Builds a working parental provider over the caller's preferences and a vault file in the given
// folder. Each asynchronous step is waited for before the next, so the provider comes back with
// its options already applied. The adult filter is applied only together with the PIN.
struct DemoParentalOptions {
  bool pin = false;         // PIN "1234" set and parental control on
  bool blockAdult = false;  // with the adult filter on too
};

inline std::shared_ptr<settings::ParentalControlProvider> demoParentalProvider(core::AppPreferences& prefs,
                                                                               const std::filesystem::path& folder,
                                                                               DemoParentalOptions options = {}) {
  core::Cofre vault(folder / "cofre.dat", {}, [] { return std::optional<std::string>("0123456789abcdef0123456789abcdef"); });
  auto storage = std::make_shared<core::LinuxSecureStorage>(std::make_unique<core::KeyringSecureStorage>(), std::move(vault));
  settings::ParentalControlDependencies deps;
  // Only the address is captured, so the preferences must outlive the provider.
  deps.openPreferences = [p = &prefs] { return core::Task<core::AppPreferences*>::fromValue(p); };
  // The lambda shares ownership of the storage, which keeps the returned reference valid after
  // this function ends.
  deps.storage = [storage]() -> core::SecureStorage& { return *storage; };
  deps.iterations = 2000;
  auto parental = browse::test::esperar(settings::ParentalControlProvider::create(std::move(deps)));
  // The PIN is created before control is switched on, and `blockAdult` without `pin` has no
  // effect.
  if (options.pin) {
    browse::test::esperar(parental->createPin("1234"));
    browse::test::esperar(parental->setEnabled(true));
    if (options.blockAdult) browse::test::esperar(parental->setBlockAdult(true));
  }
  return parental;
}

}  // namespace narvo::test
