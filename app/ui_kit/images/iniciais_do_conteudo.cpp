/*
 * Derives a placeholder's colour and letter from the title alone: the text is made valid UTF-8,
 * trimmed at both ends by moving two pointers, summed, and its first character upper-cased.
 */
#include "app/ui_kit/images/iniciais_do_conteudo.hpp"

#include <glib.h>

#include "app/core/platform/glib_handles.hpp"

namespace narvo::ui_kit {

InitialsAppearance aparenciaDasIniciais(const std::optional<std::string>& titulo) {
  InitialsAppearance out;
  if (!titulo) return out;
  // Trimmed the way the screens trim: ASCII blanks and other Unicode white space.
  std::string text = *titulo;
  if (!g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr)) {
    text = core::GlibText(g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()))).get();
  }
  const char* begin = text.c_str();
  const char* end = begin + text.size();
  while (begin < end && g_unichar_isspace(g_utf8_get_char(begin))) begin = g_utf8_next_char(begin);
  while (end > begin) {
    const char* last = g_utf8_find_prev_char(begin, end);
    if (!last || !g_unichar_isspace(g_utf8_get_char(last))) break;
    end = last;
  }
  // A title of blanks alone leaves here with colour 0 and no initial, like a missing one.
  if (begin == end) return out;

  unsigned long sum = 0;
  for (const char* p = begin; p < end; p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char(p);
    if (c >= 0x10000) {  // a surrogate pair in UTF-16
      // U+1F600 splits into 0xD83D and 0xDE00, and both are added to the sum.
      c -= 0x10000;
      sum += 0xD800 + (c >> 10);
      sum += 0xDC00 + (c & 0x3FF);
    } else {
      sum += c;
    }
  }
  out.colorIndex = sum % paletaDasIniciais.size();

  const core::GlibText first(g_utf8_substring(begin, 0, 1));
  // Upper-casing may lengthen the text: "ß" becomes "SS".
  out.initial = core::GlibText(g_utf8_strup(first.get(), -1)).get();
  return out;
}

}  // namespace narvo::ui_kit
