#pragma once
// Which Material Icons face draws an icon name: "…_outlined" names the Outlined face and
// "…_rounded" the Round one, each drawn by the ligature without its suffix; any other name is
// a ligature of the filled face ("error_outline" included: that glyph is the filled face's own).
#include <string>
#include <string_view>

namespace narvo::ui_kit {

enum class IconFace { cheia, vazada, arredondada };

struct ResolvedIcon {
  IconFace face = IconFace::cheia;
  std::string ligadura;
};

ResolvedIcon resolverIcone(std::string_view nome);

// The font family of a face, as the bundle's fonts name it.
const char* familiaDaFace(IconFace face);

}  // namespace narvo::ui_kit
