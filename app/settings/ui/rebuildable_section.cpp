/*
 * Ties a settings page to the objects it shows: each notification from one of them clears the page
 * and builds it again, carrying the focused control's name across in a local string.
 */
#include "app/settings/ui/rebuildable_section.hpp"

namespace narvo::settings {

RebuildableSection::RebuildableSection(AbaDeConfiguracoes tab, std::optional<std::string> subtitle)
    : SettingsPage(legendaDaAba(tab), std::move(subtitle)) {
  set_name(nomeDaSecao(tab));
}

RebuildableSection::~RebuildableSection() { lifetime_.revoke(); }

void RebuildableSection::listenTo(core::ChangeNotifier* notifier) {
  // An absent object is skipped.
  if (!notifier) return;
  connections_.emplace_back(*notifier, notifier->addListener([this] { rebuild(); }));
}

void RebuildableSection::rebuild() {
  const std::string focus = focusedName();
  clear();
  build();
  show_all_children();
  focusNamed(focus);
}

}  // namespace narvo::settings
