#include "app/core/update/baixador_da_atualizacao.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <thread>

#include "app/core/errors/http_error.hpp"
#include "app/core/update/erro_da_atualizacao.hpp"
#include "app/core/update/plataforma_da_atualizacao.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/update_host.hpp"

namespace narvo::core {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using narvo::test::RecordedRequest;
using narvo::test::ScriptedReply;
using narvo::test::UpdateHost;

constexpr const char* kCaminho = "/releases/Narvo-Player-42.AppImage";
const std::string kUrl = std::string("https://github.test") + kCaminho;

// A file that cannot be opened reads as an empty string, so comparing with non-empty content also
// proves that the file exists.
std::string ler(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// Truncates first, so a shorter text never keeps the tail of an earlier one. The stream closes on
// return, and the bytes are on disk before the code under test looks at them.
void gravar(const fs::path& p, std::string_view data) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Members are built in declaration order, and two pairs depend on it: certs must exist before
// host, which takes its path, and transport is declared before baixador, which keeps a pointer to
// it and so is destroyed first.
class UpdateDownloadTest : public test::AsyncTest {
 protected:
  UpdateDownloadTest() : host(certs.path()) {
    baixador.transporte = &transport;
    baixador.configuracao.allowedHosts = host.names();
    baixador.configuracao.caFile = host.caFile();
    // estranho.test is mapped for connecting but is not added to allowedHosts here, so the
    // redirect test can tell a refusal by the host rule from a name that merely leads nowhere.
    baixador.configuracao.connectTo = host.connectTo({"estranho.test"});
    arquivo = pasta.path() / "Narvo-Player-42.AppImage";
    parcial = pasta.path() / "Narvo-Player-42.AppImage.parcial";
  }

  // The expected digest and size come from conteudo, whatever the host is scripted to send. An
  // exception is not caught here and fails the test.
  fs::path baixar(std::string url = kUrl) {
    return wait(baixarComRetomada(baixador, cancel.token(), arquivo, progresso(), UpdateHost::sha256Hex(conteudo),
                                  conteudo.size(), std::move(url)),
                30s);
  }
  // Turns the outcome of one download into a comparable text: the reason of an update error,
  // "http:" plus the kind for a transport error, "cancelled" or "ok". An empty sha stands for the
  // correct digest, so a case names one only when it wants a mismatch. Other exceptions pass
  // through and fail the test.
  std::string motivo(std::string url = kUrl, std::string sha = {}) {
    try {
      wait(baixarComRetomada(baixador, cancel.token(), arquivo, progresso(),
                             sha.empty() ? UpdateHost::sha256Hex(conteudo) : sha, conteudo.size(), std::move(url)),
           30s);
    } catch (const ErroDaAtualizacao& e) {
      return e.motivo();
    } catch (const HttpError& e) {
      return std::string("http:") + std::string(httpErrorKindName(e.kind()));
    } catch (const OperationCancelled&) {
      return "cancelled";
    }
    return "ok";
  }
  // The callback appends to fracoes and captures this. Nothing clears the list between two
  // downloads of one test, so front() belongs to the first one.
  UpdateProgress progresso() {
    return [this](double f) { fracoes.push_back(f); };
  }
  std::vector<RecordedRequest> pedidos() { return host.server().requests(); }

  narvo::test::TempDir certs;
  narvo::test::TempDir pasta;
  UpdateHost host;
  // Without reuse, a connection left behind by a cut or cancelled transfer cannot serve the next
  // request.
  HttpTransport transport{HttpTransport::Options{.reuseConnections = false}};
  BaixadorDaAtualizacao baixador;
  CancellationSource cancel;
  fs::path arquivo, parcial;
  // The offsets in the tests are parts of these 300,000 bytes; 100,000 is a third of the file.
  std::string conteudo = UpdateHost::fileContent(300'000);
  std::vector<double> fracoes;
};

TEST_F(UpdateDownloadTest, DownloadsOverTheAllowListedHostAndReportsWholePercents) {
  host.server().on("GET", kCaminho, ScriptedReply{.body = conteudo, .contentType = "application/octet-stream",
                                                  .chunkSize = 16'384});
  EXPECT_EQ(baixar(), arquivo);
  EXPECT_TRUE(ler(arquivo) == conteudo);
  EXPECT_FALSE(fs::exists(parcial));
  ASSERT_FALSE(fracoes.empty());
  EXPECT_DOUBLE_EQ(fracoes.back(), 1.0);
  EXPECT_TRUE(std::is_sorted(fracoes.begin(), fracoes.end()));
  // Whole percents from 0 to 100 give at most 101 different values, however many chunks arrive.
  EXPECT_LE(fracoes.size(), 101u);
  auto seen = pedidos();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].header("host"), "github.test");
  // A header that was not sent reads as an empty text. Without a partial file there is no offset
  // to ask for.
  EXPECT_EQ(seen[0].header("range"), "");
}

TEST_F(UpdateDownloadTest, ResumesAPartialFileFromItsSize) {
  gravar(parcial, conteudo.substr(0, 100'000));
  host.server().on("GET", kCaminho, ScriptedReply{.body = conteudo, .ranged = true});
  baixar();
  EXPECT_TRUE(ler(arquivo) == conteudo);
  auto seen = pedidos();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].header("range"), "bytes=100000-");
  ASSERT_FALSE(fracoes.empty());
  // The bytes already on disk count as progress: 100,000 of 300,000 is 0.333, so the first report
  // must not start near zero.
  EXPECT_GE(fracoes.front(), 0.33);
}

// When the answer to a range request does not continue the partial file exactly, the download asks
// once more without a range and begins again. Appending such an answer would mix bytes from
// different places or different files.
TEST_F(UpdateDownloadTest, ARefusedResumeStartsOverFromTheFirstByte) {
  // The third reply carries the right 200,000 bytes and only its total of 400,000 gives it away.
  // The fourth starts at 50,000 although 100,000 was asked for, so appending it would repeat a
  // stretch of the file.
  struct Caso {
    const char* nome;
    ScriptedReply resposta;
  } casos[] = {
      {"200 to a range", ScriptedReply{.body = conteudo}},
      {"416", ScriptedReply{.status = 416, .body = ""}},
      {"content-range of another total",
       ScriptedReply{.status = 206, .body = conteudo.substr(100'000),
                     .headers = {{"content-range", "bytes 100000-299999/400000"}}}},
      {"content-range from another offset",
       ScriptedReply{.status = 206, .body = conteudo.substr(50'000),
                     .headers = {{"content-range", "bytes 50000-299999/300000"}}}},
  };
  for (auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // The count of two requests below is per case. The finished file of the previous case is still
    // in place and does not spare the download at this level.
    host.server().clearRequests();
    gravar(parcial, std::string(100'000, 'x'));  // not the file's bytes: a restart must replace them
    ScriptedReply resposta = caso.resposta;
    std::string inteiro = conteudo;
    // Only a request with a range gets the reply of the case; one without a range gets the whole
    // file. The second request can therefore succeed only if it drops the range header.
    host.server().onHandler("GET", kCaminho, [resposta, inteiro](const RecordedRequest& r) {
      return r.header("range").empty() ? ScriptedReply{.body = inteiro} : resposta;
    });
    baixar();
    EXPECT_TRUE(ler(arquivo) == conteudo);
    auto seen = pedidos();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].header("range"), "bytes=100000-");
    EXPECT_EQ(seen[1].header("range"), "");
  }
}

// A transfer broken by the network leaves a valid beginning, so the partial file stays. This is
// the opposite of a wrong size or digest, where the bytes themselves are in doubt.
TEST_F(UpdateDownloadTest, ADroppedTransferKeepsItsBytesAndTheNextOneResumes) {
  host.server().onSequence("GET", kCaminho,
                           {ScriptedReply{.body = conteudo, .cutAfter = 120'000, .chunkSize = 20'000},
                            ScriptedReply{.body = conteudo, .ranged = true}});
  // rfind with position 0 tests for a prefix; the exact kind of the transport error is left open.
  EXPECT_EQ(motivo().rfind("http:", 0), 0u) << "a network error of the transport";
  // The cut falls on a chunk border, 6 times 20,000, and every byte received before it must have
  // reached the disk.
  EXPECT_EQ(fileSizeOrZero(parcial), 120'000u);
  EXPECT_TRUE(ler(parcial) == conteudo.substr(0, 120'000));
  EXPECT_FALSE(fs::exists(arquivo));
  baixar();
  EXPECT_TRUE(ler(arquivo) == conteudo);
  EXPECT_EQ(pedidos().back().header("range"), "bytes=120000-");
}

// Each of these replies must leave neither the partial nor the final file. A partial file that
// stayed would also make the next case start with a range request instead of from the first byte.
TEST_F(UpdateDownloadTest, SizeAndDigestFailuresDeleteWhatWasWritten) {
  const std::string maior = conteudo + "extra";
  const std::string menor = conteudo.substr(0, 299'000);
  // The chunked reply states no length, so its excess shows only while reading: six pieces of
  // 50,000 bytes and then 5 more. For the wrong digest the size is correct, which leaves the hash
  // as the only difference. An empty sha asks for the correct digest.
  struct Caso {
    const char* nome;
    ScriptedReply resposta;
    std::string sha;
    const char* motivo;
  } casos[] = {
      {"longer body (declared)", ScriptedReply{.body = maior}, "", "tamanho"},
      {"longer body (chunked)",
       ScriptedReply{.generate = [maior](std::size_t at) { return at < maior.size() ? maior.substr(at, 50'000) : ""; }},
       "", "tamanho"},
      {"shorter body", ScriptedReply{.body = menor}, "", "tamanho"},
      {"another digest", ScriptedReply{.body = conteudo}, std::string(64, '0'), "sha256"},
      {"not 200 from the first byte", ScriptedReply{.status = 206, .body = conteudo}, "", "download"},
      {"an error status", ScriptedReply{.status = 404, .body = "no"}, "", "http:badResponse"},
  };
  for (auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    host.server().on("GET", kCaminho, caso.resposta);
    EXPECT_EQ(motivo(kUrl, caso.sha), caso.motivo);
    EXPECT_FALSE(fs::exists(parcial));
    EXPECT_FALSE(fs::exists(arquivo));
  }
}

// Two reasons are told apart: "manifesto" for a target that breaks the URL rules, and "download"
// for a chain that cannot be finished because it is too long or names no destination.
TEST_F(UpdateDownloadTest, RedirectsStayOnAllowListedHttpsHosts) {
  // An empty target leaves the location header out altogether instead of sending an empty one.
  auto redirect = [](std::string to) {
    ScriptedReply r{.status = 302, .body = ""};
    if (!to.empty()) r.headers.emplace("location", std::move(to));
    return r;
  };
  // The last hop, from /h5, gives only a path, so the chain also covers a target that must be
  // resolved against the current URL.
  host.server().on("GET", "/final/Narvo-Player-42.AppImage", ScriptedReply{.body = conteudo});
  // /h1 -> /h2 -> ... -> /h5 -> the file: five redirects, six requests.
  for (int i = 1; i <= 5; ++i)
    host.server().on("GET", "/h" + std::to_string(i) + "/x.AppImage",
                     redirect(i < 5 ? "https://objects.github.test/h" + std::to_string(i + 1) + "/x.AppImage"
                                    : "/final/Narvo-Player-42.AppImage"));
  // Starting at /h0 puts one more hop in front of the chain: six redirects, one above the five
  // that are followed.
  host.server().on("GET", "/h0/x.AppImage", redirect("https://github.test/h1/x.AppImage"));
  host.server().on("GET", "/estranho/x.AppImage", redirect("https://estranho.test/final/Narvo-Player-42.AppImage"));
  host.server().on("GET", "/http/x.AppImage", redirect("http://github.test/final/Narvo-Player-42.AppImage"));
  host.server().on("GET", "/porta/x.AppImage", redirect("https://github.test:8443/final/Narvo-Player-42.AppImage"));
  host.server().on("GET", "/sem-destino/x.AppImage", redirect(""));
  struct Caso {
    const char* caminho;
    const char* motivo;
  } casos[] = {
      {"/h1/x.AppImage", "ok"},
      {"/h0/x.AppImage", "download"},
      {"/estranho/x.AppImage", "manifesto"},
      {"/http/x.AppImage", "manifesto"},
      {"/porta/x.AppImage", "manifesto"},
      {"/sem-destino/x.AppImage", "download"},
  };
  for (const auto& caso : casos) {
    host.server().clearRequests();
    EXPECT_EQ(motivo(std::string("https://github.test") + caso.caminho), caso.motivo) << caso.caminho;
    if (std::string(caso.motivo) == "ok") {
      EXPECT_TRUE(ler(arquivo) == conteudo);
      EXPECT_EQ(pedidos().size(), 6u);
    }
    // Runs for the refused cases too: the target has to be checked before a request goes out, not
    // after the answer.
    for (const auto& r : pedidos()) EXPECT_NE(r.header("host"), "estranho.test");
  }
  EXPECT_EQ(motivo("http://github.test/a.AppImage"), "manifesto") << "plain http, even for a mapped host";
  EXPECT_EQ(motivo("https://127.0.0.1/a.AppImage"), "manifesto");
}

TEST_F(UpdateDownloadTest, CancellingStopsTheTransferAndDeletesThePartialFile) {
  // 300,000 bytes in chunks of 10,000 are 30 chunks, and the 50 ms delays stretch them over more
  // than a second, so the cancellation arrives while the transfer is still running.
  host.server().on("GET", kCaminho, ScriptedReply{.body = conteudo, .chunkSize = 10'000, .chunkDelay = 50ms});
  // Cancels from inside the progress callback, which is the surest point at which the transfer has
  // begun but has not ended.
  UpdateProgress cancelar = [this](double) { cancel.cancel(); };
  Task<fs::path> tarefa = baixarComRetomada(baixador, cancel.token(), arquivo, cancelar, UpdateHost::sha256Hex(conteudo),
                                            conteudo.size(), kUrl);
  EXPECT_THROW(wait(std::move(tarefa), 30s), OperationCancelled);
  // Unlike a dropped connection, a cancellation also gives up the bytes already received.
  EXPECT_FALSE(fs::exists(parcial));
  EXPECT_FALSE(fs::exists(arquivo));
}

// The three steps share one folder and build on each other: a finished file is reused, then a
// larger size runs out of space, then a partial file lowers the need enough to go on.
TEST_F(UpdateDownloadTest, WholeDownloadReusesAVerifiedFileAndChecksTheFreeSpace) {
  ManifestoDaAtualizacao m;
  m.versionCode = 42;
  m.url = kUrl;
  m.tamanhoBytes = static_cast<std::int64_t>(conteudo.size());
  m.sha256 = UpdateHost::sha256Hex(conteudo);
  gravar(pasta.path() / "estranho.txt", "x");
  gravar(arquivo, conteudo);
  EXPECT_EQ(wait(baixarAtualizacao(baixador, m, pasta.path(), {}, cancel.token(), progresso())), arquivo);
  // A file whose size and digest already match is reported as complete at once, with a single 1.0
  // and no request.
  EXPECT_EQ(fracoes, std::vector<double>{1.0});
  EXPECT_TRUE(pedidos().empty());
  EXPECT_FALSE(fs::exists(pasta.path() / "estranho.txt"));

  // 100 MiB to fetch with 120 MiB free: the 64 MiB reserve does not fit.
  m.tamanhoBytes = 100ll << 20;
  // The need is 100 + 64 = 164 MiB against 120 MiB free. The larger size in the manifest also
  // means that the finished file from the first step no longer matches.
  EspacoLivre pouco = [](const fs::path&) { return std::optional<std::uint64_t>(120ull << 20); };
  try {
    wait(baixarAtualizacao(baixador, m, pasta.path(), pouco, cancel.token(), progresso()));
    ADD_FAILURE() << "no space error";
  } catch (const ErroDaAtualizacao& e) {
    EXPECT_EQ(e.motivo(), "espaco");
  }
  // 60 MiB already there: the rest and the reserve fit.
  gravar(parcial, std::string(60ull << 20, 'a'));
  // Now 40 MiB are missing, and 40 + 64 = 104 fits into 120. The 404 makes the progress visible:
  // an HttpError can arise only once the space check has passed and a request has gone out.
  host.server().on("GET", kCaminho, ScriptedReply{.status = 404, .body = ""});
  EXPECT_THROW(wait(baixarAtualizacao(baixador, m, pasta.path(), pouco, cancel.token(), progresso())), HttpError);
  EXPECT_FALSE(pedidos().empty());
}

// The running build is 42. Its own file and older ones go, and so do names that do not match the
// pattern exactly, including its letter case. Leading zeros do not matter, so 0043 counts as 43.
// The number with twenty nines exceeds 64 bits and must count as newer instead of wrapping to a
// small value.
TEST(UpdateCleanUpTest, KeepsOnlyUpdateFilesOfNewerBuilds) {
  narvo::test::TempDir dir;
  const std::vector<std::pair<std::string, bool>> nomes = {
      {"Narvo-Player-43.AppImage", true},         {"Narvo-Player-44.AppImage.parcial", true},
      {"Narvo-Player-42.AppImage", false},        {"Narvo-Player-7.AppImage.parcial", false},
      {"Narvo-Player-43.appimage", false},        {"Narvo-Player-43.AppImage.tmp", false},
      {"Narvo-Player-.AppImage", false},          {"outro.txt", false},
      {"Narvo-Player-0043.AppImage", true},       {"Narvo-Player-99999999999999999999.AppImage", true},
  };
  for (const auto& [nome, _] : nomes) gravar(dir.path() / nome, "x");
  fs::create_directory(dir.path() / "sub");
  limparArquivosAntigos(dir.path(), PlataformaDaAtualizacao{}, 42);
  for (const auto& [nome, fica] : nomes) EXPECT_EQ(fs::exists(dir.path() / nome), fica) << nome;
  // Directories are left alone, whatever their name.
  EXPECT_TRUE(fs::exists(dir.path() / "sub"));
  limparArquivosAntigos(dir.path() / "nao-existe", PlataformaDaAtualizacao{}, 42);  // silent
}

TEST(UpdateHelpersTest, ContentRangeAndErrorKinds) {
  // The range must begin at the offset asked for and run to the last byte: from offset 10 of 100
  // bytes that is 10-99. An unknown total, written as an asterisk, is accepted, while 10-98 stops
  // one byte early.
  EXPECT_TRUE(isExactContentRange(206, " bytes 10-99/100 ", 10, 100));
  EXPECT_TRUE(isExactContentRange(206, "bytes 10-99/*", 10, 100));
  EXPECT_FALSE(isExactContentRange(200, "bytes 10-99/100", 10, 100));
  EXPECT_FALSE(isExactContentRange(206, "bytes 10-98/100", 10, 100));
  EXPECT_FALSE(isExactContentRange(206, "bytes 11-99/100", 10, 100));
  EXPECT_FALSE(isExactContentRange(206, std::nullopt, 10, 100));
  // Takes the exception by its concrete type, so the pointer holds the full object and not a
  // sliced base.
  auto erro = [](auto e) { return std::make_exception_ptr(e); };
  EXPECT_TRUE(isDiskFullError(erro(fs::filesystem_error("write", std::error_code(ENOSPC, std::generic_category())))));
  EXPECT_TRUE(isDiskFullError(erro(std::system_error(112, std::generic_category()))));
  // Without an error code the message text has to be enough.
  EXPECT_TRUE(isDiskFullError(erro(std::runtime_error("write: No space left on device"))));
  EXPECT_FALSE(isDiskFullError(erro(std::runtime_error("other"))));
  EXPECT_TRUE(isNetworkError(erro(HttpError(HttpErrorKind::receiveTimeout, "t"))));
  EXPECT_TRUE(isNetworkError(erro(HttpError(HttpErrorKind::connectionError, "t"))));
  // A bad response means that the server did answer, so it is not a network failure, and neither
  // is a cancellation.
  EXPECT_FALSE(isNetworkError(erro(HttpError(HttpErrorKind::badResponse, "t"))));
  EXPECT_FALSE(isNetworkError(erro(OperationCancelled())));
}

// Sets up an old AppImage and a downloaded new one in the same folder. The environment, pid and
// starter are injected through opcoes, and the starter only records its arguments, so an empty
// iniciado means that no restart was asked for.
class UpdateInstallTest : public ::testing::Test {
 protected:
  UpdateInstallTest() {
    appImage = dir.path() / "Narvo.AppImage";
    gravar(appImage, "old program");
    fs::permissions(appImage, fs::perms(0755));
    arquivo = dir.path() / "Narvo-Player-42.AppImage";
    gravar(arquivo, novo);
    opcoes.environment = Ambiente{{"APPIMAGE", appImage.string()}};
    opcoes.pid = 4242;
    opcoes.launch = [this](const std::vector<std::string>& argv) { iniciado = argv; };
  }
  // The size passed is always the true one, so a wrong sha is the only mismatch a caller can bring
  // in.
  std::string motivo(const std::string& sha) {
    try {
      substituirEReiniciar(arquivo, novo.size(), sha, opcoes);
    } catch (const ErroDaAtualizacao& e) {
      return e.motivo();
    }
    return "ok";
  }
  narvo::test::TempDir dir;
  fs::path appImage, arquivo;
  std::string novo = UpdateHost::fileContent(70'000, 3);
  InstallOptions opcoes;
  std::vector<std::string> iniciado;
};

TEST_F(UpdateInstallTest, ReplacesTheAppImageWithTheCheckedCopyAndStartsTheFixedScript) {
  ASSERT_EQ(motivo(UpdateHost::sha256Hex(novo)), "ok");
  EXPECT_EQ(ler(appImage), novo);
  struct stat st {};
  ASSERT_EQ(::stat(appImage.c_str(), &st), 0);
  // The mask drops the file type and keeps the permission bits together with setuid, setgid and
  // sticky, so none of those may appear either.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  EXPECT_FALSE(fs::exists(appImage.string() + ".novo"));
  // After -c and the script, sh takes the next argument as $0 and the following ones as $1 and $2.
  // The pid and the path thus reach the script as data and are not parsed as shell text.
  EXPECT_EQ(iniciado, (std::vector<std::string>{"/bin/sh", "-c", kScriptDeReinicio, "narvo-atualizacao", "4242",
                                                appImage.string()}));
}

// The digest is checked on the staged copy before it takes the place of the program, so a mismatch
// leaves the old file, no staged file and no restart.
TEST_F(UpdateInstallTest, NothingIsMadeExecutableWhenTheStagedCopyDiffers) {
  EXPECT_EQ(motivo(std::string(64, '0')), "instalador");
  EXPECT_EQ(ler(appImage), "old program");
  EXPECT_FALSE(fs::exists(appImage.string() + ".novo"));
  EXPECT_TRUE(iniciado.empty());
}

TEST_F(UpdateInstallTest, AStagedNameTakenByALinkIsReplacedNotFollowed) {
  const fs::path alvo = dir.path() / "alvo";
  gravar(alvo, "not to be touched");
  // Opening the staged name for writing would follow this link and overwrite alvo. The link itself
  // has to go first.
  fs::create_symlink(alvo, appImage.string() + ".novo");
  ASSERT_EQ(motivo(UpdateHost::sha256Hex(novo)), "ok");
  EXPECT_EQ(ler(alvo), "not to be touched");
  EXPECT_EQ(ler(appImage), novo);
}

TEST_F(UpdateInstallTest, RefusesWithoutAProperAppImagePath) {
  // In order: no variable at all, a relative path, an extension in the wrong case, and an absolute
  // path to a file that does not exist.
  for (const std::optional<std::string>& valor :
       {std::optional<std::string>(), std::optional<std::string>("Narvo.AppImage"),
        std::optional<std::string>((dir.path() / "Narvo.appimage").string()),
        std::optional<std::string>((dir.path() / "falta.AppImage").string())}) {
    opcoes.environment = valor ? Ambiente{{"APPIMAGE", *valor}} : Ambiente{};
    EXPECT_EQ(motivo(UpdateHost::sha256Hex(novo)), "instalador") << valor.value_or("(unset)");
  }
  EXPECT_EQ(ler(appImage), "old program");
  opcoes.environment = Ambiente{{"APPIMAGE", appImage.string()}};
  // An error of the starter must come out as the same update error and not as a bare system_error.
  opcoes.launch = [](const std::vector<std::string>&) { throw std::system_error(ENOENT, std::generic_category()); };
  EXPECT_EQ(motivo(UpdateHost::sha256Hex(novo)), "instalador") << "a starter that fails";
}

// Runs the real script with real processes. The path holds quotes and a command substitution, and
// the new program writes its own $0 to the marker, so the marker proves both the moment of the
// start and that the path arrived unchanged.
TEST(UpdateRestartTest, TheScriptStartsTheNewFileOnlyAfterTheOldProcessEnded) {
  narvo::test::TempDir dir;
  const fs::path marca = dir.path() / "marca";
  const fs::path novo = dir.path() / "Narvo \"novo\" $(x).AppImage";  // quoting is argv's, not a shell's
  gravar(novo, "#!/bin/sh\necho \"$0 started\" > '" + marca.string() + "'\n");
  fs::permissions(novo, fs::perms(0755));
  narvo::test::ChildProcess antigo({"sleep", "1"});
  const pid_t script = iniciarProcessoDesacoplado(comandoDeReinicio(antigo.pid(), novo));
  // 400 ms lie well within the one second of the old process, so a script that does not wait would
  // have written the marker by now.
  std::this_thread::sleep_for(400ms);
  EXPECT_FALSE(fs::exists(marca)) << "started while the old process still ran";
  EXPECT_EQ(antigo.waitFor(5s), 0);  // reaped: kill -0 now fails
  // Polls for up to 100 times 50 ms, about 5 s. If the script never ends, status keeps -1, which
  // WIFEXITED does not take for a normal exit, so the assertion after the loop fails instead of
  // hanging.
  int status = -1;
  for (int i = 0; i < 100 && ::waitpid(script, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ler(marca), novo.string() + " started\n");
}

}  // namespace
}  // namespace narvo::core
