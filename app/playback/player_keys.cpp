/*
 * Turns a key press into a player command by searching a fixed table of keysyms. resolvePlayerKey
 * folds the letter case, takes the first row with that keysym, then applies the row's modifier
 * rule and after it the repeat rule. The answer is not handled, handled with a command, or handled
 * without one. The table is built on first use and shared by later calls.
 */
#include "app/playback/player_keys.hpp"

#include "app/playback/player_texts.hpp"

namespace narvo::playback {

namespace {

namespace k {
constexpr std::uint32_t kLeft = 0xff51, kUp = 0xff52, kRight = 0xff53, kDown = 0xff54;
constexpr std::uint32_t kHome = 0xff50, kEnd = 0xff57, kEscape = 0xff1b, kF11 = 0xffc8, kSpace = 0x020;
constexpr std::uint32_t kBracketLeft = 0x05b, kBracketRight = 0x05d;
constexpr std::uint32_t kMediaPlay = 0x1008ff14, kMediaPause = 0x1008ff31, kMediaMute = 0x1008ff12;
constexpr std::uint32_t kMediaNext = 0x1008ff17, kMediaPrev = 0x1008ff16;
}  // namespace k

}  // namespace

// Only A to Z change: J (0x4a) becomes j (0x6a). The table lists letters in lower case, so an
// unfolded capital would match no row.
std::uint32_t semCaixa(std::uint32_t keysym) { return keysym >= 'A' && keysym <= 'Z' ? keysym + 32 : keysym; }

const std::vector<PlayerKeyBinding>& playerKeyTable() {
  using enum PlayerKeyAction;
  using M = PlayerKeyModifiers;
  static const std::vector<PlayerKeyBinding> tabela = [] {
    std::vector<PlayerKeyBinding> t = {
        {k::kLeft, seekBack, M::altOffShiftLong, true},
        {'j', seekBack, M::altOff, true},
        {k::kRight, seekForward, M::altOffShiftLong, true},
        {'l', seekForward, M::altOff, true},
        {k::kUp, volumeUp, M::none, true},
        {k::kDown, volumeDown, M::none, true},
        {k::kSpace, playPause},
        {'k', playPause},
        {k::kMediaPlay, playPause},
        {k::kMediaPause, playPause},
        {'f', fullScreen},
        {k::kF11, fullScreen},
        {'m', mute},
        {k::kMediaMute, mute},
        {k::kEscape, escape},
        {'n', nextEpisode},
        {k::kMediaNext, nextEpisode},
        {'p', previousEpisode},
        {k::kMediaPrev, previousEpisode},
        {'c', cycleSubtitle},
        {'a', cycleAudio},
        {'i', toggleInfo},
        {k::kBracketLeft, slower},
        {k::kBracketRight, faster},
        {k::kHome, seekStart},
        {k::kEnd, seekEnd},
    };
    // Two rows for each digit, main row and keypad: 7 gives 0x37 and 0xffb7.
    for (std::uint32_t d = 0; d < 10; ++d) {
      t.push_back({0x030 + d, percentSeek, M::ctrlOff});
      t.push_back({0xffb0 + d, percentSeek, M::ctrlOff});
    }
    return t;
  }();
  return tabela;
}

PlayerKeyResult resolvePlayerKey(std::uint32_t keysym, unsigned modifiers, bool repeat) {
  const std::uint32_t tecla = semCaixa(keysym);
  for (const auto& b : playerKeyTable()) {
    if (b.keysym != tecla) continue;
    using M = PlayerKeyModifiers;
    if ((b.rule == M::altOffShiftLong || b.rule == M::altOff) && (modifiers & shell::kAlt)) return {};
    // Tested before the repeat rule, so a held Ctrl+5 goes on to the window's map instead of being
    // consumed.
    if (b.rule == M::ctrlOff && (modifiers & shell::kCtrl)) return {};
    // A held k toggles once; its repeats are consumed without a command.
    if (repeat && !b.repeats) return {true, std::nullopt};
    PlayerKeyCommand c{b.action};
    // Shift+Left is a long step, while Shift+L stays a normal one because its row has the altOff
    // rule.
    c.longStep = b.rule == M::altOffShiftLong && (modifiers & shell::kShift);
    if (b.action == PlayerKeyAction::percentSeek) c.digit = digitOfKey(b.keysym).value_or(0);
    return {true, c};
  }
  return {};
}

}  // namespace narvo::playback
