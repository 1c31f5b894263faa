/*
 * Copies a catalogue account's address and credentials into the guide's own struct, and asks the
 * lookup for a playlist guide only when a link account has one.
 */
#include "app/bootstrap/guide_account.hpp"

namespace narvo::bootstrap {

sources::GuideAccount guideAccountOf(const catalogue::XtreamAccount& account, const PlaylistGuideLookup& playlistGuide) {
  sources::GuideAccount guide;
  guide.url = account.url();
  guide.username = account.username();
  guide.password = account.password();
  guide.isLinkAccount = account.isLinkAccount();
  if (guide.isLinkAccount && playlistGuide) guide.playlistGuideUrl = playlistGuide(account.id());
  return guide;
}

}  // namespace narvo::bootstrap
