// The legal documents page pushed on the root navigator: the bundle's terms and privacy texts
// in Portuguese and English, the header colours, the error card for a missing asset and the
// retry once it is back, and both ways back.
#include <fstream>

#include "app/l10n/app_localizations.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/dialogo_de_documento_legal.hpp"
#include "app/ui_kit/ui/documento_legal_tela.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"
#include "app/ui_kit/ui/visao_de_markdown.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/app/ui_kit/ui/visao_de_markdown_test_access.hpp"
#include "tests/app/ui_kit/ui/desktop_messenger_test_access.hpp"

// What the tests read of DocumentoLegalTela: test support, outside the product class.
namespace narvo::ui_kit::test {

// The same struct is defined in documento_legal_tela_test_access.hpp, so including that header
// here would redefine it; a change to one definition has to be made in the other too.
struct DocumentoLegalTelaTestAccess {
  static int readsStarted(const DocumentoLegalTela& t) { return t.leituras_; }
  // The error card's text; null unless the last read failed.
  static Gtk::Label* errorLabel(const DocumentoLegalTela& t) { return t.textoDoErro_; }
  static BotaoDesktop* backButton(const DocumentoLegalTela& t) { return t.voltar_; }
  static BotaoDesktop* footerButton(const DocumentoLegalTela& t) { return t.rodape_; }
  static BotaoDesktop* retryButton(const DocumentoLegalTela& t) { return t.tentar_; }
  static BotaoDesktop* reportButton(const DocumentoLegalTela& t) { return t.denunciar_; }
  static Gtk::Label* headerIcon(const DocumentoLegalTela& t) { return t.icone_; }
};

}  // namespace narvo::ui_kit::test

using MessengerAccess = narvo::ui_kit::test::DesktopMessengerTestAccess;
using MarkdownViewAccess = narvo::ui_kit::test::VisaoDeMarkdownTestAccess;
using LegalScreenAccess = narvo::ui_kit::test::DocumentoLegalTelaTestAccess;

namespace narvo::ui_kit::test {
namespace {

// Pages get their asset root as an argument: pacote() gives real documents, while raiz_ starts
// without any, so a test decides what can be read.
class DocumentoLegalTelaGui : public KitGuiTest {
 protected:
  // The current localizations are process-wide, so they are cleared here to keep one test's
  // language from reaching the next.
  void TearDown() override {
    l10n::setCurrentLocalizations(nullptr);
    KitGuiTest::TearDown();
  }
  // The raw pointer is taken before the move because push receives the ownership. It stays usable
  // only while the page is on the navigator. The read may already have ended when this returns, so
  // callers wait on estado() instead of expecting the reading state.
  DocumentoLegalTela* empurrar(std::unique_ptr<DocumentoLegalTela> tela) {
    DocumentoLegalTela* t = tela.get();
    nav_->push("/legal", std::move(tela), PageTransition::none);
    narvo::test::runMainLoopFor(100ms);
    return t;
  }
  // Does nothing unless NARVO_CAPTURAS names a folder; the extra 300 ms is spent only when a
  // picture is really saved.
  void captura(const std::string& nome) {
    const char* pasta = std::getenv("NARVO_CAPTURAS");
    if (!pasta) return;
    narvo::test::runMainLoopFor(300ms);
    narvo::test::saveWidgetScreenshot(GTK_WIDGET(janela_->gobj()), std::filesystem::path(pasta) / (nome + ".png"));
  }
  // The bundle's own documents (the build copies them into the bundle).
  std::filesystem::path pacote() const { return raizDosRecursosDoPacote(); }
  narvo::test::TempDir raiz_;
};

TEST_F(DocumentoLegalTelaGui, TermsAndPrivacyReadTheBundleInEachLanguage) {
  // The file and the title follow different rules: pt_PT reads the same unsuffixed Portuguese file
  // family as pt_BR, while es has a Spanish title over the English document.
  struct Caso {
    const char* locale;
    bool termos;
    const char* arquivo;
    const char* titulo;
    Cor cor;
    const char* icone;
  } casos[] = {
      {"pt_BR", true, "assets/legal/termos.md", "Termos de Uso", hex(0xE50914), "description"},
      {"pt_PT", false, "assets/legal/privacidade.md", "Política de Privacidade", hex(0x38BDF8), "shield"},
      {"en", true, "assets/legal/termos_en.md", "Terms of Use", hex(0xE50914), "description"},
      {"es", false, "assets/legal/privacidade_en.md", "Política de privacidad", hex(0x38BDF8), "shield"},
  };
  // The passes share one navigator, so each must pop its page before the next pushes.
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.locale);
    l10n::AppLocale locale = *l10n::AppLocale::parse(caso.locale);
    // Set before the page is built: these texts supply the title compared below, while the locale
    // argument decides the file.
    l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(locale));
    auto* t = empurrar(caso.termos ? telaDeTermos(locale, pacote()) : telaDePrivacidade(locale, pacote()));
    EXPECT_EQ(t->caminho(), pacote() / caso.arquivo);
    EXPECT_EQ(t->tipo(), caso.termos ? LegalDocumentType::terms : LegalDocumentType::privacy);
    EXPECT_EQ(corDoDocumento(t->tipo()), caso.cor);
    EXPECT_EQ(LegalScreenAccess::headerIcon(*t)->get_text(), caso.icone);
    EXPECT_TRUE(LegalScreenAccess::headerIcon(*t)->get_style_context()->has_class("face-vazada")) << "the outlined face";
    EXPECT_EQ(LegalScreenAccess::reportButton(*t), nullptr);
    ASSERT_TRUE(esperar([&] { return t->estado() == DocumentoLegalTela::Estado::pronto; }));
    ASSERT_NE(t->visao(), nullptr);
    EXPECT_FALSE(MarkdownViewAccess::labels(*t->visao()).empty());
    if (std::string(caso.locale) != "es") captura(std::string("legal_") + (caso.termos ? "termos_" : "privacidade_") + caso.locale);
    auto textos = l10n::currentLocalizations();
    EXPECT_EQ(t->titulo(), caso.termos ? textos->termsOfUseTitle() : textos->privacyPolicyTitle());
    // Only the two pt rows are held to the literal title; the line above compares every row with
    // the localizations.
    if (caso.locale[0] == 'p') EXPECT_EQ(t->titulo(), caso.titulo);
    // Back by the app bar on even cases, by the footer on odd ones.
    clicarNoMeio(&caso - casos == 0 || &caso - casos == 2 ? *LegalScreenAccess::backButton(*t) : *LegalScreenAccess::footerButton(*t));
    // One page left is the fixture's own "/" page. The legal page has been popped, so t must not
    // be used after this.
    ASSERT_TRUE(esperar([&] { return nav_->pageCount() == 1; }));
  }
}

// Goes through three reads of one page: missing, still missing, then found after the file is
// written under the same root.
TEST_F(DocumentoLegalTelaGui, AMissingAssetShowsTheErrorCardAndRetryReadsItOnceBack) {
  l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("en")));
  auto* t = empurrar(telaDeTermos(l10n::AppLocale("en"), raiz_.path()));
  ASSERT_TRUE(esperar([&] { return t->estado() == DocumentoLegalTela::Estado::erro; }));
  ASSERT_NE(LegalScreenAccess::errorLabel(*t), nullptr);
  // The first sentence is 29 characters and the line break is the 30th, so this also proves that
  // the details start on a new line.
  EXPECT_EQ(LegalScreenAccess::errorLabel(*t)->get_text().substr(0, 30), "Could not load this document.\n");
  EXPECT_NE(LegalScreenAccess::errorLabel(*t)->get_text().find("termos_en.md"), std::string::npos);
  ASSERT_NE(LegalScreenAccess::retryButton(*t), nullptr);
  EXPECT_TRUE(LegalScreenAccess::errorLabel(*t)->get_mapped());
  EXPECT_EQ(LegalScreenAccess::retryButton(*t)->opcoesDoBotao().label, "Retry");
  captura("legal_erro_en");

  // Still missing: the error card again, as many times as asked.
  clicarNoMeio(*LegalScreenAccess::retryButton(*t));
  // The state alone proves nothing, since it is already erro before the click; a count of 2 shows
  // that the click started another read.
  ASSERT_TRUE(esperar([&] { return LegalScreenAccess::readsStarted(*t) == 2 && t->estado() == DocumentoLegalTela::Estado::erro; }));

  std::filesystem::create_directories(raiz_.path() / "assets/legal");
  // The temporary stream closes at the end of this statement, so the whole text is on disk before
  // the retry reads it.
  std::ofstream(raiz_.path() / "assets/legal/termos_en.md") << "# Terms of Use\n\nBack in place.\n";
  // Gives the error card from the second failure time to be laid out; the button is then fetched
  // again instead of reusing an earlier pointer.
  narvo::test::runMainLoopFor(200ms);
  clicarNoMeio(*LegalScreenAccess::retryButton(*t));
  ASSERT_TRUE(esperar([&] { return t->estado() == DocumentoLegalTela::Estado::pronto; }));
  // The first load, the failed retry and the successful one: no read starts without being asked
  // for.
  EXPECT_EQ(LegalScreenAccess::readsStarted(*t), 3);
  ASSERT_NE(t->visao(), nullptr);
  EXPECT_EQ(LegalScreenAccess::errorLabel(*t), nullptr);
  // The heading comes first and its "# " marker is not part of the shown text.
  EXPECT_EQ(MarkdownViewAccess::labels(*t->visao())[0]->get_text(), "Terms of Use");
}

TEST_F(DocumentoLegalTelaGui, LightThemeAndTheCopyrightReport) {
  std::filesystem::create_directories(raiz_.path() / "assets/legal");
  std::ofstream(raiz_.path() / "assets/legal/direitos_autorais_en.md") << "# Copyright\n\nReport here.\n";
  l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("en")));
  auto tela = std::make_unique<DocumentoLegalTela>("Copyright Policy", "assets/legal/direitos_autorais_en.md",
                                                   LegalDocumentType::copyright, raiz_.path(), Brilho::claro);
  auto* t = empurrar(std::move(tela));
  ASSERT_TRUE(esperar([&] { return t->estado() == DocumentoLegalTela::Estado::pronto; }));
  ASSERT_NE(LegalScreenAccess::reportButton(*t), nullptr);
  EXPECT_EQ(LegalScreenAccess::reportButton(*t)->get_name(), "denunciar_por_email");
  captura("legal_direitos_claro_en");
  // No URL launcher in this process: the hint toast.
  clicarNoMeio(*LegalScreenAccess::reportButton(*t));
  auto* mensageiro = chaveDoMensageiroGlobal().current;
  // The toast is not expected at once after the click, so the loop runs until some text is shown.
  ASSERT_TRUE(esperar([&] { return !MessengerAccess::shownMessage(*mensageiro).empty(); }));
  // rfind from position 0 can match only at the start, which makes this a prefix check that leaves
  // the rest of the hint free.
  EXPECT_EQ(MessengerAccess::shownMessage(*mensageiro).rfind("Could not open email.", 0), 0u);
  // The "/" page and the legal page: a failed launch leaves the reader on the document.
  EXPECT_EQ(nav_->pageCount(), 2u);
}

}  // namespace
}  // namespace narvo::ui_kit::test
