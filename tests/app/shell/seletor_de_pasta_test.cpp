// The folder picker and the file manager call against fake portal and FileManager1 services on
// the test's private session bus, and stub dialog programs on PATH.
#include "app/shell/seletor_de_pasta.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <regex>

#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/session_bus.hpp"
#include "tests/support/temp_home.hpp"

using namespace narvo;
using namespace narvo::shell;
using narvo::test::readFile;
using narvo::test::writeFile;
namespace fs = std::filesystem;

namespace {

// Only the method is declared here. The Response signal is emitted straight on the connection and
// needs no entry in this description.
constexpr const char* kXmlDoPortal = R"(<node><interface name="org.freedesktop.portal.FileChooser">
  <method name="OpenFile"><arg type="s" direction="in"/><arg type="s" direction="in"/>
  <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method></interface></node>)";
constexpr const char* kXmlDoGerenciador = R"(<node><interface name="org.freedesktop.FileManager1">
  <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method></interface></node>)";

// Builds the arguments of a Response signal: a code and a dictionary. With no URIs the key is left
// out altogether, rather than sent as an empty list. The result is a floating reference, which the
// emitting call takes over.
GVariant* respostaDoPortal(guint32 codigo, const std::vector<std::string>& uris) {
  GVariantBuilder resultados;
  g_variant_builder_init(&resultados, G_VARIANT_TYPE_VARDICT);
  if (!uris.empty()) {
    std::vector<const char*> lista;
    for (const auto& u : uris) lista.push_back(u.c_str());
    // The length of -1 passed below means the array ends at a null pointer, so this entry is
    // required.
    lista.push_back(nullptr);
    g_variant_builder_add(&resultados, "{sv}", "uris", g_variant_new_strv(lista.data(), -1));
  }
  // g_variant_new ends the builder it is given, so nothing is left to clear.
  return g_variant_new("(ua{sv})", codigo, &resultados);
}

// What the fake portal does with each call. The defaults give a code of 0 with no URIs, sent after
// the method's reply.
struct Roteiro {
  std::optional<guint32> codigo = 0u;  // none: the portal never answers
  std::vector<std::string> uris;
  bool antesDaResposta = false;   // the answer comes before the call's reply
  bool outroPedidoAntes = false;  // an answer to somebody else's request comes first
  bool sairSemResponder = false;
};

class PortalFalso {
 public:
  explicit PortalFalso(Roteiro roteiro)
      : roteiro_(std::move(roteiro)),
        servico_(kPortalDestino, kPortalCaminho, kXmlDoPortal,
                 [this](const char*, GVariant* p, GDBusMethodInvocation* c) { aoAbrir(p, c); }) {}

  int chamadas = 0;
  std::string pai, titulo, token;
  // The flags start at the opposite of what the picker should send, so a test passes only when
  // each option really arrived.
  bool diretorio = false, modal = false, multiplo = true;

 private:
  // With no destination the signal is broadcast, so the picker receives it only through its own
  // subscription.
  void emitir(const std::string& caminho, GVariant* resposta) {
    g_dbus_connection_emit_signal(servico_.connection(), nullptr, caminho.c_str(), kPortalPedido, "Response", resposta,
                                  nullptr);
  }
  void aoAbrir(GVariant* p, GDBusMethodInvocation* chamada) {
    ++chamadas;
    const gchar *pai = nullptr, *titulo = nullptr;
    GVariant* opcoes = nullptr;
    // The two strings are borrowed from p, while the dictionary comes with its own reference and
    // must be released.
    g_variant_get(p, "(&s&s@a{sv})", &pai, &titulo, &opcoes);
    this->pai = pai;
    this->titulo = titulo;
    const gchar* token = "";
    g_variant_lookup(opcoes, "handle_token", "&s", &token);
    this->token = token;
    // GLib writes a gboolean, which is int-sized, so the lookups go through b instead of writing
    // into the bool members.
    gboolean b;
    if (g_variant_lookup(opcoes, "directory", "b", &b)) diretorio = b;
    if (g_variant_lookup(opcoes, "modal", "b", &b)) modal = b;
    if (g_variant_lookup(opcoes, "multiple", "b", &b)) multiplo = b;
    // The 1_7 part is fixed and not derived from the caller's bus name; the token at the end ties
    // the path to this call. The token points into opcoes, so the path has to be built before the
    // release below.
    std::string caminho = std::string("/org/freedesktop/portal/desktop/request/1_7/") + token;
    g_variant_unref(opcoes);

    // The foreign answer is a success with a usable URI, so a picker that did not compare paths
    // would return /errado.
    if (roteiro_.outroPedidoAntes)
      emitir("/org/freedesktop/portal/desktop/request/1_7/alheio", respostaDoPortal(0, {"file:///errado"}));
    // Messages from one connection arrive in the order sent. Emitting before the return below
    // makes the picker see the answer while it still waits for the call's reply.
    if (roteiro_.codigo && roteiro_.antesDaResposta) emitir(caminho, respostaDoPortal(*roteiro_.codigo, roteiro_.uris));
    g_dbus_method_invocation_return_value(chamada, g_variant_new("(o)", caminho.c_str()));
    if (roteiro_.codigo && !roteiro_.antesDaResposta) emitir(caminho, respostaDoPortal(*roteiro_.codigo, roteiro_.uris));
    if (roteiro_.sairSemResponder) {
      // The reply is pushed out before the service leaves, so the caller is already waiting for an
      // answer when the portal disappears.
      g_dbus_connection_flush_sync(servico_.connection(), nullptr, nullptr);
      servico_.leave();
    }
  }

  Roteiro roteiro_;
  // Last member on purpose: it is built after, and destroyed before, the fields its handler uses.
  narvo::test::FakeBusService servico_;
};

class GerenciadorFalso {
 public:
  GerenciadorFalso()
      : servico_(kGerenciadorDestino, kGerenciadorCaminho, kXmlDoGerenciador,
                 [this](const char*, GVariant* p, GDBusMethodInvocation* c) {
                   GVariant* itens = nullptr;
                   const gchar* inicio = nullptr;
                   g_variant_get(p, "(@as&s)", &itens, &inicio);
                   gsize n = 0;
                   // The array is newly allocated but its strings still belong to itens. They are
                   // copied into uris first, then g_free releases the array alone.
                   const gchar** lista = g_variant_get_strv(itens, &n);
                   for (gsize i = 0; i < n; ++i) uris.push_back(lista[i]);
                   g_free(lista);
                   g_variant_unref(itens);
                   idDeInicio = inicio;
                   g_dbus_method_invocation_return_value(c, nullptr);
                 }) {}
  std::vector<std::string> uris;
  // Tells a call with an empty startup id apart from no call at all.
  std::string idDeInicio = "(not called)";

 private:
  narvo::test::FakeBusService servico_;
};

// Replaces PATH with an empty directory of its own, so dialog programs installed on the machine
// are not found and a test sees only the stubs it creates.
class SeletorDePastaTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    core::markMainThread();
    if (const char* p = std::getenv("PATH")) path_ = p;
    fs::create_directories(programas());
    setenv("PATH", programas().c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", path_.c_str(), 1);
    AsyncTest::TearDown();
  }
  fs::path programas() const { return dir_.path() / "bin"; }
  // A stand-in program that records its arguments, prints `saida` and exits with `codigo`.
  void programa(const std::string& nome, const std::string& saida, int codigo = 0) {
    fs::path p = programas() / nome;
    // sh is named by its full path and printf is a builtin in the usual shells, so the stub runs
    // even with PATH reduced to this directory. saida sits inside single quotes and must not
    // contain one. Arguments are recorded one per line.
    writeFile(p, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\nprintf '%s' '" + saida + "'\nexit " +
                     std::to_string(codigo) + "\n");
    chmod(p.c_str(), 0755);
  }
  // No value means the program has not run in this test. Rewriting a stub keeps its earlier
  // record, which stays until the next run replaces it.
  std::optional<std::string> argumentos(const std::string& nome) {
    fs::path p = programas() / (nome + ".args");
    if (!fs::exists(p)) return std::nullopt;
    return readFile(p);
  }

  narvo::test::TempHome home_;
  narvo::test::TempDir dir_;
  std::string path_;
};

TEST_F(SeletorDePastaTest, FileUrisGiveLocalPathsOnly) {
  // A URI with a host is refused, even localhost. Accepted paths are percent-decoded, and a comma
  // stays part of the path.
  struct Caso {
    const char* uri;
    std::optional<std::string> caminho;
  } casos[] = {
      {"file:///home/ana/V%C3%ADdeos/Filmes%20novos", "/home/ana/Vídeos/Filmes novos"},
      {"file:///tmp/a,b", "/tmp/a,b"},
      {"file://servidor/partilha", std::nullopt},
      {"file://localhost/tmp", std::nullopt},
      {"http://example.com/tmp", std::nullopt},
      {"smb:///tmp", std::nullopt},
      {"file:relativo", std::nullopt},
      {"/tmp/not-a-uri", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(caminhoDaUriDeArquivo(c.uri), c.caminho) << c.uri;
}

TEST_F(SeletorDePastaTest, PortalAnswerGivesTheChosenFolder) {
  // Two URIs come back and only the first is used, with %20 decoded to a space.
  PortalFalso portal({0u, {"file:///media/Filmes%20HD", "file:///outra"}});
  EXPECT_EQ(wait(escolherPastaPeloPortal("Pasta de downloads")), "/media/Filmes HD");
  EXPECT_EQ(portal.chamadas, 1);
  EXPECT_EQ(portal.pai, "");
  EXPECT_EQ(portal.titulo, "Pasta de downloads");
  EXPECT_TRUE(std::regex_match(portal.token, std::regex("narvo[0-9]{1,10}"))) << portal.token;
  EXPECT_TRUE(portal.diretorio);
  EXPECT_TRUE(portal.modal);
  EXPECT_FALSE(portal.multiplo);
}

TEST_F(SeletorDePastaTest, PortalAnswersThatRaceOrBelongToOthersAreHandled) {
  {
    PortalFalso portal({.codigo = 0u, .uris = {"file:///rapida"}, .antesDaResposta = true});
    EXPECT_EQ(wait(escolherPastaPeloPortal("t")), "/rapida") << "an answer before the reply is not lost";
  }
  {
    PortalFalso portal({.codigo = 0u, .uris = {"file:///certa"}, .outroPedidoAntes = true});
    EXPECT_EQ(wait(escolherPastaPeloPortal("t")), "/certa") << "another request's answer is ignored";
  }
}

TEST_F(SeletorDePastaTest, PortalCancelOrUnusableAnswerIsNoFolderAndNoDialog) {
  // If the dialogs were tried after such an answer, this stub would leave a record and its folder
  // would be returned.
  programa("kdialog", "/nao/deveria");
  struct Caso {
    guint32 codigo;
    std::vector<std::string> uris;
  } casos[] = {{1u, {}}, {2u, {"file:///x"}}, {0u, {}}, {0u, {"http://host/x"}}, {0u, {"file://host/x"}}};
  for (const auto& c : casos) {
    PortalFalso portal({c.codigo, c.uris});
    EXPECT_EQ(wait(escolherPastaPeloPortal("t")), "");
    EXPECT_EQ(wait(escolherPasta("t")), std::nullopt);
  }
  EXPECT_FALSE(argumentos("kdialog")) << "an empty portal answer never opens a dialog program";
}

TEST_F(SeletorDePastaTest, PortalFailuresThrowAndFallBackToTheDialogs) {
  EXPECT_THROW(wait(escolherPastaPeloPortal("t")), std::runtime_error) << "no portal on the bus";
  {
    PortalFalso portal({.codigo = std::nullopt, .sairSemResponder = true});
    // watch is used instead of wait so that a picker stuck without an answer fails after five
    // seconds.
    auto fim = watch(escolherPastaPeloPortal("t"));
    ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return fim->done; }, std::chrono::seconds(5)))
        << "a portal that leaves must not leave the picker waiting";
    EXPECT_NE(core::test::errorText(*fim).find("portal left the bus"), std::string::npos) << core::test::errorText(*fim);
  }
  // The fake portal went away with its scope and kdialog is not installed, so the choice falls
  // through to zenity. The newline it prints is not part of the result.
  programa("zenity", "/home/ana/Escolhida\n");
  EXPECT_EQ(wait(escolherPasta("Escolha a pasta")), "/home/ana/Escolhida");
  EXPECT_EQ(argumentos("zenity"), "--file-selection\n--directory\n--title=Escolha a pasta\n");
}

TEST_F(SeletorDePastaTest, DialogProgramsInOrder) {
  EXPECT_EQ(wait(escolherPastaPeloDialogo("t")), std::nullopt) << "neither installed";

  programa("zenity", "/de/zenity");
  // The output is trimmed at both ends before it is used as a path.
  programa("kdialog", "  /de/kdialog \n");
  EXPECT_EQ(wait(escolherPastaPeloDialogo("Título")), "/de/kdialog");
  // The home directory is passed as the dialog's starting folder.
  EXPECT_EQ(argumentos("kdialog"), "--title\nTítulo\n--getexistingdirectory\n" + home_.home().string() + "\n");
  EXPECT_FALSE(argumentos("zenity")) << "zenity only when kdialog is missing";

  struct Caso {
    // A relative path, empty output and a non-zero exit each mean no folder, even when the failed
    // program printed a valid path. The zenity stub is still installed here, so falling through to
    // it would leave a record.
    std::string saida;
    int codigo;
  } semPasta[] = {{"relativa/pasta", 0}, {"", 0}, {"/cancelada", 1}};
  for (const auto& c : semPasta) {
    programa("kdialog", c.saida, c.codigo);
    EXPECT_EQ(wait(escolherPastaPeloDialogo("t")), std::nullopt) << c.saida;
  }
  EXPECT_FALSE(argumentos("zenity")) << "a cancelled kdialog does not open zenity";
}

TEST_F(SeletorDePastaTest, ShowItemsGetsThePathIntactAsOneUri) {
  GerenciadorFalso gerenciador;
  programa("xdg-open", "");
  // The spaces, commas, accents and percent sign all need care in a URI or a list. One entry that
  // decodes back to the same string shows that nothing was split or altered.
  std::string caminho = "/tmp/Meus filmes, séries/Episódio 1,2 100%.mkv";
  EXPECT_TRUE(wait(mostrarNoGerenciadorDeArquivos(caminho)));
  ASSERT_EQ(gerenciador.uris.size(), 1u);
  EXPECT_EQ(gerenciador.idDeInicio, "");
  gchar* devolvido = g_filename_from_uri(gerenciador.uris[0].c_str(), nullptr, nullptr);
  ASSERT_TRUE(devolvido);
  EXPECT_EQ(std::string(devolvido), caminho);
  g_free(devolvido);
  EXPECT_EQ(gerenciador.uris[0].find(' '), std::string::npos) << "percent-encoded: " << gerenciador.uris[0];

  // This sends a second ShowItems call, hence two recorded URIs, and stops there because it
  // succeeded.
  wait(abrirPastaDoArquivo(caminho));
  EXPECT_EQ(gerenciador.uris.size(), 2u);
  EXPECT_FALSE(argumentos("xdg-open")) << "the file manager answered, so no folder is opened";
}

TEST_F(SeletorDePastaTest, WithoutAFileManagerTheFolderOpens) {
  std::string caminho = "/tmp/Meus filmes/parcial.mkv.part";
  // With nobody owning the file manager's name the result is false, not an exception, and that
  // leads abrirPastaDoArquivo to xdg-open.
  EXPECT_FALSE(wait(mostrarNoGerenciadorDeArquivos(caminho)));
  wait(abrirPastaDoArquivo(caminho));  // no xdg-open either: nothing happens, nothing thrown
  programa("xdg-open", "");
  wait(abrirPastaDoArquivo(caminho));
  // xdg-open receives the parent folder as a plain path in one argument, not the file and not a
  // URI.
  EXPECT_EQ(argumentos("xdg-open"), "/tmp/Meus filmes\n");
}

}  // namespace
