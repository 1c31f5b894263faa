// With no message set the player's bars, info panel and overlays show their built-in texts: the Brazilian
// set's, word for word.
#include <gtest/gtest.h>
#include <gtkmm/container.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>

#include <string>
#include <vector>

#include "app/l10n/app_locale.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/playback/player_controller.hpp"
#include "app/playback/ui/next_episode_card.hpp"
#include "app/playback/ui/playback_ended_overlay.hpp"
#include "app/playback/ui/playback_error_overlay.hpp"
#include "app/playback/ui/player_bottom_bar.hpp"
#include "app/playback/ui/player_info_panel.hpp"
#include "tests/app/playback/scripted_player_platform.hpp"
#include "tests/app/playback/ui/player_bottom_bar_test_access.hpp"

namespace narvo::playback {
namespace {

using BarAccess = test::PlayerBottomBarTestAccess;

// Every label's text under w, in tree order.
void textos(Gtk::Widget& w, std::vector<std::string>& r) {
  // Depth first, a parent before its children, so two trees built alike give lists that can be
  // compared item by item. Only label texts are read; a tooltip is not a label, which is why the
  // bar's buttons are asked for theirs separately.
  if (auto* l = dynamic_cast<Gtk::Label*>(&w)) r.push_back(l->get_text());
  if (auto* c = dynamic_cast<Gtk::Container*>(&w))
    for (auto* filho : c->get_children()) textos(*filho, r);
}

// Builds the bar, the panel and the overlays with the given set and gathers their texts into one
// list. Everything but the set must stay the same from call to call, since the test compares two
// results with ==.
std::vector<std::string> oQueMostram(const l10n::AppLocalizations* set) {
  std::vector<std::string> r;
  auto controller = PlayerController::create();
  core::ValueNotifier<double> volumeMostrado{1.0};
  PlayerBottomBarActions a;
  // The callbacks do nothing: the buttons are only read, not pressed.
  for (auto* f : {&a.playPause, &a.skipBack, &a.skipForward, &a.previous, &a.next, &a.tracks, &a.audioOutput, &a.speed,
                  &a.aspect, &a.info, &a.miniPlayer, &a.fullScreen, &a.mute})
    *f = [] {};
  PlayerBottomBar barra(controller, volumeMostrado, a, set);
  using enum BottomBarItem;
  // The first three flags flip together, so a button whose tooltip depends on its state gives both
  // texts. A button the bar does not have adds nothing and so shortens the list.
  for (bool estado : {false, true}) {
    barra.setState(estado, estado, estado, 1.0, true, true);
    for (auto item : {playPause, previous, next, skipBack, skipForward, audioOutput, tracks, speed, aspect, info,
                      miniPlayer, fullScreen})
      if (auto* b = BarAccess::button(barra, item)) r.push_back(b->options().tooltip);
  }
  PlayerMediaInfo midia;
  midia.videoSize = "1920 * 1080";
  midia.videoBitrate = 4'000'000;
  midia.audioCodecs = "aac";
  midia.videoMime = "video/mp4";
  controller->mediaInfo.setValue(midia);
  core::ValueNotifier<bool> painelVisivel{true};
  PlayerInfoPanel painel(controller, painelVisivel, set);
  textos(painel, r);
  NextEpisodeCard cartao(set, [] {}, [] {});
  textos(cartao, r);
  PlaybackEndedOverlay fim(set, [] {}, [] {});
  textos(fim, r);
  PlaybackErrorOverlay erro("erro", set, [] {}, [] {});
  textos(erro, r);
  return r;
}

TEST(PlayerPanelsTexts, WithNoSetTheBarsAndOverlaysShowTheBrazilianSetsTexts) {
  Gtk::Main::init_gtkmm_internals();
  PlayerPlatform::setInstance(std::make_shared<test::ScriptedPlayerPlatform>());
  // Runs on every way out, including the early return of a failed ASSERT, so the scripted platform
  // does not stay installed for later tests.
  struct Reset {
    ~Reset() { PlayerPlatform::setInstance(nullptr); }
  } reset;
  const auto ptBR = l10n::lookupAppLocalizations(l10n::AppLocale("pt", "BR"));
  ASSERT_TRUE(ptBR);
  const auto semConjunto = oQueMostram(nullptr);
  // Twelve buttons in two states are 24 texts, and the panel's four lines make 28. Without this
  // bound two empty lists would compare equal below and the test would pass.
  EXPECT_GE(semConjunto.size(), 28u) << "every button of the bar in both states and the panel's four lines";
  EXPECT_EQ(semConjunto, oQueMostram(ptBR.get()));
}

}  // namespace
}  // namespace narvo::playback
