#pragma once
// The e-mail by which a rights holder reports an infringing source: Portuguese for every
// Portuguese locale, English for the rest.
#include <string>

#include "app/l10n/app_locale.hpp"

namespace narvo::l10n {

struct CopyrightReportTemplate {
  std::string subject;
  std::string body;  // lines each ended by a line feed

  static const CopyrightReportTemplate& portuguese();
  static const CopyrightReportTemplate& english();
};

const CopyrightReportTemplate& copyrightReportTemplate(const AppLocale& locale);

}  // namespace narvo::l10n
