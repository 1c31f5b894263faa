#pragma once
// The adult test over category names, kept per name for one parental state, and the parental
// state it reads. Main loop.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace narvo::browse {

// What the category rules read of parental control, taken at once.
struct EstadoParental {
  bool temPin = false;
  bool ligado = false;
  bool filtroAdulto = false;
  // The provider's adult-title test (false unless both switches are on); none: never adult.
  std::function<bool(const std::string&)> testeAdulto;
  bool operator==(const EstadoParental& o) const {
    return temPin == o.temPin && ligado == o.ligado && filtroAdulto == o.filtroAdulto;
  }
};

// The adult test over category names, kept per name for one parental state: a search or a page
// asks it for thousands of items of a few hundred categories.
namespace test {
struct TesteAdultoMemorizadoTestAccess;
}

class TesteAdultoMemorizado {
  // The tests and the benchmark count the tests run through it.
  friend struct test::TesteAdultoMemorizadoTestAccess;

 public:
  // Forgets the kept answers when the state differs from the last one given.
  void definirEstado(EstadoParental estado);
  const EstadoParental& estado() const { return estado_; }
  bool adulto(std::string_view nomeDaCategoria);

 private:
  EstadoParental estado_;
  bool definido_ = false;
  std::unordered_map<std::string, bool> memo_;
  std::size_t testes_ = 0;
};

}  // namespace narvo::browse
