#include "app/shell/guarda_de_fechamento.hpp"

namespace narvo::shell {

core::Task<bool> podeFecharJanela(CloseSource source) {
  // Closing is never blocked when there is no one to ask.
  if (!source.mounted || !source.mounted()) co_return true;
  const int active = source.activeDownloads ? source.activeDownloads() : 0;
  if (active < 1 || !source.confirmQuit || !source.confirmQuit() || !source.ask) co_return true;
  bool confirmed = false;
  try {
    core::Task<bool> question = source.ask(active);
    confirmed = co_await question;
  } catch (...) {
    confirmed = false;
  }
  co_return confirmed;
}

}  // namespace narvo::shell
