// narvo-minha-lista-demo: the favourites and history page and the sports agenda page over the
// fixture catalogue with the real providers (temporary home, loopback servers), for looking at
// them as a person would.
//   --pagina=lista|agenda   which page (lista)      --aba=historico   open the history tab
//   --vazio                 no favourites and no history
//   --jogos=fixture|falha|nenhum   what "/games" answers (fixture: live, today, tomorrow, finished)
//   --janela=WxH  --zoom=F  --en  --captura=FILE.png (after --espera ms, 2500) saves and quits
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <glibmm/main.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/browse/ui/agenda_de_jogos_screen.hpp"
#include "app/browse/ui/favorites_history_screen.hpp"
#include "app/browse/ui/search_screen.hpp"
#include "app/core/api/api_client.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/version/versao_exigida.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/library/content_progress_cache.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/desktop_navigator.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"
#include "tests/app/browse/catalogo_de_exemplo.hpp"
#include "tests/app/browse/jogos_de_exemplo.hpp"
#include "tests/app/core/api/api_test_support.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/support/demo_program.hpp"

using namespace narvo;
using namespace std::chrono_literals;

namespace {

// Games around now: two live, some today and tomorrow on the UTC-3 clock, two finished.
std::string jogosDeExemplo() {
  const auto agora = std::chrono::system_clock::now();
  // Taking three hours off first makes the day change at local midnight. At 01:30 UTC on the 10th
  // it is 22:30 on the 9th, so the result is 03:00 UTC on the 9th; flooring plain UTC would
  // already give the 10th.
  const auto hojeUtc3 = std::chrono::floor<std::chrono::days>(agora - 3h) + 3h;  // 00:00 UTC-3 as UTC
  struct J {
    int id, liga;
    const char *nomeDaLiga, *pais, *rodada, *casa, *fora, *status;
    core::DateTime quando;
    // -1 marks a value as absent, because 0 is a real score, as in game 2's 0-1. That game also
    // has no minute, so it shows a live match without elapsed time.
    int gc = -1, gf = -1, minuto = -1;
  } jogos[] = {
      {1, 71, "Brasileirão Série A", "Brazil", "Rodada 37", "Flamengo", "Palmeiras", "live", agora - 50min, 1, 1, 50},
      {2, 73, "Copa do Brasil", "Brazil", "Final", "Corinthians", "Vasco da Gama", "live", agora - 20min, 0, 1},
      {3, 71, "Brasileirão Série A", "Brazil", "Rodada 37", "São Paulo", "Grêmio", "scheduled", agora + 20min},
      {4, 71, "Brasileirão Série A", "Brazil", "Rodada 37", "Internacional", "Atlético Mineiro", "scheduled",
       hojeUtc3 + 23h + 30min},
      {5, 72, "Brasileirão Série B", "Brazil", "", "Sport Recife", "Ceará", "scheduled", hojeUtc3 + 24h + 19h},
      {6, 71, "Brasileirão Série A", "Brazil", "Rodada 36", "Botafogo", "Fluminense", "finished", agora - 3h, 2, 1},
      {7, 71, "Brasileirão Série A", "Brazil", "Rodada 36", "Bahia", "Fortaleza", "finished", agora - 4h, 1, 1},
      {8, 39, "Premier League", "England", "Matchday 16", "Arsenal", "Liverpool", "scheduled", hojeUtc3 + 24h + 14h},
      {9, 140, "La Liga", "Spain", "Jornada 16", "Real Madrid", "Barcelona", "live", agora - 70min, 2, 2, 71},
      {10, 135, "Serie A", "Italy", "", "Inter", "Milan", "scheduled", hojeUtc3 + 24h + 16h},
      {11, 254, "NWSL Women", "USA", "", "Portland Thorns", "Orlando Pride", "scheduled", hojeUtc3 + 24h + 21h},
      {12, 300, "Copinha Sub-20", "Brazil", "", "Santos Sub-20", "Cruzeiro Sub-20", "postponed", hojeUtc3 + 15h},
  };
  // The text is joined by hand with no escaping, so team, league and round names in the table must
  // not contain quotes or backslashes.
  std::string s = "{\"games\":[";
  bool primeiro = true;
  for (const J& j : jogos) {
    s += primeiro ? "" : ",";
    primeiro = false;
    s += "{\"fixture_id\":" + std::to_string(j.id) + ",\"league_id\":" + std::to_string(j.liga) + ",\"league_name\":\"" +
         j.nomeDaLiga + "\",\"league_country\":\"" + j.pais + "\",\"league_round\":\"" + j.rodada +
         "\",\"kickoff_at\":\"" + browse::test::isoUtc(j.quando) + "\",\"status\":\"" + j.status +
         "\",\"home_team_name\":\"" + j.casa + "\",\"away_team_name\":\"" + j.fora + "\"";
    // Only the home score is tested and both are written, so a row must give the two together.
    // Scheduled games leave the fields out altogether rather than sending a null or a zero.
    if (j.gc >= 0) s += ",\"home_score\":" + std::to_string(j.gc) + ",\"away_score\":" + std::to_string(j.gf);
    if (j.minuto >= 0) s += ",\"elapsed\":" + std::to_string(j.minuto);
    s += "}";
  }
  return s + "]}";
}

// `idade` is how long ago the item was watched, counted back from now, so the history looks
// equally fresh on any day. Titles, series and episode numbers are left for the caller to fill in.
library::ContentProgressModel registro(std::string id, library::ContentType tipo, std::int64_t pos, std::int64_t dur,
                                       std::chrono::hours idade) {
  library::ContentProgressModel r;
  // The same account the index is built for in main; it also goes into the preference key, so a
  // record under another account would be stored elsewhere.
  r.userId = browse::test::CatalogoDeExemplo::kConta;
  r.contentId = std::move(id);
  r.contentType = tipo;
  r.positionSeconds = pos;
  r.durationSeconds = dur;
  r.lastUpdated = std::chrono::system_clock::now() - idade;
  return r;
}

// Favourites and watch progress: one favourite with `vazio`, else a full list and history.
void plantarMinhaLista(browse::test::CatalogoDeExemplo& catalogo, bool vazio) {
  using library::ContentType;
  if (vazio) {
    browse::test::esperar(catalogo.catalogo->toggleFavorite(engine::EncodableValue(std::string("movie_102"))));
  } else {
    // Favourite keys carry a type prefix, while the progress records below use bare ids such as
    // "101". Each toggle is waited for before the next one starts.
    for (const char* k : {"movie_101", "movie_104", "series_201", "series_202"})
      browse::test::esperar(catalogo.catalogo->toggleFavorite(engine::EncodableValue(std::string(k))));
    browse::test::esperar(catalogo.catalogo->toggleFavoriteChannel(std::string(catalogo.canal(0).id())));
    // Records are written straight to the preferences under their progress key, which keeps the
    // age chosen in `registro`. The key comes from account and content id, so two records with the
    // same id would overwrite each other.
    auto plantar = [&](library::ContentProgressModel r) {
      catalogo.prefs->setString(library::progressKey(r.userId, r.contentId), r.toJson());
    };
    // 6900 of 7000 seconds is about 98.6 %, a film with only the last 100 seconds left.
    auto filme = registro("101", ContentType::movie, 6900, 7000, 2h);
    filme.contentTitle = "A Chegada (2016)";
    plantar(filme);
    // About 40 % watched, 26 hours ago: normally yesterday, but the day before that when the demo
    // runs before 02:00.
    auto metade = registro("102", ContentType::movie, 4000, 9960, 26h);
    plantar(metade);  // no stored title: the catalogue's name
    auto ep = registro("9001", ContentType::episode, 1500, 3000, 5h);
    // This episode names its series by id as well as by title; the two after it have a title only,
    // so nothing but the title can lead to a series.
    ep.seriesId = "201";
    ep.seriesTitle = "Ruptura";
    ep.seasonNumber = 2;
    ep.episodeNumber = 4;
    ep.contentTitle = "Woe's Hollow";
    plantar(ep);
    auto porTitulo = registro("9002", ContentType::episode, 600, 2700, 50h);
    porTitulo.seriesTitle = "Sem Capa";
    porTitulo.seasonNumber = 1;
    porTitulo.episodeNumber = 1;
    plantar(porTitulo);
    // The oldest record, at 200 hours or just over eight days, stretches the history beyond the
    // last week.
    auto sumida = registro("9003", ContentType::episode, 900, 2400, 200h);
    sumida.seriesTitle = "Uma Série Que Saiu Do Catálogo";
    sumida.seasonNumber = 3;
    sumida.episodeNumber = 7;
    sumida.contentTitle = "Episódio Perdido";
    plantar(sumida);
    // The newest record of all, so it would be easy to notice if it did appear. Its duration is
    // zero, which leaves no watched fraction to work out.
    plantar(registro(std::string(catalogo.canal(1).id()), ContentType::channel, 0, 0, 1h));  // never listed
  }
}

}  // namespace

int main(int argc, char** argv) {
  narvo::test::DemoArgs args;
  args.janelaW = 1280;
  args.janelaH = 800;
  // Unknown values are not rejected: any page but "agenda" opens the list, any tab but "historico"
  // keeps the default one, and any games value but "falha" or "nenhum" gives the sample games.
  std::string pagina = "lista", aba, jogos = "fixture";
  bool vazio = false;
  const bool lidos = narvo::test::readDemoArgs(argc, argv, "narvo-minha-lista-demo", args, [&](const std::string& a) {
    using narvo::test::demoFlag;
    if (auto v = demoFlag(a, "--pagina=")) pagina = *v;
    else if (auto v = demoFlag(a, "--aba=")) aba = *v;
    else if (auto v = demoFlag(a, "--jogos=")) jogos = *v;
    else if (a == "--vazio") vazio = true;
    else return false;
    return true;
  });
  if (!lidos) return 2;
  auto& [captura, espera, zoom, ingles, w, h] = args;
  narvo::test::startDemoToolkit(argv, zoom, ingles ? "en" : "pt");

  browse::test::CatalogoDeExemplo catalogo;
  auto& raiz = ui_kit::ProviderScope::root();
  auto indice = std::make_shared<catalogue::CatalogIndex>(nullptr);
  // The rebuild is waited for before the index is installed, so the pages created further down
  // find it already filled.
  browse::test::esperar(indice->rebuildFrom(std::string(catalogo.kConta), catalogo.filmes, catalogo.series,
                                            catalogo.canais, {}, {}, {}));
  raiz.install(indice);
  auto navegacao = std::make_shared<shell::NavegacaoDesktop>();
  raiz.install(navegacao);

  // The records must be in place before the screens are created, so that their first load finds
  // them.
  plantarMinhaLista(catalogo, vazio);

  // The account backend on loopback, for "/games".
  narvo::test::LoopbackServer backend;
  narvo::test::ScriptedReply resposta;
  if (jogos == "falha") {
    resposta.status = 500;
    resposta.body = "{}";
  } else {
    // The sample is generated once, here, so a later request gets the same kick-off times even
    // though the clock has moved on.
    resposta.body = jogos == "nenhum" ? "{\"games\":[]}" : jogosDeExemplo();
  }
  backend.on("GET", "/games", resposta);
  core::test::MemorySecureStorage segredos;
  auto prefs = catalogo.prefs;
  // `versao` and `segredos` are declared before `api`, which keeps a pointer to one and a
  // reference to the other, and so they are destroyed after it.
  core::VersaoExigida versao(core::VersaoExigida::Dependencies{
      [prefs] { return core::Task<core::AppPreferences*>::fromValue(prefs.get()); }, [] { return std::int64_t(1); },
      [] { return std::optional<std::string>("narvo-canal-linux"); }});
  core::ApiClient api(core::ApiClient::Dependencies{
      .baseUrl = backend.baseUrl(),
      .transport = &catalogo.transporte,
      .storage = [&segredos]() -> core::SecureStorage& { return segredos; },
      .stableDeviceId = [] { return core::Task<std::optional<std::string>>::fromValue(std::string("demo")); },
      .channelTag = [] { return std::optional<std::string>("narvo-canal-linux"); },
      .requiredVersion = &versao,
  });
  // The agenda reaches `api` through a reference to a local of main, so it must not be used once
  // main's locals are gone.
  auto agenda = std::make_shared<catalogue_data::AgendaDeJogos>(catalogue_data::AgendaDeJogos::Dependencies{
      .api = [&api]() -> core::ApiClient& { return api; },
      .preferences = [prefs] { return core::Task<core::AppPreferences*>::fromValue(prefs.get()); },
  });
  raiz.install(agenda);

  Gtk::Window janela;
  janela.set_default_size(w, h);
  janela.set_title("narvo-minha-lista-demo");
  ui_kit::estiloProprio(janela, "background-color: #0B0B0D;");
  ui_kit::DesktopNavigator nav(true);
  janela.add(nav);
  janela.show_all();
  // The function is stored inside `navegacao` itself, so it captures the shared pointer by
  // reference; a copy would make the object own itself and never be freed.
  navegacao->hospedeDaBusca = [&]() -> core::Task<void> {
    std::string texto = navegacao->buscaPendente.value().value_or("");
    // The pending text is copied first and cleared before the dialog opens, so the same search is
    // not picked up again next time. With nothing pending the dialog opens empty.
    navegacao->buscaPendente.setValue(std::nullopt);
    return browse::showSearchDialog(&nav, texto);
  };

  std::unique_ptr<Gtk::Widget> tela;
  if (pagina == "agenda") {
    navegacao->selecionarSecao(shell::SecaoDesktop::jogos);
    tela = std::make_unique<browse::AgendaDeJogosScreen>(browse::fontesDaAgendaDe(nav));
  } else {
    auto lista = std::make_unique<browse::FavoritesHistoryScreen>(browse::fontesDaMinhaListaDe(nav));
    // The tab is chosen while the pointer still has its concrete type; after the move below, only
    // the Gtk::Widget interface is left.
    if (aba == "historico") lista->selectTab(browse::FavoritesHistoryScreen::Tab::history);
    tela = std::move(lista);
  }
  nav.push("/demo", std::move(tela), ui_kit::PageTransition::none);
  // Clears any focus the new page took, so the capture shows no focus ring.
  janela.unset_focus();

  narvo::test::saveDemoWindowAfter(janela, captura, espera);
  narvo::test::runDemo(janela);
  // The root scope would otherwise keep these providers after main's locals are destroyed. The
  // agenda goes first, as it depends on `api` and, through it, on the loopback server.
  raiz.remove<catalogue_data::AgendaDeJogos>();
  raiz.remove<shell::NavegacaoDesktop>();
  raiz.remove<catalogue::CatalogIndex>();
  return 0;
}
