#pragma once
// The labels mixed into the vault key and the device id. The build configures them
// (NARVO_VAULT_KEY_LABEL, NARVO_DEVICE_ID_LABEL in app/core/secure/CMakeLists.txt); they must
// stay the same from release to release, or earlier vaults become unreadable and the computer
// gets a new device id.
#include <string>

namespace narvo::core {

struct DerivationLabels {
  std::string vaultKey;  // 21 ASCII characters
  std::string deviceId;  // 18 ASCII characters
};

// Any thread.
const DerivationLabels& derivationLabels();

}  // namespace narvo::core
