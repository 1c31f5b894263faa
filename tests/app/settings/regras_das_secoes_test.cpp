// The settings tabs' rules over the real preferences, settings provider, download queue, guide
// service and autostart folder; the folder change over the real picker with stub dialog
// programs on PATH and a private session bus (with and without a portal that cancels).
#include "app/settings/regras_das_secoes.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/settings/link_do_guia.hpp"
#include "app/sources/epg_service.hpp"
#include "app/sources/network_type_monitor.hpp"
#include "app/core/net/http_client.hpp"
#include "app/l10n/ui_language.hpp"
#include "app/library/download_item.hpp"
#include "app/library/download_storage.hpp"
#include "app/library/downloads_provider.hpp"
#include "app/library/ranged_downloader.hpp"
#include "app/shell/integracao_desktop.hpp"
#include "app/shell/preferencias_de_reproducao.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/shell/seletor_de_pasta.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/app/library/downloads_provider_test_access.hpp"
#include "tests/support/fake_xtream_server.hpp"
#include "tests/support/session_bus.hpp"
#include "tests/support/temp_home.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace narvo;
using namespace narvo::settings;
using narvo::test::readFile;
using narvo::test::writeFile;

// Each row pairs a user record with the name and e-mail shown for it. Together the rows fix the
// order: trimmed "name", then "display_name" when "name" is null or absent, then the part of the
// e-mail before the "@", and "Narvo" when there is nothing to go by.
TEST(RegrasDasSecoesTest, DisplayNameFallsBackInItsOrder) {
  using engine::EncodableMap;
  struct Caso {
    // nullopt stands for no user at all and reaches the functions as a null pointer, while an
    // empty map is a user without fields. Both must give the same result.
    std::optional<EncodableMap> usuario;
    std::string nome, email;
  } casos[] = {
      {std::nullopt, "Narvo", ""},
      {EncodableMap{}, "Narvo", ""},
      {EncodableMap{{"name", "  Ana Lima "}, {"display_name", "ana"}, {"email", "a@x.io"}}, "Ana Lima", "a@x.io"},
      // An empty "name" is not replaced by "display_name": the e-mail's local part shows.
      {EncodableMap{{"name", ""}, {"display_name", "Beto"}, {"email", "beto.s@x.io"}}, "beto.s", "beto.s@x.io"},
      {EncodableMap{{"name", nullptr}, {"display_name", " Caio "}, {"email", "c@x.io"}}, "Caio", "c@x.io"},
      {EncodableMap{{"display_name", "Dora"}}, "Dora", ""},
      {EncodableMap{{"name", "   "}, {"email", "sem-arroba"}}, "sem-arroba", "sem-arroba"},
      {EncodableMap{{"email", "@x.io"}}, "", "@x.io"},
  };
  for (const auto& c : casos) {
    const EncodableMap* u = c.usuario ? &*c.usuario : nullptr;
    EXPECT_EQ(emailDoUsuario(u), c.email);
    // An empty nome skips the name check, so the "@x.io" row tests its e-mail here and its name
    // after the loop.
    if (!c.nome.empty()) EXPECT_EQ(nomeDeExibicaoDoUsuario(u), c.nome) << c.email;
  }
  // An e-mail whose local part is empty still is not empty as a whole: "Narvo" only without one.
  EncodableMap soArroba{{"email", "@x.io"}};
  EXPECT_EQ(nomeDeExibicaoDoUsuario(&soArroba), "");
}

// The two ends, 0.8 and 2.0, each switch off the button that would step past them, and the reset
// button is off at 1.0 alone. At 0.8, for example, the user can zoom in or reset but not zoom out.
TEST(RegrasDasSecoesTest, ZoomTextAndButtonsAtEachEnd) {
  struct Caso {
    double zoom;
    const char* texto;
    bool diminuir, aumentar, padrao;
  } casos[] = {
      {0.8, "80%", false, true, true},   {0.9, "90%", true, true, true},    {1.0, "100%", true, true, false},
      {1.25, "125%", true, true, true},  {1.75, "175%", true, true, true}, {2.0, "200%", true, false, true},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(textoDoZoom(c.zoom), c.texto);
    const BotoesDoZoom b = botoesDoZoom(c.zoom);
    EXPECT_EQ(b.diminuir, c.diminuir) << c.zoom;
    EXPECT_EQ(b.aumentar, c.aumentar) << c.zoom;
    EXPECT_EQ(b.padrao, c.padrao) << c.zoom;
  }
}

// The second column starts at exactly 640. There 640 less 12 of gap leaves 628, so each of the two
// tiles is 314 wide; at 639 the single tile takes the full width.
TEST(RegrasDasSecoesTest, LanguageGridColumnsAndRightToLeftEntries) {
  EXPECT_EQ(gradeDosIdiomas(639).colunas, 1);
  EXPECT_DOUBLE_EQ(gradeDosIdiomas(639).larguraDoTile, 639);
  EXPECT_EQ(gradeDosIdiomas(640).colunas, 2);
  EXPECT_DOUBLE_EQ(gradeDosIdiomas(640).larguraDoTile, 314);

  const auto& idiomas = l10n::uiLanguages();
  // An assertion, not an expectation, because front() and index 10 are read below and a shorter
  // list would be read past its end.
  ASSERT_EQ(idiomas.size(), 26u);
  EXPECT_EQ(idiomas.front().code, "auto");
  std::vector<std::string> rtl;
  for (const auto& i : idiomas)
    if (i.isRtl) rtl.push_back(i.code);
  // The codes are collected in list order, so this fixes both which languages are right to left
  // and that "ar" comes before "ur".
  EXPECT_EQ(rtl, (std::vector<std::string>{"ar", "ur"}));
  // The entry is found by its position, so a language added before index 10 shifts this check to
  // another entry.
  EXPECT_EQ(rotuloDoIdioma(idiomas[10]), "العربية");
  // The automatic entry names the language of the machine running the test, so the check looks for
  // that name inside the label and not for a fixed text.
  const std::string automatico = rotuloDoIdioma(idiomas.front());
  EXPECT_NE(automatico.find(l10n::systemUiLanguage().nativeName), std::string::npos) << automatico;
}

// Unfinished items have sizes here, 5 and 9 million bytes, to show that it is the status that
// keeps them out of the sum.
TEST(RegrasDasSecoesTest, UsedSpaceCountsCompletedItemsOnly) {
  auto item = [](library::DownloadStatus s, std::optional<std::int64_t> bytes) {
    library::DownloadItem i;
    i.status = s;
    i.totalBytes = bytes;
    return i;
  };
  using S = library::DownloadStatus;
  std::vector<library::DownloadItem> fila = {item(S::downloading, 5'000'000), item(S::pending, 9'000'000)};
  EXPECT_EQ(bytesUsados(fila), 0);
  EXPECT_FALSE(temDownloadConcluido(fila));
  EXPECT_EQ(linhaDoEspacoUsado(bytesUsados(fila), "pt_BR"), "0 B usados");
  fila.push_back(item(S::completed, 1'500'000));
  // A completed item of unknown size adds nothing to the sum, so the total stays at 1,500,000 and
  // does not become unknown.
  fila.push_back(item(S::completed, std::nullopt));
  EXPECT_EQ(bytesUsados(fila), 1'500'000);
  EXPECT_TRUE(temDownloadConcluido(fila));
  const std::string linha = linhaDoEspacoUsado(bytesUsados(fila), "pt_BR");
  // Just the unit and the wording are compared, which leaves the way the number is rounded and
  // written open.
  EXPECT_NE(linha.find("MB usados"), std::string::npos) << linha;
  EXPECT_NE(linhaDoEspacoLivre(2'000'000'000, "pt_BR").find("livres no disco"), std::string::npos);
}

TEST(RegrasDasSecoesTest, GuideLinkChecksAndMasking) {
  struct Caso {
    const char* link;
    bool aceito;
  } casos[] = {
      {"http://guia.example/epg.xml", true},     {"https://guia.example:8443/x?u=1", true},
      {"HTTPS://Guia.Example/x", true},          {"ftp://guia.example/epg.xml", false},
      {"file:///etc/passwd", false},             {"javascript:alert(1)", false},
      {"http://", false},                        {"guia.example/epg.xml", false},
      {"http:///sem-host", false},               {"", false},
  };
  for (const auto& c : casos) EXPECT_EQ(linkDoGuiaAceito(c.link), c.aceito) << c.link;

  // LinkDoGuia keeps the real link and hands out a masked text for the field. definir stores and
  // masks, and valorReal turns the field's text back into the link to use.
  LinkDoGuia campo;
  const std::string real = "http://srv.example:8080/xmltv.php?username=ana&password=segredo123";
  // The spaces around the link are dropped when it is stored, since valorReal later returns it
  // without them.
  const std::string mostrado = campo.definir("  " + real + " ");
  EXPECT_EQ(mostrado.find("segredo123"), std::string::npos) << mostrado;
  // The "&" ties the match to the username's value in the query, so "ana" inside another word of
  // the masked text would not count.
  EXPECT_EQ(mostrado.find("ana&"), std::string::npos) << mostrado;
  EXPECT_EQ(campo.valorReal(mostrado), real) << "the unedited masked text means the real link";
  // Spaces around the masked text do not count as an edit. If they did, the masked text itself
  // would be taken as the link.
  EXPECT_EQ(campo.valorReal(" " + mostrado + "  "), real);
  const std::string editado = "http://outro.example/epg.xml";
  EXPECT_EQ(campo.valorReal(editado), editado);
  // An emptied field gives an empty string although a real link is still held, so the caller can
  // tell "cleared" from "left as it was".
  EXPECT_EQ(campo.valorReal(""), "");
  EXPECT_EQ(LinkDoGuia().definir(" "), "");
}

// segmentoDe gives the position in the list, counted from 0: 10 and 60 are both second, hence 1. A
// value outside the list gives nullopt and is not matched to its nearest neighbour. Labels stay in
// seconds, so 120 is not turned into minutes.
TEST(RegrasDasSecoesTest, PlaybackSegmentsAndAnOffListSkip) {
  EXPECT_EQ(rotuloDoPulo(5), "5 s");
  EXPECT_EQ(rotuloDoPulo(120), "120 s");
  EXPECT_EQ(segmentoDe(kPulosCurtos, 10), 1u);
  EXPECT_EQ(segmentoDe(kPulosLongos, 60), 1u);
  EXPECT_EQ(segmentoDe(kPulosCurtos, 20), std::nullopt);
}

// Runs the rules over a real preferences file in a temporary folder. desktop() builds a new
// settings object over the open store, and releitura() opens the same file again, so that a test
// can check what was stored apart from what its objects hold in memory.
class SecoesComPreferenciasTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    core::markMainThread();
    store_ = wait(core::AppPreferences::open(dir_.path() / "preferences.json"));
  }
  std::shared_ptr<shell::PreferenciasDesktop> desktop() { return wait(shell::carregarPreferenciasDesktop(store_.get())); }
  std::shared_ptr<core::AppPreferences> releitura() { return wait(core::AppPreferences::open(store_->file())); }

  // Members are destroyed in reverse order, so the fixture lets go of store_ before the folder
  // with its file and the temporary home are removed.
  narvo::test::TempHome home_;
  narvo::test::TempDir dir_;
  std::shared_ptr<core::AppPreferences> store_;
};

TEST_F(SecoesComPreferenciasTest, PlaybackDefaultsAndAStoredSkipOutsideTheChoices) {
  auto p = desktop();
  shell::PreferenciasDeReproducao reproducao(*store_);
  auto ajustes = core::SettingsProvider::loadFromPreferences(*store_);
  EXPECT_TRUE(reproducao.autoReproduzirProximo());
  EXPECT_FALSE(p->cliqueReproduz());
  EXPECT_TRUE(p->decodificacaoPorHardware());
  EXPECT_EQ(segmentoDe(kPulosCurtos, p->puloCurto()), 1u);
  EXPECT_EQ(segmentoDe(kPulosLongos, p->puloLongo()), 1u);
  EXPECT_EQ(ajustes->liveStreamFormat(), core::LiveStreamFormat::ts);

  // Written directly into the store and read through a new object, as a value left by an earlier
  // run would be. 20 is not among the short skips, and it must be kept as it is and not moved to a
  // listed one.
  store_->setInt("desktop.pulo_curto", 20);
  p = desktop();
  EXPECT_EQ(p->puloCurto(), 20);
  EXPECT_EQ(segmentoDe(kPulosCurtos, p->puloCurto()), std::nullopt) << "no segment is highlighted";
  // nullopt means "leave this skip alone". The long skip then stays absent from the file, so its
  // default keeps applying.
  wait(p->definirPulos(15, std::nullopt));
  EXPECT_EQ(releitura()->getInt("desktop.pulo_curto"), 15);
  EXPECT_EQ(releitura()->getInt("desktop.pulo_longo"), std::nullopt) << "only the short skip is written";
}

// Three calls lead to one notification: the first asks for the order already in force, the second
// changes it and the third repeats the second.
TEST_F(SecoesComPreferenciasTest, CategoryOrderWritesOnlyOnAChange) {
  auto ajustes = core::SettingsProvider::loadFromPreferences(*store_);
  int avisos = 0;
  ajustes->addListener([&] { ++avisos; });
  using C = core::CatalogoDasCategorias;
  using O = core::OrdemDasCategorias;
  ajustes->definirOrdemDasCategorias(C::series, O::recomendada);
  EXPECT_EQ(avisos, 0);
  EXPECT_EQ(store_->getString("layout.ordemCategorias.series"), std::nullopt) << "the active order writes nothing";
  ajustes->definirOrdemDasCategorias(C::series, O::alfabeticaInversa);
  EXPECT_EQ(avisos, 1);
  EXPECT_EQ(store_->getString("layout.ordemCategorias.series"), "alfabeticaInversa");
  ajustes->definirOrdemDasCategorias(C::series, O::alfabeticaInversa);
  EXPECT_EQ(avisos, 1);
  // Each catalogue has its own order, so the change to the series leaves the films at the default.
  EXPECT_EQ(ajustes->ordemDasCategorias(C::filmes), O::recomendada);
}

// The presence of the autostart file decides, and the stored preference is brought into line with
// it. The steps share one file and one settings object, so each starts from the state the step
// before left behind.
TEST_F(SecoesComPreferenciasTest, TheAutostartFileWinsOverThePreference) {
  auto p = desktop();
  const fs::path entrada = home_.configHome() / "autostart" / "com.narvo.player.desktop";
  // Stops the test unless the path lies in the temporary home, because the steps below write and
  // delete this very file.
  ASSERT_EQ(shell::arquivoDeInicioAutomatico(), entrada);
  core::LifetimeGuard guarda;

  // Written outside the application: the switch reads on, the preference follows.
  writeFile(entrada, "[Desktop Entry]\n");
  EXPECT_TRUE(wait(lerInicioAutomatico(p, guarda.token())));
  EXPECT_TRUE(p->iniciarComSistema());
  // The key says "windows" although the entry is a Linux desktop file. The check fixes the name
  // under which the choice is stored, and a new name would no longer find choices saved before.
  EXPECT_EQ(releitura()->getBool("desktop.iniciar_com_windows"), true);

  // Deleted outside: off, and the stored flag turns false.
  fs::remove(entrada);
  EXPECT_FALSE(wait(lerInicioAutomatico(p, guarda.token())));
  EXPECT_EQ(releitura()->getBool("desktop.iniciar_com_windows"), false);

  // The result says whether the change was carried out, not the new state, which is why switching
  // off below gives true as well.
  EXPECT_TRUE(wait(alternarInicioAutomatico(p, true, guarda.token())));
  EXPECT_TRUE(fs::exists(entrada));
  // The entry written by the application carries this argument. The hand-written one above has a
  // bare header and still counts as on, so reading the state does not depend on it.
  EXPECT_NE(readFile(entrada).find("--minimizado"), std::string::npos);
  EXPECT_TRUE(p->iniciarComSistema());
  EXPECT_TRUE(wait(alternarInicioAutomatico(p, false, guarda.token())));
  EXPECT_FALSE(fs::exists(entrada));
  EXPECT_FALSE(p->iniciarComSistema());

  // A folder that cannot be made: not done, and the preference stays.
  fs::remove_all(home_.configHome() / "autostart");
  // A plain file in the folder's place makes creating the folder fail for root too, which
  // permission bits would not.
  writeFile(home_.configHome() / "autostart", "a file where the folder should be");
  EXPECT_FALSE(wait(alternarInicioAutomatico(p, true, guarda.token())));
  EXPECT_FALSE(p->iniciarComSistema());

  // A tab that went away keeps the preference as it was.
  fs::remove(home_.configHome() / "autostart");
  writeFile(entrada, "[Desktop Entry]\n");
  // An empty token stands for a tab that is gone. The answer still reports the file on disk, true,
  // but the preference is not touched and stays off.
  EXPECT_TRUE(wait(lerInicioAutomatico(p, core::LifetimeToken())));
  EXPECT_FALSE(p->iniciarComSistema());
}

// A folder nobody may write into, also for root (the tests may run as root): immutable.
class PastaSomenteLeitura {
 public:
  // The immutable flag goes on last, since an immutable folder no longer accepts chmod. Root needs
  // the flag because permission bits such as 0555 do not stop root from writing.
  explicit PastaSomenteLeitura(fs::path pasta) : pasta_(std::move(pasta)) {
    fs::create_directories(pasta_);
    chmod(pasta_.c_str(), 0555);
    if (geteuid() == 0) imutavel_ = definir(true);
  }
  // Undoes the steps in reverse, the flag first, or the chmod would be refused and the folder
  // could not be deleted. Declare the object after the TempDir that holds the folder, so that this
  // runs before the TempDir removes it.
  ~PastaSomenteLeitura() {
    if (imutavel_) definir(false);
    chmod(pasta_.c_str(), 0755);
  }
  // False when the folder is writable all the same (root without the immutable flag).
  bool valida() const { return geteuid() != 0 || imutavel_; }
  const fs::path& caminho() const { return pasta_; }

 private:
  // Sets or clears the immutable flag and returns false when the folder cannot be opened or either
  // ioctl fails, for example for lack of the privilege or on a file system without such flags.
  bool definir(bool ligado) {
    int fd = ::open(pasta_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // Changes the one bit and hands the other flags back as they were read.
    flags = ligado ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    // When the read failed, the && skips the write, so flags that were never read are not written
    // to the folder.
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
  }
  fs::path pasta_;
  // True once the constructor has set the flag. The destructor relies on it to clear nothing it
  // did not set.
  bool imutavel_ = false;
};

// Goes through what may already stand under the probe's name: nothing, a user's file, then a
// symbolic link. A writable folder must be reported as such in all three cases, with the existing
// entry left intact.
TEST(PastaAceitaEscritaTest, NeverWritesThroughOrDeletesWhatItDidNotMake) {
  narvo::test::TempDir dir;
  const fs::path pasta = dir.path() / "Filmes";
  fs::create_directories(pasta);
  EXPECT_TRUE(pastaAceitaEscrita(pasta));
  EXPECT_TRUE(fs::is_empty(pasta)) << "the probe is gone afterwards";

  // The user's own file of that name stays as it was.
  writeFile(pasta / ".narvo_teste", "my notes");
  EXPECT_TRUE(pastaAceitaEscrita(pasta));
  EXPECT_EQ(readFile(pasta / ".narvo_teste"), "my notes");
  // One entry left means the user's file alone, so no probe stayed behind under another name.
  EXPECT_EQ(std::distance(fs::directory_iterator(pasta), fs::directory_iterator()), 1);

  // A link of that name is neither followed nor removed.
  fs::remove(pasta / ".narvo_teste");
  // The link's target exists and has known text, so a write through the link would show up as a
  // changed file.
  const fs::path alvo = dir.path() / "alvo.txt";
  writeFile(alvo, "untouched");
  fs::create_symlink(alvo, pasta / ".narvo_teste");
  EXPECT_TRUE(pastaAceitaEscrita(pasta));
  EXPECT_EQ(readFile(alvo), "untouched");
  EXPECT_TRUE(fs::is_symlink(pasta / ".narvo_teste"));

  EXPECT_FALSE(pastaAceitaEscrita(dir.path() / "nao-existe"));
  // Declared after dir, so the folder becomes writable again before dir is deleted.
  PastaSomenteLeitura leitura(dir.path() / "ro");
  ASSERT_TRUE(leitura.valida()) << "root without CAP_LINUX_IMMUTABLE cannot make a read-only folder";
  EXPECT_FALSE(pastaAceitaEscrita(leitura.caminho()));
}

// The argument types here must agree with the handler below, which unpacks two strings and a
// dictionary and replies with one object path.
constexpr const char* kXmlDoPortalQueCancela = R"(<node><interface name="org.freedesktop.portal.FileChooser">
  <method name="OpenFile"><arg type="s" direction="in"/><arg type="s" direction="in"/>
  <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method></interface></node>)";

// A file-chooser portal whose user always cancels (response 1).
class PortalQueCancela {
 public:
  // Plays one whole portal exchange in a single call: it replies with the request's path and then
  // emits Response on that path with code 1 and no results. The handler keeps a pointer to this
  // object, so the object must stay where it was built.
  PortalQueCancela()
      : servico_(shell::kPortalDestino, shell::kPortalCaminho, kXmlDoPortalQueCancela,
                 [this](const char*, GVariant* p, GDBusMethodInvocation* chamada) {
                   ++chamadas;
                   GVariant* opcoes = nullptr;
                   const gchar *pai = nullptr, *titulo = nullptr;
                   // The "&s" strings are borrowed from p, but "@a{sv}" hands over a reference of
                   // its own, which the unref below gives back.
                   g_variant_get(p, "(&s&s@a{sv})", &pai, &titulo, &opcoes);
                   const gchar* token = "";
                   // The token points into opcoes, so it is copied into caminho before opcoes is
                   // released. Without a "handle_token" entry it stays the empty string.
                   g_variant_lookup(opcoes, "handle_token", "&s", &token);
                   // The sender part is a fixed "1_9", so the path returned here may differ from
                   // one the caller works out from its own bus name.
                   std::string caminho = std::string("/org/freedesktop/portal/desktop/request/1_9/") + token;
                   g_variant_unref(opcoes);
                   // The reply goes out before the signal, which would otherwise name a request
                   // the caller has not yet been told about.
                   g_dbus_method_invocation_return_value(chamada, g_variant_new("(o)", caminho.c_str()));
                   GVariantBuilder vazio;
                   g_variant_builder_init(&vazio, G_VARIANT_TYPE_VARDICT);
                   g_dbus_connection_emit_signal(servico_.connection(), nullptr, caminho.c_str(), shell::kPortalPedido,
                                                 "Response", g_variant_new("(ua{sv})", 1u, &vazio), nullptr);
                 }) {}
  int chamadas = 0;

 private:
  // Declared after chamadas and so destroyed first, which means the counter outlives the service
  // whose handler increases it.
  narvo::test::FakeBusService servico_;
};

// Replaces PATH with one folder of stub programs, so the picker finds just the dialogs a test has
// put there. PATH belongs to the whole process, hence the restore in TearDown.
class MudancaDePastaTest : public SecoesComPreferenciasTest {
 protected:
  void SetUp() override {
    SecoesComPreferenciasTest::SetUp();
    if (const char* p = std::getenv("PATH")) path_ = p;
    fs::create_directories(programas());
    // The old PATH is not appended, or a dialog installed on the machine could open for real. The
    // stubs still run, as they name /bin/sh by its full path.
    setenv("PATH", programas().c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", path_.c_str(), 1);
    SecoesComPreferenciasTest::TearDown();
  }
  fs::path programas() const { return dir_.path() / "bin"; }
  // Writes a stub that records its arguments, one per line, in "<name>.args", prints saida and
  // exits with codigo. saida sits between single quotes in the script, so it must not contain one.
  // A second call with the same name replaces the stub but leaves its record.
  void programa(const std::string& nome, const std::string& saida, int codigo = 0) {
    fs::path p = programas() / nome;
    writeFile(p, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\nprintf '%s' '" + saida + "'\nexit " +
                     std::to_string(codigo) + "\n");
    // Without the execute permission the search through PATH would not run the stub.
    chmod(p.c_str(), 0755);
  }
  bool chamado(const std::string& nome) { return fs::exists(programas() / (nome + ".args")); }
  // Records outlive the stubs, so a step that checks that a program was not called has to delete
  // the earlier ones first.
  void esquecerChamadas() {
    for (const char* n : {"kdialog", "zenity"}) fs::remove(programas() / (std::string(n) + ".args"));
  }
  MudancaDaPasta mudar(std::shared_ptr<shell::PreferenciasDesktop> p) {
    return wait(mudarPastaDeDownloads(p, "Pasta de downloads", guarda_.token()));
  }

  core::LifetimeGuard guarda_;
  std::string path_;
};

// One settings object goes through every step, so the folder stored by one step is the value the
// next must keep or replace.
TEST_F(MudancaDePastaTest, WritableReadOnlyCancelledAndEachPicker) {
  auto p = desktop();
  const fs::path gravavel = dir_.path() / "Videos";
  fs::create_directories(gravavel);
  PastaSomenteLeitura leitura(dir_.path() / "SoLeitura");

  // No portal on the bus: kdialog answers.
  programa("kdialog", gravavel.string() + "\n");
  programa("zenity", "/nao/deveria");
  // The stub's output ends in a line break, and the stored path must come without it.
  EXPECT_EQ(mudar(p), MudancaDaPasta::alterada);
  EXPECT_EQ(p->pastaDeDownloads(), gravavel.string());
  EXPECT_EQ(releitura()->getString("desktop.pasta_downloads"), gravavel.string());
  EXPECT_TRUE(fs::is_empty(gravavel)) << "the write test leaves nothing behind";
  EXPECT_FALSE(chamado("zenity"));

  // A read-only folder: nothing is stored.
  if (leitura.valida()) {
    programa("kdialog", leitura.caminho().string());
    // semEscrita is kept apart from nenhuma: a folder was chosen here but refused, while nenhuma
    // covers a cancelled choice.
    EXPECT_EQ(mudar(p), MudancaDaPasta::semEscrita);
    EXPECT_EQ(p->pastaDeDownloads(), gravavel.string());
    EXPECT_EQ(releitura()->getString("desktop.pasta_downloads"), gravavel.string());
  }

  // kdialog cancelled: no folder, zenity is not tried.
  esquecerChamadas();
  // Status 1 without output is a cancel. That is an answer too, so it must not lead to a second
  // dialog from zenity.
  programa("kdialog", "", 1);
  EXPECT_EQ(mudar(p), MudancaDaPasta::nenhuma);
  EXPECT_FALSE(chamado("zenity"));

  // Without kdialog, zenity.
  fs::remove(programas() / "kdialog");
  // A folder other than the stored one, so that the check below can see a change.
  const fs::path outra = dir_.path() / "Outra";
  fs::create_directories(outra);
  programa("zenity", outra.string());
  EXPECT_EQ(mudar(p), MudancaDaPasta::alterada);
  EXPECT_EQ(p->pastaDeDownloads(), outra.string());

  // A portal that cancels: no dialog program opens and nothing changes.
  esquecerChamadas();
  // kdialog is back and would offer a valid folder, so opening it by mistake would change the
  // stored one.
  programa("kdialog", gravavel.string());
  {
    PortalQueCancela portal;
    EXPECT_EQ(mudar(p), MudancaDaPasta::nenhuma);
    EXPECT_EQ(portal.chamadas, 1);
  }
  EXPECT_FALSE(chamado("kdialog"));
  EXPECT_FALSE(chamado("zenity"));
  EXPECT_EQ(p->pastaDeDownloads(), outra.string());

  // The tab went away while the picker was open: nothing stored.
  core::LifetimeGuard curta;
  programa("kdialog", gravavel.string());
  // The change starts with a live token, which is revoked before the main loop is run for the
  // result. kdialog offers a valid folder, so the revoked token alone keeps it from being stored.
  // A guard of its own leaves the fixture's in force.
  auto pendente = mudarPastaDeDownloads(p, "t", curta.token());
  curta.revoke();
  EXPECT_EQ(wait(std::move(pendente)), MudancaDaPasta::nenhuma);
  EXPECT_EQ(p->pastaDeDownloads(), outra.string());
}

class LimpezaTest : public core::test::AsyncTest {
 protected:
  void SetUp() override {
    AsyncTest::SetUp();
    // DownloadStorage is one instance for the whole process, so TearDown has to take this folder
    // back before other tests run.
    library::DownloadStorage::instance().setChosenFolder(dir_.path().string());
    prefs_ = wait(core::AppPreferences::open(dir_.path() / "prefs.json"));
    library::RangedDownloaderOptions o;
    o.maxParallel = [] { return 2; };
    // Reports the free space as unknown, so the outcome does not depend on the disk of the
    // machine.
    o.freeBytes = [](std::string) { return core::Task<std::optional<std::int64_t>>::fromValue(std::nullopt); };
    motor_ = std::make_unique<library::RangedDownloader>(o);
  }
  void TearDown() override {
    if (fila_) {
      // Gives the queue up to 5 seconds to become idle before it is destroyed. The queue goes
      // before motor_, because it was given a plain pointer to it, and the short run of the loop
      // afterwards lets pending callbacks finish.
      narvo::test::runMainLoopUntil([&] { return library::test::DownloadsProviderTestAccess::pumpIdle(*fila_); }, 5s);
      fila_.reset();
    }
    motor_.reset();
    narvo::test::runMainLoopFor(50ms);
    library::DownloadStorage::instance().setChosenFolder(std::nullopt);
    AsyncTest::TearDown();
  }
  library::DownloadItem item(const std::string& id, library::DownloadStatus status, std::optional<fs::path> arquivo) {
    library::DownloadItem i;
    i.id = "movie_" + id;
    i.contentType = "movie";
    i.contaId = "acc";
    i.title = "Filme " + id;
    i.streamUrl = "http://127.0.0.1:9/movie/u/p/" + id + ".ts";
    i.fileExtension = "ts";
    i.status = status;
    if (arquivo) {
      writeFile(*arquivo, "video");
      i.filePath = arquivo->string();
      // "video" is five bytes long, so the recorded size matches the file just written.
      i.totalBytes = 5;
    }
    return i;
  }

  narvo::test::TempDir dir_;
  std::shared_ptr<core::AppPreferences> prefs_;
  std::unique_ptr<library::RangedDownloader> motor_;
  std::unique_ptr<library::DownloadsProvider> fila_;
};

TEST_F(LimpezaTest, CountsEveryItemAndReportsTheOnesThatStayed) {
  const fs::path pasta = dir_.path() / library::kDownloadsFolderName;
  using S = library::DownloadStatus;
  std::vector<library::DownloadItem> itens = {
      item("1", S::completed, pasta / "Filme 1.ts"),
      item("2", S::paused, std::nullopt),
      item("3", S::paused, std::nullopt),
      // Outside every download folder: the storage refuses to delete it, so it stays.
      item("4", S::completed, dir_.path() / "fora.ts"),
  };
  // The items are saved before the queue exists, so start() loads them as it would after a
  // restart. The account "acc" here must match the one lastAccountId gives.
  ASSERT_TRUE(library::DownloadStorage::instance().saveItems(*prefs_, "acc", itens).isSuccess());
  library::DownloadsProviderOptions o;
  o.engine = motor_.get();
  o.preferences = prefs_.get();
  o.lastAccountId = [] { return std::optional<std::string>("acc"); };
  fila_ = std::make_unique<library::DownloadsProvider>(o);
  wait(fila_->start());
  ASSERT_EQ(fila_->items().size(), 4u);

  const LimpezaDosDownloads r = wait(limparTodosOsDownloads(*fila_));
  // All four items count as processed, including the one that stayed; that one is also counted in
  // ficaram and named in falha.
  EXPECT_EQ(r.processados, 4);
  EXPECT_EQ(r.ficaram, 1);
  EXPECT_EQ(r.mensagem, "4 downloads removidos.");
  EXPECT_EQ(r.falha, "1 download não pôde ser removido.");
  EXPECT_FALSE(fs::exists(pasta / "Filme 1.ts"));
  EXPECT_TRUE(fs::exists(dir_.path() / "fora.ts"));
  ASSERT_EQ(fila_->items().size(), 1u);
  EXPECT_EQ(fila_->items()[0].id, "movie_4");

  wait(fila_->deleteAllFiles());
  // Item 4 was refused before, so this does not expect an empty queue. It checks that falha is set
  // exactly when something stayed.
  const LimpezaDosDownloads vazia = wait(limparTodosOsDownloads(*fila_));
  EXPECT_EQ(vazia.falha.has_value(), vazia.ficaram > 0);
}

class GuiaTest : public core::test::AsyncTest {
 protected:
  // The service gets plain pointers to the fixture's transport and network monitor, so it must be
  // destroyed before they are; the test holds it in a local variable. Its cache goes to the
  // temporary folder, away from that of other runs.
  std::unique_ptr<sources::EpgService> servico() {
    sources::EpgServiceOptions o;
    o.transport = &transporte_;
    o.network = &rede_;
    o.cacheFolder = dir_.path() / "cache";
    return std::make_unique<sources::EpgService>(std::move(o));
  }
  narvo::test::TempDir dir_;
  core::HttpTransport transporte_{core::HttpTransport::Options{.reuseConnections = false}};
  sources::NetworkTypeMonitor rede_;
};

TEST_F(GuiaTest, AppliesOnlyCheckedLinksAndAnEmptyFieldReloadsTheCurrentGuide) {
  narvo::test::FakeXtreamServer::Options opcoes;
  opcoes.liveRows = 3;
  opcoes.guideProgrammes = 6;
  narvo::test::FakeXtreamServer servidor(opcoes);
  auto guia = servico();
  // Waits until loading has both ended and succeeded; an ended load alone could also be a failed
  // one.
  auto carregado = [&] { return narvo::test::runMainLoopUntil([&] { return !guia->isLoading() && guia->isLoaded(); }, 15s); };

  EXPECT_EQ(aplicarLinkDoGuia(*guia, true, ""), AplicacaoDoGuia::nada) << "no source yet";
  EXPECT_EQ(aplicarLinkDoGuia(*guia, true, "file:///etc/hosts"), AplicacaoDoGuia::linkInvalido);
  EXPECT_EQ(guia->source(), std::nullopt) << "nothing reloaded";

  const std::string link = servidor.baseUrl() + "/xmltv.php?username=user&password=pass";
  LinkDoGuia campo;
  const std::string mostrado = campo.definir(link);
  // This is the path of a field the user did not touch: the masked text goes through valorReal and
  // comes out as the link with its credentials.
  EXPECT_EQ(aplicarLinkDoGuia(*guia, true, campo.valorReal(mostrado)), AplicacaoDoGuia::recarregado);
  EXPECT_EQ(guia->source(), link) << "the hidden real link is loaded, not the masked text";
  ASSERT_TRUE(carregado());
  EXPECT_FALSE(guia->channels().empty());

  EXPECT_EQ(aplicarLinkDoGuia(*guia, false, ""), AplicacaoDoGuia::nada) << "no active account";
  // With an active account, an empty field means "load the current guide again", which works now
  // that a source is set; the same call at the start had nothing to reload.
  EXPECT_EQ(aplicarLinkDoGuia(*guia, true, ""), AplicacaoDoGuia::atualRecarregado);
  EXPECT_EQ(guia->source(), link) << "an empty field does not clear the source";
  ASSERT_TRUE(carregado());
}

TEST(RegrasDasSecoesTest, VersionLine) {
  EXPECT_EQ(textoDaVersao({.version = "1.4.0", .buildNumber = "27"}), "1.4.0 (27)");
  EXPECT_EQ(textoDaVersao({}), "");
  // An empty version leaves out the word and the separator too, so no half-filled line appears.
  EXPECT_EQ(linhaDaVersao(""), "Linux");
  EXPECT_EQ(linhaDaVersao("1.4.0 (27)"), "Versão 1.4.0 (27)  ·  Linux");
  // rfind with position 0 can match at the very start alone, which makes this a "begins with"
  // check.
  EXPECT_EQ(paginaDeSuporte().rfind("https://", 0), 0u);
}

}  // namespace
