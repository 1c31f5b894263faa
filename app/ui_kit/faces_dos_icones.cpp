/*
 * Splits an icon name into a font face and a ligature, then maps the face to its font family.
 */
#include "app/ui_kit/faces_dos_icones.hpp"

namespace narvo::ui_kit {

ResolvedIcon resolverIcone(std::string_view nome) {
  struct Sufixo {
    std::string_view texto;
    IconFace face;
  };
  static constexpr Sufixo kSufixos[] = {{"_outlined", IconFace::vazada}, {"_rounded", IconFace::arredondada}};
  // "star_outlined" gives the outlined face and "star". The strict size test keeps a name that is
  // only a suffix from producing an empty ligature.
  for (const Sufixo& s : kSufixos)
    if (nome.size() > s.texto.size() && nome.ends_with(s.texto))
      return {s.face, std::string(nome.substr(0, nome.size() - s.texto.size()))};
  return {IconFace::cheia, std::string(nome)};
}

const char* familiaDaFace(IconFace face) {
  switch (face) {
    case IconFace::vazada: return "Material Icons Outlined";
    case IconFace::arredondada: return "Material Icons Round";
    case IconFace::cheia: break;
  }
  return "Material Icons";
}

}  // namespace narvo::ui_kit
