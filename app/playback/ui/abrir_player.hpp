#pragma once
// The one entry to the full-window player: "/player" pushed on the root navigator (above the
// main shell and its pages) with the player screen for the request, counted in the navigation
// state while it is open. The content actions call openPlayer after their own checks.
#include <gtkmm/widget.h>

#include <memory>

#include "app/core/async/task.hpp"
#include "app/playback/playback_request.hpp"
#include "app/shell/navegacao_desktop.hpp"

namespace narvo::ui_kit {
class DesktopNavigator;
}

namespace narvo::playback {

inline constexpr const char* kRotaDoPlayer = "/player";
inline constexpr int kEntradaDoPlayerMs = 160;
inline constexpr int kSaidaDoPlayerMs = 220;

// The player page for a request.
std::unique_ptr<Gtk::Widget> buildPlayerRoute(PlaybackRequest request);

// Completes when the player page has closed. playerAbriu before the push and playerFechou after
// it, also when the push fails (the error then reaches the caller). `raiz`: the root navigator
// (DesktopNavigator::root() when null); none mounted is a failure.
core::Task<void> openPlayer(shell::NavegacaoDesktop& navegacao, PlaybackRequest request,
                            ui_kit::DesktopNavigator* raiz = nullptr);

}  // namespace narvo::playback
