#pragma once
// The application's lifecycle as the players see it: the window service turns the window's
// events into these states (minimised or hidden: paused; restored or shown: resumed) and every
// player that stops in the background listens to AppLifecycleNotifier.
namespace narvo::core {

enum class AppLifecycle { resumed, inactive, hidden, paused, detached };

}  // namespace narvo::core
