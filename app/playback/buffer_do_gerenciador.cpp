/*
 * Forwards the player's buffer calls to the manager and detaches the two that wait, so the caller
 * need not await them.
 */
#include "app/playback/buffer_do_gerenciador.hpp"

#include "app/playback/adaptive_buffer_manager.hpp"

namespace narvo::playback {

void BufferDoGerenciador::selectForUrl(const std::string& url) { gerenciador_.selectForUrl(url); }
void BufferDoGerenciador::beginSession(const std::string& url) {
  // beginSession takes its address by value, so the detached task keeps its own copy.
  core::detach(gerenciador_.beginSession(url), "AdaptiveBufferManager.beginSession");
}
void BufferDoGerenciador::reportStall() { core::detach(gerenciador_.reportStall(), "AdaptiveBufferManager.reportStall"); }
void BufferDoGerenciador::endSession() { gerenciador_.endSession(); }

}  // namespace narvo::playback
