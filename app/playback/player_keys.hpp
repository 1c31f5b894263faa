#pragma once
// The full-window player's key table, as data: X keysyms (GDK keyvals are the same numbers)
// with the modifier rule of each row, and the auto-repeat rule. The toolkit reports no repeat
// flag, so PlayerHeldKeys (player_held_keys.hpp) calls a press of a key that is already down a repeat.
#include <cstdint>
#include <optional>
#include <vector>

#include "app/shell/mapa_de_atalhos_da_janela.hpp"

namespace narvo::playback {

enum class PlayerKeyAction {
  seekBack,
  seekForward,
  volumeUp,
  volumeDown,
  playPause,
  fullScreen,
  mute,
  escape,
  nextEpisode,
  previousEpisode,
  cycleSubtitle,
  cycleAudio,
  toggleInfo,
  slower,
  faster,
  seekStart,
  seekEnd,
  percentSeek,
};

// How the modifiers held change a row.
enum class PlayerKeyModifiers {
  none,             // modifiers play no part
  altOffShiftLong,  // Alt: not handled; Shift: the long step
  altOff,           // Alt: not handled
  ctrlOff,          // Ctrl: not handled (the digits)
};

struct PlayerKeyBinding {
  std::uint32_t keysym;
  PlayerKeyAction action;
  PlayerKeyModifiers rule = PlayerKeyModifiers::none;
  bool repeats = false;  // acts on every auto-repeat too
};

const std::vector<PlayerKeyBinding>& playerKeyTable();

struct PlayerKeyCommand {
  PlayerKeyAction action;
  bool longStep = false;  // seeks: the long step
  int digit = 0;          // percentSeek: the digit
  bool operator==(const PlayerKeyCommand&) const = default;
};

struct PlayerKeyResult {
  bool handled = false;                    // false: the key goes on to the window's map
  std::optional<PlayerKeyCommand> command;  // none with handled: a repeat consumed
};

// modifiers: shell::KeyModifier bits.
PlayerKeyResult resolvePlayerKey(std::uint32_t keysym, unsigned modifiers, bool repeat);

// Letters as their lower case (Shift gives the upper one); any other key as it is.
std::uint32_t semCaixa(std::uint32_t keysym);

}  // namespace narvo::playback
