#pragma once
// Whether the loader holds an account's entry, as the tests read it: test support, outside the
// product class.
#include <string>

#include "app/sources/carregador_da_lista_m3u.hpp"

namespace narvo::sources::test {

struct CarregadorDaListaM3uTestAccess {
  static bool hasEntry(const CarregadorDaListaM3u& c, const std::string& accountId) {
    return c.entries_.count(accountId) != 0;
  }
};

}  // namespace narvo::sources::test
