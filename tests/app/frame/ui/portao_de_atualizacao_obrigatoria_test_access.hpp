#pragma once
// What the tests read of PortaoDeAtualizacaoObrigatoria: test support, outside the product class.
#include "app/frame/ui/portao_de_atualizacao_obrigatoria.hpp"

namespace narvo::frame::test {

struct PortaoDeAtualizacaoObrigatoriaTestAccess {
  // The demanded build the current screen was made for.
  static std::optional<std::int64_t> screenBuild(const PortaoDeAtualizacaoObrigatoria& t) { return t.buildDaTela_; }
};

}  // namespace narvo::frame::test
