/*
 * Answers whether a category name is adult under the current parental state, running the
 * provider's test once per name and remembering the result.
 */
#include "app/browse/teste_adulto_memorizado.hpp"

#include <utility>

namespace narvo::browse {

void TesteAdultoMemorizado::definirEstado(EstadoParental estado) {
  // Compares the three switches only; the test function is replaced below either way.
  if (!definido_ || !(estado == estado_)) memo_.clear();
  definido_ = true;
  estado_ = std::move(estado);
}

bool TesteAdultoMemorizado::adulto(std::string_view nome) {
  if (!estado_.testeAdulto || !estado_.ligado || !estado_.filtroAdulto) return false;
  auto it = memo_.find(std::string(nome));
  if (it != memo_.end()) return it->second;
  ++testes_;
  const bool r = estado_.testeAdulto(std::string(nome));
  memo_.emplace(std::string(nome), r);
  return r;
}

}  // namespace narvo::browse
