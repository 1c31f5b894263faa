#include "app/shell/guarda_de_fechamento.hpp"

namespace narvo::shell {

core::Task<bool> podeFecharJanela(CloseSource fonte) {
  // Closing is never blocked when there is no one to ask.
  if (!fonte.montado || !fonte.montado()) co_return true;
  const int ativos = fonte.downloadsAtivos ? fonte.downloadsAtivos() : 0;
  if (ativos < 1 || !fonte.confirmarSaida || !fonte.confirmarSaida() || !fonte.perguntar) co_return true;
  bool confirmou = false;
  try {
    core::Task<bool> pergunta = fonte.perguntar(ativos);
    confirmou = co_await pergunta;
  } catch (...) {
    confirmou = false;
  }
  co_return confirmou;
}

}  // namespace narvo::shell
