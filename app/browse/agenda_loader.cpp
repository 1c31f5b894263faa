/*
 * Loads the agenda's games into the state from two racing sources, the cache and a fetch, then
 * repeats the fetch on a timer. The state's loading flag settles the race: whichever delivers
 * first clears it, and later results leave the chosen group alone.
 */
#include "app/browse/agenda_loader.hpp"

#include "app/catalogue_data/jogo.hpp"

namespace narvo::browse {

namespace {
core::Clock& relogioDe(core::Clock* clock) { return clock ? *clock : core::defaultClock(); }
}  // namespace

AgendaLoader::AgendaLoader(Dependencies dependencias)
    : deps_(std::move(dependencias)), timer_(relogioDe(deps_.clock)) {
  // The timer was built before this line, so it resolved a null clock by itself. Filling the field
  // here lets clock() dereference it.
  if (!deps_.clock) deps_.clock = &core::defaultClock();
}

void AgendaLoader::start() {
  if (iniciada_ || !deps_.agenda) return;
  iniciada_ = true;
  core::detach(loadCached(), "CargaDaAgenda.loadCached");
  core::detach(reloadGames(false), "CargaDaAgenda.reloadGames");
  timer_.start(kIntervaloDaAgenda, [this] {
    // A hidden agenda is not refreshed.
    if (deps_.isCurrentSection && deps_.isCurrentSection()) core::detach(reloadGames(true), "CargaDaAgenda.refresh");
  });
}

core::Task<void> AgendaLoader::loadCached() {
  if (!deps_.agenda) co_return;
  auto vivo = vivo_.token();
  auto agenda = deps_.agenda;
  std::optional<std::vector<Jogo>> jogos = co_await agenda->cachedGames();
  // The token is tested first, since the loader may have ended during the wait. If loading is
  // already false the fetch has finished, and older cached games must not replace its result.
  if (!vivo || !jogos || jogos->empty() || !estado_.loading) co_return;
  estado_.applyGames(std::move(*jogos), true, agenda->brazilianTeamIds());
  estado_.loading = false;
  if (deps_.changed) deps_.changed();
}

core::Task<void> AgendaLoader::reloadGames(bool force) {
  if (!deps_.agenda) co_return;
  auto vivo = vivo_.token();
  auto agenda = deps_.agenda;
  core::Result<std::vector<Jogo>> resultado = co_await agenda->carregar(force);
  if (!vivo) co_return;
  const bool falhou = resultado.isFailure();
  std::vector<Jogo> jogos = falhou ? std::vector<Jogo>{} : resultado.valueOrThrow();
  // Read before it is cleared: only the first result picks a group, so a refresh does not move the
  // user to another one.
  const bool estavaCarregando = estado_.loading;
  estado_.loading = false;
  estado_.failed = falhou && jogos.empty();
  // A failure keeps the games already shown.
  if (!(falhou && jogos.empty())) estado_.applyGames(std::move(jogos), estavaCarregando, agenda->brazilianTeamIds());
  if (deps_.changed) deps_.changed();
}

}  // namespace narvo::browse
