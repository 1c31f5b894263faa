#pragma once
// The live TV page's channels of a folder, kept per folder, filter, parental state and index
// revision; a longer filter narrows a kept result. Main loop.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/browse/regras_do_ao_vivo.hpp"
#include "app/browse/regras_do_catalogo.hpp"
#include "app/browse/teste_adulto_memorizado.hpp"
#include "app/catalogue/catalog_index.hpp"
#include "app/catalogue/content_item.hpp"
#include "app/catalogue/favorites.hpp"

namespace narvo::browse {

using ListaDeCanais = std::shared_ptr<const std::vector<catalogue::ContentItem>>;

// canaisDaPasta with its kept results. A result depends on the folder, the filter tokens, the
// index build, the favourite ids (favourites folder only) and the parental state with the
// unlocked names; the last few are kept (least recently used dropped past a count and a total
// of copied channels), and a filter whose every
// kept token is inside one of its own tokens filters that smaller kept result instead of the
// folder. An unfiltered folder with nothing hidden shares the index's own vector (no copy).
namespace test {
struct CanaisDaPastaTestAccess;
}

class CanaisDaPasta {
  // The tests and the benchmark read the cache's counts through it.
  friend struct test::CanaisDaPastaTestAccess;

 public:
  explicit CanaisDaPasta(std::size_t capacidade = 24, std::size_t limiteDeItens = 150000)
      : capacidade_(capacidade), limiteDeItens_(limiteDeItens) {}

  // pasta: the page's pastaAtual (resolved with pastaEfetiva); filtro: the raw filter text.
  // adultos must hold the current parental state.
  ListaDeCanais canais(const catalogue::CatalogIndex& indice, std::string_view pasta, std::string_view filtro,
                       const catalogue::KeySet& favoritas, TesteAdultoMemorizado& adultos,
                       const PastasDesbloqueadas& desbloqueadas);

  void esquecer() {
    guardados_.clear();
    itensGuardados_ = 0;
  }

 private:
  struct Chave {
    const void* indice = nullptr;
    std::uint64_t revisao = 0;
    std::string pasta;
    std::uint64_t favoritas = 0;  // signature of the ids, favourites folder only
    std::string parental;         // switches and unlocked names
    bool operator==(const Chave&) const = default;
  };
  struct Guardado {
    Chave chave;
    std::vector<std::string> tokens;
    ListaDeCanais canais;
    std::size_t proprios = 0;  // channels of a copy made here
  };
  std::size_t capacidade_;
  std::size_t limiteDeItens_;
  std::size_t itensGuardados_ = 0;
  std::list<Guardado> guardados_;  // most recent first
  std::size_t examinados_ = 0;
};

}  // namespace narvo::browse
