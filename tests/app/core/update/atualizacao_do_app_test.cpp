/*
 * Runs the update client and the service above it against a scripted local server, from fetching
 * the signed manifest to download, installation and closing the application. The client decides
 * whether a build is offered, and the service turns that into phases, failure kinds and a
 * schedule. Time comes from a fake clock, while network replies arrive through the real main loop,
 * so tests advance the one and then wait for the other. Installer, close callback, device id and
 * AppImage state are replaced by fixture members that tests read or change.
 */
#include "app/core/update/atualizacao_do_app.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "app/core/async/fake_clock.hpp"
#include "app/core/errors/http_error.hpp"
#include "app/core/update/cliente_de_atualizacao.hpp"
#include "app/core/update/erro_da_atualizacao.hpp"
#include "app/core/update/update_configuration.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/update_host.hpp"

namespace narvo::core {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using narvo::test::ScriptedReply;
using narvo::test::UpdateHost;
using F = FaseDaAtualizacao;
using M = MotivoDaFalhaNaAtualizacao;

constexpr const char* kManifesto = "/download/linux/versao-linux.json";
constexpr const char* kCaminhoDaAtualizacao = "/releases/Narvo-Player-42.AppImage";
// A fixed present in milliseconds, so the expiry cases can lie exactly one millisecond to either
// side of it.
constexpr std::int64_t kAgora = 1'700'000'000'000;

// Keeps what the installer was called with, so that a test can compare it with the manifest and
// the downloaded file.
struct Instalacao {
  fs::path arquivo;
  std::uint64_t tamanho = 0;
  std::string sha256;
};

// Builds a client and a service over replaceable collaborators for each test. Members are
// constructed in the order they are declared, so the certificate folder has to stay ahead of the
// host that takes its path.
class UpdateServiceTest : public test::AsyncTest {
 protected:
  UpdateServiceTest() : host(certs.path()) {
    // Fills in the configuration for the test host and must come before the client is built from
    // it.
    host.configure(configuracao);
    UpdateCollaborators deps;
    // The running build is 41, so the default manifest with 42 is newer by one and 41 itself is
    // not an update.
    deps.readBuild = [] { return std::int64_t{41}; };
    deps.folder = [this] { return pasta.path(); };
    // Reads the member at each call, so a test can switch the device between two fetches of the
    // same client.
    deps.deviceId = [this]() -> Task<std::optional<std::string>> { co_return idDoAparelho; };
    deps.nowMs = [] { return kAgora; };
    // An empty answer means that the free space is unknown, which does not stop the downloads in
    // these tests.
    deps.freeSpace = [](const fs::path&) { return std::optional<std::uint64_t>(); };
    deps.installer = [this](const fs::path& a, std::uint64_t t, const std::string& s) {
      // Throws before recording, so a failed installation leaves no entry in the list.
      if (falhaDoInstalador) throw ErroDaAtualizacao("instalador");
      instalacoes.push_back({a, t, s});
    };
    deps.inAppImage = [this] { return emAppImage; };
    cliente = std::make_shared<ClienteDeAtualizacao>(configuracao, deps, &transport);
    // Counts close requests instead of ending the process, which would take the test run with it.
    servico = std::make_shared<AtualizacaoDoApp>(cliente, clock, [this]() -> Task<void> {
      ++fechamentos;
      co_return;
    });
    servico->addListener([this] { fases.push_back(servico->fase()); });
  }
  // The listener and the collaborators reach into this fixture. Disposal happens in the destructor
  // body, while all members are still alive, so nothing is notified after they are gone.
  ~UpdateServiceTest() override { servico->descartar(); }

  // Size and digest are computed from the content the server hands out, so an unmodified manifest
  // leads to a download that verifies. Tests change single fields to break that match.
  nlohmann::json manifesto(std::int64_t build = 42) {
    return {{"canal", "linux"},
            {"version_code", build},
            {"version_name", "2.0"},
            {"url", std::string("https://github.test") + kCaminhoDaAtualizacao},
            {"sha256", UpdateHost::sha256Hex(conteudo)},
            {"tamanho_bytes", conteudo.size()}};
  }
  void publicar(const nlohmann::json& m) { host.publishEnvelope(host.envelope(m.dump())); }
  // The chunk size and pause slow the transfer down for tests that must act while it is running;
  // the defaults ask for neither.
  void publicarArquivo(std::size_t chunk = 0, std::chrono::milliseconds pausa = 0ms) {
    host.server().on("GET", kCaminhoDaAtualizacao, ScriptedReply{.body = conteudo, .chunkSize = chunk, .chunkDelay = pausa, .ranged = true});
  }
  // Folds the possible outcomes into one string so that a table can list them: "v42" for an offer,
  // "none" for no offer, the reason of an update error, or "http:" and the kind of a transport
  // error.
  std::string buscar() {
    try {
      auto m = wait(cliente->buscarManifesto());
      return m ? "v" + std::to_string(m->versionCode) : "none";
    } catch (const ErroDaAtualizacao& e) {
      return e.motivo();
    } catch (const HttpError& e) {
      return "http:" + std::string(httpErrorKindName(e.kind()));
    }
  }
  std::size_t consultas() { return host.server().requestCount(kManifesto); }
  void esperarFase(F fase) {
    // The limit is 20 seconds of real time, and the current phase is printed if it runs out.
    ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return servico->fase() == fase; }, 20s))
        << textoDaFase(servico->fase());
  }

  narvo::test::TempHome home;
  narvo::test::TempDir certs, pasta;
  UpdateHost host;
  HttpTransport transport{HttpTransport::Options{.reuseConnections = false}};
  UpdateConfiguration configuracao;
  FakeClock clock;
  std::string conteudo = UpdateHost::fileContent(5'242'880, 7);
  std::optional<std::string> idDoAparelho;
  bool emAppImage = true;
  bool falhaDoInstalador = false;
  std::vector<Instalacao> instalacoes;
  int fechamentos = 0;
  std::shared_ptr<ClienteDeAtualizacao> cliente;
  std::shared_ptr<AtualizacaoDoApp> servico;
  std::vector<F> fases;
};

TEST_F(UpdateServiceTest, FetchOffersOnlyASignedNewerBuildInsideTheRollOut) {
  // Returns a fresh manifest with one field set. The envelope is made from the changed text
  // afterwards, so its signature still fits and the case tests just that field.
  auto comCampo = [&](const char* campo, nlohmann::json valor) {
    auto m = manifesto();
    m[campo] = std::move(valor);
    return m;
  };
  const std::string texto = manifesto().dump();
  const std::string outro = manifesto(43).dump();
  std::string acharBalde;  // an id whose bucket for build 42 is below 50, and one above
  std::string foraDoBalde;
  // Tries ids in order until one falls on each side of 50. A later id may replace one already
  // found, which is harmless because it lies on the same side.
  for (int i = 0; acharBalde.empty() || foraDoBalde.empty(); ++i) {
    std::string id = "aparelho-" + std::to_string(i);
    (faixaDoAparelho(id, 42) < 50 ? acharBalde : foraDoBalde) = id;
  }
  // Notable edges: 65'537 bytes is one more than 64 KiB, and the generated body covers an
  // oversized reply that arrives in pieces. A redirect is reported as a bad response instead of
  // being followed. A device without an id still gets a 50 % roll-out, while 0 % excludes even the
  // id whose bucket is low.
  struct Caso {
    const char* nome;
    ScriptedReply resposta;
    std::optional<std::string> id;
    const char* esperado;
  } casos[] = {
      {"newer build", ScriptedReply{.body = host.envelope(texto)}, {}, "v42"},
      {"the running build", ScriptedReply{.body = host.envelope(manifesto(41).dump())}, {}, "none"},
      {"an older build", ScriptedReply{.body = host.envelope(manifesto(3).dump())}, {}, "none"},
      {"expired", ScriptedReply{.body = host.envelope(comCampo("valido_ate", kAgora - 1).dump())}, {}, "vencido"},
      {"valid until later", ScriptedReply{.body = host.envelope(comCampo("valido_ate", kAgora + 1).dump())}, {}, "v42"},
      {"tampered", ScriptedReply{.body = host.envelope(texto, &outro)}, {}, "assinatura"},
      {"empty", ScriptedReply{.body = ""}, {}, "envelope"},
      {"larger than 64 KiB", ScriptedReply{.body = std::string(65'537, ' ')}, {}, "envelope"},
      {"larger and chunked",
       ScriptedReply{.generate = [](std::size_t at) { return at < 70'000 ? std::string(10'000, ' ') : ""; }}, {}, "envelope"},
      {"not UTF-8", ScriptedReply{.body = "{\"a\":\"\xc0\xaf\"}"}, {}, "envelope"},
      {"an error status", ScriptedReply{.status = 503, .body = "{}"}, {}, "http:badResponse"},
      {"a redirect", ScriptedReply{.status = 302, .body = "", .headers = {{"location", "/x"}}}, {}, "http:badResponse"},
      {"50 % without a device id", ScriptedReply{.body = host.envelope(comCampo("percentual", 50).dump())}, {}, "v42"},
      {"50 % inside", ScriptedReply{.body = host.envelope(comCampo("percentual", 50).dump())}, acharBalde, "v42"},
      {"50 % outside", ScriptedReply{.body = host.envelope(comCampo("percentual", 50).dump())}, foraDoBalde, "none"},
      {"0 %", ScriptedReply{.body = host.envelope(comCampo("percentual", 0).dump())}, acharBalde, "none"},
  };
  for (auto& caso : casos) {
    // Replaces the reply for the same path, and the id is set before the fetch because the client
    // asks for it along the way.
    host.server().on("GET", kManifesto, caso.resposta);
    idDoAparelho = caso.id;
    EXPECT_EQ(buscar(), caso.esperado) << caso.nome;
  }
  auto pedidos = host.server().requests();
  ASSERT_FALSE(pedidos.empty());
  EXPECT_EQ(pedidos[0].header("cache-control"), "no-cache");
  // The request names the public host although a local test server answers it.
  EXPECT_EQ(pedidos[0].header("host"), "narvo.test");

  // Drops the requests of the table above, so the count below covers the next fetch alone.
  host.server().clearRequests();
  emAppImage = false;
  EXPECT_EQ(buscar(), "none");
  EXPECT_EQ(consultas(), 0u) << "no request outside an AppImage";
}

TEST_F(UpdateServiceTest, ChecksMoveThroughThePhasesAndKeepTheFailureKindOfForcedOnes) {
  publicar(manifesto());
  wait(servico->procurarAtualizacao());
  EXPECT_EQ(servico->fase(), F::disponivel);
  ASSERT_TRUE(servico->manifesto());
  EXPECT_EQ(fases, (std::vector<F>{F::procurando, F::disponivel}));

  // A forced check is one the user asked for, so its failure is shown as a phase with a kind; a
  // server error counts as a network failure.
  host.server().on("GET", kManifesto, ScriptedReply{.status = 500, .body = ""});
  wait(servico->procurarAtualizacao(true));
  EXPECT_EQ(servico->fase(), F::falhou);
  EXPECT_EQ(servico->motivoDaFalha(), M::rede);
  EXPECT_TRUE(servico->manifesto()) << "a failed check keeps what was offered";

  // Unforced checks are skipped within an hour of a completed one, so the clock has to move before
  // this one is really made.
  clock.advance(2h);
  wait(servico->procurarAtualizacao());
  EXPECT_EQ(servico->fase(), F::disponivel) << "an unforced failure goes back to the offer";
  EXPECT_FALSE(servico->motivoDaFalha());

  const std::string outros = "x";
  // The envelope gets a second text that does not match the manifest, so the signature check fails
  // and the kind is security, not network.
  host.publishEnvelope(host.envelope(manifesto().dump(), &outros));
  wait(servico->procurarAtualizacao(true));
  EXPECT_EQ(servico->motivoDaFalha(), M::seguranca);

  // The server now announces the build that is already running, so the earlier offer is withdrawn.
  publicar(manifesto(41));
  wait(servico->procurarAtualizacao(true));
  EXPECT_EQ(servico->fase(), F::emDia);
  EXPECT_FALSE(servico->manifesto());
  EXPECT_FALSE(servico->motivoDaFalha());

  host.server().on("GET", kManifesto, ScriptedReply{.status = 500, .body = ""});
  clock.advance(2h);
  wait(servico->procurarAtualizacao());
  // With no offer to return to, an unforced failure ends in the idle phase and does not claim to
  // be up to date.
  EXPECT_EQ(servico->fase(), F::ociosa);
}

// Outside an AppImage, or without the signing key, no check can run: no request, and the
// service does not call that "up to date".
TEST_F(UpdateServiceTest, WhenNoCheckCanRunNothingIsAskedAndNothingIsUpToDate) {
  EXPECT_FALSE(servico->consultaImpossivel());
  emAppImage = false;
  EXPECT_TRUE(servico->consultaImpossivel());
  wait(servico->procurarAtualizacao(true));
  wait(servico->procurarAtualizacao());
  EXPECT_EQ(servico->fase(), F::ociosa);
  EXPECT_EQ(consultas(), 0u);

  emAppImage = true;
  // The AppImage condition is met again and the new client also reports true for it, so the
  // missing key is the one reason left for refusing.
  configuracao.publicKey.clear();
  auto semChave = std::make_shared<ClienteDeAtualizacao>(configuracao, UpdateCollaborators{
                                                                           .inAppImage = [] { return true; }});
  EXPECT_FALSE(semChave->podeConsultar());
  EXPECT_EQ(wait(semChave->buscarManifesto()), std::nullopt);
  EXPECT_EQ(consultas(), 0u);
}

// A check that reached no manifest is remembered, so the about tab does not read "up to date".
TEST_F(UpdateServiceTest, ACheckThatReachedNoManifestIsRemembered) {
  host.server().on("GET", kManifesto, ScriptedReply{.status = 404, .body = ""});
  wait(servico->procurarAtualizacao());
  // The phase alone looks as if no check had been made, which is why the failure is exposed
  // through a separate flag.
  EXPECT_EQ(servico->fase(), F::ociosa);
  EXPECT_TRUE(servico->ultimaConsultaFalhou());
  publicar(manifesto(41));
  clock.advance(2h);
  wait(servico->procurarAtualizacao());
  EXPECT_EQ(servico->fase(), F::emDia);
  EXPECT_FALSE(servico->ultimaConsultaFalhou());
}

TEST_F(UpdateServiceTest, ScheduleChecksAfterEightSecondsThenHourlyUnlessARecentCheckCompleted) {
  publicar(manifesto(41));
  // Build 40 is older than the running 41, so its file is a leftover that the clean-up may delete.
  fs::path velho = pasta.path() / "Narvo-Player-40.AppImage";
  { std::ofstream(velho) << "x"; }
  servico->agendarPrimeiraConsulta();
  // The fake clock has not moved yet, so the deletion cannot depend on the eight-second delay.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return !fs::exists(velho); })) << "the clean-up runs at once";
  // Stops one second short of the eight to show that the first check is not early; the next second
  // sets it off.
  clock.advance(7s);
  EXPECT_EQ(consultas(), 0u);
  clock.advance(1s);
  esperarFase(F::emDia);
  EXPECT_EQ(consultas(), 1u);

  clock.advance(59min);
  // The last completed check was 59 minutes ago, so this call returns without a request. The
  // forced one after it ignores the interval and also becomes the new last check.
  wait(servico->procurarAtualizacao());
  EXPECT_EQ(consultas(), 1u) << "59 minutes after the last completed check";
  wait(servico->procurarAtualizacao(true));
  EXPECT_EQ(consultas(), 2u) << "forced";

  // The hourly tick comes one minute after the forced check: skipped.
  clock.advance(1min);
  // Lets work posted by the tick run before counting, otherwise a check that was started wrongly
  // could go unseen.
  runPosted();
  EXPECT_EQ(consultas(), 2u);
  // A failing check does not move the last-check time: the next tick checks again.
  host.server().on("GET", kManifesto, ScriptedReply{.status = 500, .body = ""});
  // This tick comes 61 minutes after the forced check, so it is allowed to ask. After the failure
  // that check is still the last completed one, which lets the following tick ask as well.
  clock.advance(1h);
  esperarFase(F::ociosa);
  EXPECT_EQ(consultas(), 3u);
  clock.advance(1h);
  // The phase is already idle from the previous failure, so the request count must be tested with
  // it or the wait would end at once.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return consultas() == 4u && servico->fase() == F::ociosa; }));
}

TEST_F(UpdateServiceTest, UpdateNowDownloadsInstallsAndClosesTheApplication) {
  publicar(manifesto());
  publicarArquivo();
  wait(servico->procurarAtualizacao());
  // Forgets the phases of the check, so the first one recorded from here belongs to the download.
  fases.clear();
  wait(servico->atualizarAgora(), 60s);
  EXPECT_EQ(fechamentos, 1);
  ASSERT_EQ(instalacoes.size(), 1u);
  EXPECT_EQ(instalacoes[0].arquivo, pasta.path() / "Narvo-Player-42.AppImage");
  EXPECT_EQ(instalacoes[0].tamanho, conteudo.size());
  EXPECT_EQ(instalacoes[0].sha256, UpdateHost::sha256Hex(conteudo));
  // The number of notifications during a download is left open; what is fixed is that it starts
  // with downloading and ends with installing.
  ASSERT_GE(fases.size(), 2u);
  EXPECT_EQ(fases.front(), F::baixando);
  EXPECT_EQ(fases.back(), F::instalando);
  EXPECT_DOUBLE_EQ(servico->progresso(), 1.0);
  EXPECT_FALSE(servico->baixando());
}

TEST_F(UpdateServiceTest, DownloadAndInstallFailuresEndInFailedWithTheirKind) {
  // The false digest has the proper 64 hexadecimal digits, so it passes as a manifest field and
  // fails when compared with the file. The second case downloads correctly and fails in the
  // installer.
  struct Caso {
    const char* nome;
    std::string sha;
    bool instaladorFalha;
    M motivo;
  } casos[] = {
      {"digest", std::string(64, 'b'), false, M::arquivo},
      {"installer", UpdateHost::sha256Hex(conteudo), true, M::instalador},
  };
  publicarArquivo();
  for (const auto& caso : casos) {
    auto m = manifesto();
    m["sha256"] = caso.sha;
    publicar(m);
    falhaDoInstalador = caso.instaladorFalha;
    // Removes what an earlier case may have left under the final name, so that each case starts
    // without a finished file.
    apagarSemErro(pasta.path() / "Narvo-Player-42.AppImage");
    // Forced, because the clock stands still and an unforced check would be skipped in the second
    // case.
    wait(servico->procurarAtualizacao(true));
    ASSERT_EQ(servico->fase(), F::disponivel);
    wait(servico->atualizarAgora(), 60s);
    EXPECT_EQ(servico->fase(), F::falhou) << caso.nome;
    EXPECT_EQ(servico->motivoDaFalha(), caso.motivo) << caso.nome;
  }
  // The application is not closed when there is nothing installed to start in its place.
  EXPECT_EQ(fechamentos, 0);
}

TEST_F(UpdateServiceTest, CancellingTheDownloadGoesBackToTheOfferAndDisposalSilencesTheService) {
  publicar(manifesto());
  // 5'242'880 bytes in pieces of 64 KiB make 80 pieces, and with 20 ms between them the transfer
  // takes about 1.6 seconds, which leaves time to cancel it midway.
  publicarArquivo(64 * 1024, 20ms);
  wait(servico->procurarAtualizacao());
  // Starts the update without waiting for it, so the test can act while it runs.
  auto corrida = watch(servico->atualizarAgora());
  // Cancelling after the first progress makes sure that a transfer is really under way and a
  // partial file can exist.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return servico->progresso() > 0; }, 20s));
  servico->cancelarDownload();
  // Cancelling just asks the transfer to stop, so the phase and the files are examined once the
  // task has ended.
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return corrida->done; }, 20s));
  EXPECT_EQ(servico->fase(), F::disponivel);
  EXPECT_FALSE(servico->motivoDaFalha());
  EXPECT_FALSE(fs::exists(pasta.path() / "Narvo-Player-42.AppImage.parcial"));

  corrida = watch(servico->atualizarAgora());
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return servico->progresso() > 0; }, 20s));
  servico->descartar();
  // Taken right after disposal; the running download still has to wind down, and a notification
  // from it would raise this number.
  const std::size_t vistas = fases.size();
  ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return corrida->done; }, 20s));
  EXPECT_EQ(fases.size(), vistas) << "nobody is notified after disposal";
  EXPECT_EQ(fechamentos, 0);
  EXPECT_TRUE(instalacoes.empty());
  // Even a forced check on a disposed service must finish quietly and notify nobody.
  wait(servico->procurarAtualizacao(true));
  EXPECT_EQ(fases.size(), vistas);
}

TEST(UpdateFailureKindTest, MapsEveryReasonAndTransportErrors) {
  // Exception pointers let one table hold different error types. Size, digest and download reasons
  // all become a file failure, signature, envelope, manifest and expiry become security, and both
  // HTTP errors become network. An unfamiliar reason or a foreign exception falls back to unknown.
  struct Caso {
    std::exception_ptr erro;
    M motivo;
  } casos[] = {
      {std::make_exception_ptr(ErroDaAtualizacao("espaco")), M::espaco},
      {std::make_exception_ptr(ErroDaAtualizacao("tamanho")), M::arquivo},
      {std::make_exception_ptr(ErroDaAtualizacao("sha256")), M::arquivo},
      {std::make_exception_ptr(ErroDaAtualizacao("download")), M::arquivo},
      {std::make_exception_ptr(ErroDaAtualizacao("instalador")), M::instalador},
      {std::make_exception_ptr(ErroDaAtualizacao("assinatura")), M::seguranca},
      {std::make_exception_ptr(ErroDaAtualizacao("envelope")), M::seguranca},
      {std::make_exception_ptr(ErroDaAtualizacao("manifesto")), M::seguranca},
      {std::make_exception_ptr(ErroDaAtualizacao("vencido")), M::seguranca},
      {std::make_exception_ptr(ErroDaAtualizacao("outro")), M::desconhecido},
      {std::make_exception_ptr(HttpError(HttpErrorKind::badResponse, "x", 500)), M::rede},
      {std::make_exception_ptr(HttpError(HttpErrorKind::receiveTimeout, "x")), M::rede},
      {std::make_exception_ptr(std::runtime_error("x")), M::desconhecido},
  };
  for (const auto& caso : casos) EXPECT_EQ(motivoDaFalhaNaAtualizacao(caso.erro), caso.motivo) << uncaughtErrorText(caso.erro);
  EXPECT_EQ(textoDaFase(F::emDia), "FaseDaAtualizacao.emDia");
  EXPECT_EQ(textoDoMotivo(M::seguranca), "MotivoDaFalhaNaAtualizacao.seguranca");
}

}  // namespace
}  // namespace narvo::core
