/*
 * Lets a test read the section's running-flow flag and reach the rows and switches it holds; the
 * accessors are static and take the section by const reference, and the pointers come back just as
 * the section stores them at that moment.
 */
#pragma once
// What the tests read of ParentalControlSection: test support, outside the product class.
#include "app/settings/ui/parental_control_section.hpp"

namespace narvo::settings::test {

struct ParentalControlSectionTestAccess {
  static bool flowRunning(const ParentalControlSection& t) { return t.fluxo_; }
  static SettingsSwitch* mainSwitch(const ParentalControlSection& t) { return t.principal_; }
  static SettingsRow* pinRow(const ParentalControlSection& t) { return t.linhaDoPin_; }
  static SettingsRow* filterRow(const ParentalControlSection& t) { return t.linhaDoFiltro_; }
  static SettingsSwitch* filterSwitch(const ParentalControlSection& t) { return t.filtro_; }
  static SettingsRow* resetRow(const ParentalControlSection& t) { return t.redefinir_; }
};

}  // namespace narvo::settings::test
