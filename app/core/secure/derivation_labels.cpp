/*
 * Hands out one shared pair of build-configured labels, built on first use, and stops the build
 * when either has the wrong length.
 */
#include "app/core/secure/derivation_labels.hpp"

namespace narvo::core {

static_assert(sizeof(NARVO_VAULT_KEY_LABEL) - 1 == 21, "the vault-key label has 21 characters");
static_assert(sizeof(NARVO_DEVICE_ID_LABEL) - 1 == 18, "the device-id label has 18 characters");

const DerivationLabels& derivationLabels() {
  static const DerivationLabels labels{NARVO_VAULT_KEY_LABEL, NARVO_DEVICE_ID_LABEL};
  return labels;
}

}  // namespace narvo::core
