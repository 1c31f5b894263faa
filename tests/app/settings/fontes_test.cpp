// The sources' rules (names, avatar pictures, the colour palette, duplicates, failure codes,
// checks), the add form's checks and submit against the fake Xtream-style server, and the
// editor's save, over the real provider.
#include <gtest/gtest.h>

#include "app/catalogue/account_errors.hpp"
#include "app/catalogue/link_account_error.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/settings/edicao_de_fonte.hpp"
#include "app/settings/formulario_do_servidor.hpp"
#include "app/settings/regras_das_fontes.hpp"
#include "tests/app/catalogue/xtream_provider_support.hpp"
#include "tests/support/http_server.hpp"

namespace narvo::settings::test {
namespace {

using catalogue::XtreamAccount;
using catalogue::test::account;
using narvo::test::FakeAccount;
using narvo::test::FakeXtreamServer;

// Takes the account by value and rebuilds it from an edited copy of its fields, so the caller's
// account is left alone; nullopt clears the name.
XtreamAccount comNome(XtreamAccount c, std::optional<std::string> nome) {
  auto f = c.fields();
  f.profileName = std::move(nome);
  return XtreamAccount(std::move(f));
}

// Each case pairs an ARGB value with the palette position it must resolve to. The table covers
// exact hits, near misses and ties, so reordering the palette changes the expected numbers here.
TEST(RegrasDasFontes, NearestColourTakesTheExactEntryElseTheClosestAndTheEarlierOnATie) {
  struct Caso {
    std::int64_t argb;
    int indice;
  } casos[] = {
      {0xFFFF1744, 0},   // exact
      {0xFF66FF66, 23},  // exact, though its gradient starts elsewhere
      {0xFF00E676, 1},   // entry 1's main colour (entry 23's first stop)
      {0xFFFFFFFF, 18},
      {0x80FF1744, 0},   // alpha ignored by the nearest rule
      {0x00212121, 19},
      {0xFFFE1744, 0},   // one step from entry 0
      {0xFF000000, 19},  // nearest to #212121
      // #E53935 (4) and #E91E63 (6) ... a value between #FF1744 (0) and #E53935 (4) at equal
      // distances goes to the earlier entry.
      {0xFFF22840, 0},
      // Exact ties that channel fractions of 255 round in favour of the later entry.
      {0x7F0044AA, 8},   // 8 and 12
      {0xFF0772DB, 9},   // 9 and 10
      {0xFF71D3BD, 23},  // 23 and 26
      {0xFFB67C6C, 16},  // 16 and 20
      {0xFF5BACCC, 11},  // 11 and 22
      {0xFFECD8B9, 18},  // 18 and 25
      {0xFFBE6D29, 20},  // 20 and 24
  };
  // The value is printed in hex on failure, in the form the table uses, so the failing row can be
  // found by its colour.
  for (const auto& c : casos) EXPECT_EQ(indiceDaCorMaisProxima(c.argb), c.indice) << std::hex << c.argb;
  // No colour means no palette at all; it does not fall back to entry 0.
  EXPECT_EQ(paletaDoAvatar(std::nullopt), std::nullopt);
  // An entry is matched on its main colour, which need not be its first gradient stop: 0xFF66FF66
  // is the middle stop here, while the first stop, 0xFF00E676, resolves to entry 1 in the table
  // above.
  EXPECT_EQ(paletaDoAvatar(0xFF66FF66), (std::vector<std::uint32_t>{0xFF00E676, 0xFF66FF66, 0xFF00C853}));
  // The result is the entry's own opaque stops, never the colour passed in: 0x12FE1744 has another
  // alpha and a red one step off, yet yields entry 0's stops unchanged.
  EXPECT_EQ(paletaDoAvatar(0x12FE1744), (std::vector<std::uint32_t>{0xFFFF1744, 0xFFD50000}));
}

// Indexes past the end wrap by 36, so 36 gives picture 0 and 73 gives 73 - 72 = 1. The negative
// index does not wrap backwards: -1 gives picture 0, not picture 35.
TEST(RegrasDasFontes, AvatarPathsFoldTheIndexIntoTheThirtySixPictures) {
  EXPECT_EQ(avatarAssetPath(0), "assets/common/images/avatars/robot.png");
  EXPECT_EQ(avatarAssetPath(35), "assets/common/images/avatars/wave.png");
  EXPECT_EQ(avatarAssetPath(36), avatarAssetPath(0));
  EXPECT_EQ(avatarAssetPath(-1), avatarAssetPath(0));
  EXPECT_EQ(avatarAssetPath(26), "assets/common/images/avatars/retro_robot.png");
  EXPECT_EQ(avatarAssetPath(73), avatarAssetPath(1));
}

TEST(RegrasDasFontes, DisplayNameFallsBackFromProfileToUserToHostToUrl) {
  EXPECT_EQ(accountDisplayName(comNome(account("a", "http://tv.example.org:8080", "ana", "pw"), "Sala")), "Sala");
  // A name made only of spaces counts as no name, so the user name is shown.
  EXPECT_EQ(accountDisplayName(comNome(account("a", "http://tv.example.org:8080", "ana", "pw"), "  ")), "ana");
  // With no name and no user the host alone is used, without its port or path.
  EXPECT_EQ(accountDisplayName(account("a", "http://tv.example.org:8080/get.php", "", "")), "tv.example.org");
  // There is no host to extract here, so the raw address is the last resort and the result is
  // still not empty.
  EXPECT_EQ(accountDisplayName(account("a", "http://", "", "")), "http://");
}

// All three parts must match for a duplicate. The name is compared trimmed and without regard to
// case, and an account without a name is keyed by its user name; the user name itself is compared
// exactly.
TEST(RegrasDasFontes, DuplicateNeedsServerUserAndNameKey) {
  const std::vector<XtreamAccount> contas = {comNome(account("a", "http://tv.example.org:8080", "ana", "pw"), "Sala"),
                                             account("b", "http://tv.example.org:8080", "bia", "pw")};
  // One trailing slash is ignored on the server, and " sala " has the same key as the stored
  // "Sala".
  EXPECT_TRUE(isDuplicateAccount(contas, "http://tv.example.org:8080/", "ana", " sala "));
  // Neither side has a name, so both keys come from the user "bia"; the next check reaches the
  // same key by typing it as a name.
  EXPECT_TRUE(isDuplicateAccount(contas, "http://tv.example.org:8080", "bia", ""));
  EXPECT_TRUE(isDuplicateAccount(contas, "http://tv.example.org:8080", "bia", "BIA"));
  EXPECT_FALSE(isDuplicateAccount(contas, "http://tv.example.org:8080", "ana", "Quarto"));
  // Only a single trailing slash is forgiven: with two of them the address counts as another
  // server.
  EXPECT_FALSE(isDuplicateAccount(contas, "http://tv.example.org:8080//", "ana", "Sala"));
  EXPECT_FALSE(isDuplicateAccount(contas, "http://tv.example.org:8080", "Ana", "Sala"));
}

TEST(RegrasDasFontes, FailureCodesComeFromTheLinkErrorOrTheText) {
  // Failures are recognised partly by comparing their text with the current language's messages,
  // so a language has to be set before any code is asked for.
  l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("en")));
  auto t = l10n::currentLocalizations();
  // The generic parameter keeps the concrete exception type. Taking a base class by value would
  // slice a LinkAccountError and lose the code it carries.
  auto codigo = [](auto erro) { return addFailureCode(std::make_exception_ptr(erro)); };
  // A link error's own code is passed through as it is; its message plays no part.
  EXPECT_EQ(codigo(catalogue::LinkAccountError("lista_vazia", "vazia")), "lista_vazia");
  EXPECT_EQ(codigo(core::Exception(t->incorrectUsernameOrPassword())), "credenciais");
  // This Portuguese text is recognised even while the current language is English.
  EXPECT_EQ(codigo(core::Exception("Usuario ou senha incorretos.")), "credenciais");
  // A leading "Exception: " does not prevent the match.
  EXPECT_EQ(codigo(core::Exception("Exception: " + t->serverConnectionFailed())), "servidor_offline");
  EXPECT_EQ(codigo(core::Exception("Timeout")), "servidor_offline");
  EXPECT_EQ(codigo(core::Exception(t->accountValidationFailed())), "resposta_invalida");
  EXPECT_EQ(codigo(core::Exception("disk full")), "outro");
  // The localizations are global state, so they are cleared for the tests that follow.
  l10n::setCurrentLocalizations(nullptr);
}

TEST(RegrasDasFontes, SchemesAndEditChecks) {
  EXPECT_TRUE(usesHttps("  HTTPS://tv.example.org "));
  EXPECT_FALSE(usesHttps("http://tv.example.org"));
  // An address without a scheme is not taken as https.
  EXPECT_FALSE(usesHttps("tv.example.org"));
  EXPECT_TRUE(usesPlainHttp("Http://tv.example.org:80"));
  using F = FalhaDaEdicaoDeConta;
  struct Caso {
    // Same order as the arguments of validateAccountEdit: password, address, user. All three are
    // plain strings, so swapping two would still compile.
    const char *senha, *endereco, *usuario;
    std::optional<F> falha;
  } casos[] = {
      {"pw", "http://tv.example.org:8080", "ana", std::nullopt},
      {"", "http://tv.example.org/lista.m3u", "", std::nullopt},  // both empty: a link
      {"", "", "", F::camposObrigatorios},
      {"", "http://tv.example.org:8080", "ana", F::camposObrigatorios},
      {"pw", "http://tv.example.org:8080", "  ", F::camposObrigatorios},
      {"", "nada com espaço", "", F::linkInvalido},
      {"pw", "ftp:// x", "ana", F::servidorInvalido},
  };
  // Whether the credentials are filled decides how the address is judged. With both empty it must
  // be a playlist link, with both present a server address, and with just one present the edit
  // fails as incomplete before the address matters.
  for (const auto& c : casos) EXPECT_EQ(validateAccountEdit(c.senha, c.endereco, c.usuario), c.falha) << c.endereco;
}

TEST(RegrasDasFontes, TheListsDetailsLineJoinsHostPlaylistAndExpiry) {
  using std::chrono::hours;
  // A fixed clock keeps the expiry cases independent of the day the tests run; the two dates below
  // lie 86,400 seconds, one day, to either side of it.
  const core::DateTime agora = core::DateTime(std::chrono::seconds(1'800'000'000));
  const std::string amanha = std::to_string(1'800'000'000 + 86'400);
  const std::string ontem = std::to_string(1'800'000'000 - 86'400);
  // Sets the date and the expired flag separately, so that a case can make them disagree.
  auto comValidade = [](XtreamAccount c, std::optional<std::string> data, bool expirada = false) {
    auto f = c.fields();
    f.expirationDate = std::move(data);
    f.isExpired = expirada;
    return XtreamAccount(std::move(f));
  };
  // Stands in for the date formatter and prints the raw epoch seconds. The expected line can then
  // reuse the account's own date text, with no dependence on locale or time zone.
  auto validade = [&](core::DateTime d) {
    return "until " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(d.time_since_epoch()).count());
  };
  const std::string sep = "  \u00B7  ";
  // One row feeds both checks below: the joined line and the expired verdict. A missing part drops
  // out together with its separator, and "M3U" appears only for the accounts without credentials.
  struct Caso {
    const char* nome;
    XtreamAccount conta;
    std::string linha;
    bool vencida;
  } casos[] = {
      {"server account with a known expiry", comValidade(account("a", "http://tv.example.org:8080", "ana", "pw"), amanha),
       "tv.example.org" + sep + "until " + amanha, false},
      {"playlist link without expiry", account("b", "http://lists.example.org/get.m3u", "", ""),
       "lists.example.org" + sep + "M3U", false},
      {"unparseable address: no host part", comValidade(account("c", "not a url", "", ""), amanha),
       "M3U" + sep + "until " + amanha, false},
      {"expired by its date", comValidade(account("d", "http://tv.example.org", "ana", "pw"), ontem),
       "tv.example.org" + sep + "Expired", true},
      // A refused password flags the account too: only the date says it has expired.
      {"flagged by the last check, date still ahead",
       comValidade(account("e", "http://tv.example.org", "ana", "pw"), amanha, true),
       "tv.example.org" + sep + "until " + amanha, false},
      {"flagged by the last check, date passed", comValidade(account("g", "http://tv.example.org", "ana", "pw"), ontem, true),
       "tv.example.org" + sep + "Expired", true},
      {"nothing known but the host", account("f", "http://tv.example.org", "ana", "pw"), "tv.example.org", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // The formatter is used only for a date still ahead; once it has passed, the "Expired" label
    // takes its place.
    EXPECT_EQ(detalhesDaFonte(c.conta, agora, "Expired", validade), c.linha);
    EXPECT_EQ(fonteVencida(c.conta, agora), c.vencida);
  }
}

TEST(FormularioDoServidor, MessagesOnlyAfterTheFirstSubmitAndForTheRightField) {
  FormularioDoServidor f;
  EXPECT_EQ(f.validateServerField(), std::nullopt);
  f.enviado = true;
  // With all fields empty only the server field complains, since two empty credentials are valid
  // for a playlist link.
  EXPECT_TRUE(f.validateServerField());
  EXPECT_FALSE(f.validateUsernameField());
  EXPECT_FALSE(f.validatePasswordField());
  f.usuario = "ana";
  // Typing one credential makes the other one required, and the message belongs to the field still
  // empty.
  EXPECT_TRUE(f.validatePasswordField());
  EXPECT_FALSE(f.validateUsernameField());
  f.usuario = "";
  f.senha = "pw";
  EXPECT_TRUE(f.validateUsernameField());
  EXPECT_FALSE(f.validatePasswordField());
  f.senha = " ";  // a blank password still counts as typed for its own field
  f.usuario = "ana";
  EXPECT_FALSE(f.validatePasswordField());
  // Resetting the form also clears the submitted flag, so it must be set again before any message
  // can appear.
  f = {};
  f.enviado = true;
  f.servidor = "not a link";
  // The same bad address is checked twice, without and then with credentials, because the two
  // cases must give different messages.
  const auto linkInvalido = f.validateServerField();
  f.usuario = "ana";
  f.senha = "pw";
  const auto servidorInvalido = f.validateServerField();
  ASSERT_TRUE(linkInvalido && servidorInvalido);
  EXPECT_NE(*linkInvalido, *servidorInvalido);
  f.usuario = f.senha = "";
  f.servidor = "http://tv.example.org/get.php?username=u&password=p";  // an Xtream link passes
  EXPECT_FALSE(f.validateServerField());
}

TEST(FormularioDoServidor, PastedLinksFillOnlyEmptyCredentials) {
  FormularioDoServidor f;
  f.servidor = " http://tv.example.org:8080/get.php?username=ana&password=s3nha&type=m3u_plus ";
  // Moves the credentials out of the link into their fields and cuts the address down to scheme,
  // host and port.
  f.applyPastedLink();
  EXPECT_EQ(f.usuario, "ana");
  EXPECT_EQ(f.senha, "s3nha");
  EXPECT_EQ(f.servidor, "http://tv.example.org:8080");
  f.usuario = "typed";
  f.senha = "";
  f.servidor = "http://tv.example.org/live/bob/pw2/123.ts";
  // The user field is already filled, so "bob" from the link is dropped, while the empty password
  // takes "pw2" from the path.
  f.applyPastedLink();
  EXPECT_EQ(f.usuario, "typed");
  EXPECT_EQ(f.senha, "pw2");
  EXPECT_EQ(f.servidor, "http://tv.example.org");
  f.servidor = "  HTTP://Tv.Example.org:8080/player_api.php  ";  // with credentials: the server base
  f.applyPastedLink();
  EXPECT_EQ(f.servidor, "http://tv.example.org:8080");
  FormularioDoServidor link;
  link.servidor = "  https://cdn.example.org/lista.m3u  ";  // link only: the playlist link
  // This link holds no credentials and none were typed, so the path is kept and only the outer
  // spaces go.
  link.applyPastedLink();
  EXPECT_EQ(link.servidor, "https://cdn.example.org/lista.m3u");
  EXPECT_FALSE(link.avisoDeHttp());
  FormularioDoServidor http;
  http.usuario = "ana";
  http.servidor = "http://tv.example.org";
  EXPECT_TRUE(http.avisoDeHttp());  // shown before any submit, blocks nothing
  http.servidor = "https://tv.example.org";
  EXPECT_FALSE(http.avisoDeHttp());
}

class EnvioDoFormulario : public catalogue::test::XtreamProviderTest {
 protected:
  std::shared_ptr<FormularioDoServidor> formulario(std::string servidor, std::string usuario, std::string senha,
                                                   std::string perfil = "") {
    auto f = std::make_shared<FormularioDoServidor>();
    f->servidor = std::move(servidor);
    f->usuario = std::move(usuario);
    f->senha = std::move(senha);
    f->perfil = std::move(perfil);
    return f;
  }
  DesfechoDoEnvio enviar(const std::shared_ptr<FormularioDoServidor>& f) {
    return wait(enviarFormulario(f, provider, [] { return true; }), std::chrono::seconds(20));
  }
};

TEST_F(EnvioDoFormulario, ChecksRunInOrderAndTheLimitStopsBeforeAnyRequest) {
  auto opcoes = catalogue::test::serverOptions();
  // Added to the options before the server is built from them, so that a login it accepts can
  // report an expired account.
  opcoes.accounts.push_back(FakeAccount{"velho", "pw", "Expired"});
  FakeXtreamServer server(opcoes);
  start({});
  EXPECT_EQ(enviar(formulario("", "", "")), DesfechoDoEnvio::invalido);

  // The trailing slash and the padded name are deliberate: the name must be stored trimmed, and
  // the next form has to collide with this account without repeating its text exactly.
  auto bom = formulario(server.baseUrl() + "/", "user", "pass", " Sala ");
  EXPECT_EQ(enviar(bom), DesfechoDoEnvio::adicionado);
  EXPECT_FALSE(bom->ocupado);
  ASSERT_EQ(provider->accounts().size(), 1u);
  EXPECT_EQ(provider->accounts()[0].profileName(), "Sala");
  EXPECT_EQ(provider->activeAccount()->id(), provider->accounts()[0].id());

  auto outraVez = formulario(server.baseUrl(), "user", "pass", "sala");
  // The request count is taken before the submit; an equal count afterwards proves that the
  // duplicate was refused without contacting the server.
  const std::size_t antes = server.requests().size();
  EXPECT_EQ(enviar(outraVez), DesfechoDoEnvio::recusado);
  EXPECT_TRUE(outraVez->textoDeErro);
  EXPECT_EQ(server.requests().size(), antes);

  // An expired account is added and made active: a done add with its own outcome.
  auto vencida = formulario(server.baseUrl(), "velho", "pw");
  EXPECT_EQ(enviar(vencida), DesfechoDoEnvio::vencido);
  EXPECT_EQ(provider->accounts().size(), 2u);
  // The account was added, yet the form still carries a text telling the user about the expiry.
  EXPECT_TRUE(vencida->textoDeErro);

  // The password is "p" plus the user's second character, giving u2/p2, u3/p3 and u4/p4. These
  // three join the first account and the expired one to make five.
  for (const char* u : {"u2", "u3", "u4"}) EXPECT_EQ(enviar(formulario(server.baseUrl(), u, std::string("p") + u[1])), DesfechoDoEnvio::adicionado);
  ASSERT_EQ(provider->accounts().size(), 5u);
  const std::size_t comCinco = server.requests().size();
  // The name "Quarto" makes this no duplicate of the first account, so only the limit of five can
  // refuse it.
  auto sexta = formulario(server.baseUrl(), "user", "pass", "Quarto");
  EXPECT_EQ(enviar(sexta), DesfechoDoEnvio::recusado);
  EXPECT_EQ(server.requests().size(), comCinco);
  // The refusal has to state the limit itself.
  EXPECT_NE(sexta->textoDeErro->find('5'), std::string::npos);
}

TEST_F(EnvioDoFormulario, AFailedAddShowsTheMaskedReasonAndKeepsTheFields) {
  narvo::test::LoopbackServer servidor;
  servidor.on("GET", "/player_api.php",
              narvo::test::ScriptedReply{.status = 500, .body = "", .contentType = "text/plain"});
  start({});
  // A server whose reply carries credentials in an address.
  const std::string base = servidor.baseUrl();
  auto f = formulario(base, "ana", "segredo");
  EXPECT_EQ(enviar(f), DesfechoDoEnvio::falhou);
  ASSERT_TRUE(f->textoDeErro);
  // What was typed survives the failure, so the user can try again without filling the form anew.
  EXPECT_EQ(f->usuario, "ana");
  EXPECT_FALSE(f->ocupado);
  EXPECT_TRUE(provider->accounts().empty());
  EXPECT_EQ(f->textoDeErro->find("segredo"), std::string::npos);

  // A busy form ignores a second submit.
  auto ocupado = formulario(base, "ana", "segredo");
  // Setting the flag by hand imitates a submit still in progress.
  ocupado->ocupado = true;
  EXPECT_EQ(enviar(ocupado), DesfechoDoEnvio::ignorado);
}

class EdicaoDeFonteTest : public catalogue::test::XtreamProviderTest {};

TEST_F(EdicaoDeFonteTest, SavesOnlyWhatChanged) {
  start({comNome(account("a", "http://tv.example.org:8080", "ana", "pw", 3), "Sala")});
  const int avisos = countNotifications();
  // The editor starts from the stored account's values and compares against them, so an untouched
  // one reports no changes of either kind.
  auto e = std::make_shared<EdicaoDeFonte>(provider->accounts()[0]);
  EXPECT_FALSE(e->hasAccountChanges());
  EXPECT_FALSE(e->hasAppearanceChanges());
  EXPECT_EQ(wait(salvarEdicao(e, provider, [] { return true; })), DesfechoDaEdicao::salvo);
  EXPECT_EQ(notifications(avisos), 0);  // neither operation ran

  e->nome = " Sala ";  // trimmed: no change
  e->avatarIndex = 7;
  e->profileColor = 0xFF66FF66;
  // Picture and colour count as appearance only, so saving here must not touch the account's own
  // data.
  EXPECT_FALSE(e->hasAccountChanges());
  EXPECT_EQ(wait(salvarEdicao(e, provider, [] { return true; })), DesfechoDaEdicao::salvo);
  EXPECT_EQ(provider->accounts()[0].avatarIndex(), 7);
  EXPECT_EQ(provider->accounts()[0].profileColor(), 0xFF66FF66);
  EXPECT_EQ(provider->accounts()[0].profileName(), "Sala");

  // A fresh editor is needed to start from the account as just saved.
  auto invalida = std::make_shared<EdicaoDeFonte>(provider->accounts()[0]);
  // The user name is still "ana", so an empty password leaves the credentials incomplete and the
  // save is refused.
  invalida->senha = "";
  EXPECT_EQ(wait(salvarEdicao(invalida, provider, [] { return true; })), DesfechoDaEdicao::invalido);
  EXPECT_TRUE(invalida->textoDeErro);
  // A refused save must not leave the editor marked as saving.
  EXPECT_FALSE(invalida->salvando);
}

}  // namespace
}  // namespace narvo::settings::test
