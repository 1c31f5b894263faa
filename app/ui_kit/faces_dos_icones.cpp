#include "app/ui_kit/faces_dos_icones.hpp"

namespace narvo::ui_kit {

IconeResolvido resolverIcone(std::string_view nome) {
  struct Sufixo {
    std::string_view texto;
    FaceDoIcone face;
  };
  static constexpr Sufixo kSufixos[] = {{"_outlined", FaceDoIcone::vazada}, {"_rounded", FaceDoIcone::arredondada}};
  for (const Sufixo& s : kSufixos)
    if (nome.size() > s.texto.size() && nome.ends_with(s.texto))
      return {s.face, std::string(nome.substr(0, nome.size() - s.texto.size()))};
  return {FaceDoIcone::cheia, std::string(nome)};
}

const char* familiaDaFace(FaceDoIcone face) {
  switch (face) {
    case FaceDoIcone::vazada: return "Material Icons Outlined";
    case FaceDoIcone::arredondada: return "Material Icons Round";
    case FaceDoIcone::cheia: break;
  }
  return "Material Icons";
}

}  // namespace narvo::ui_kit
