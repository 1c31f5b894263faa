// The legal document dialog on the root navigator: one read of the asset on first show, the
// spinner while it runs, then the document or the load-error text; the report button's hint.
#include <gtkmm/spinner.h>

#include <fstream>

#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/dialogo_de_documento_legal.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"
#include "app/ui_kit/ui/visao_de_markdown.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/app/ui_kit/ui/visao_de_markdown_test_access.hpp"
#include "tests/app/ui_kit/ui/desktop_messenger_test_access.hpp"

// What the tests read of DialogoDeDocumentoLegal: test support, outside the product class.
namespace narvo::ui_kit::test {

struct DialogoDeDocumentoLegalTestAccess {
  static int readsStarted(const DialogoDeDocumentoLegal& t) { return t.leituras_; }
  static Gtk::Label& errorLabel(DialogoDeDocumentoLegal& t) { return t.erro_; }
};

}  // namespace narvo::ui_kit::test

using MessengerAccess = narvo::ui_kit::test::DesktopMessengerTestAccess;
using MarkdownViewAccess = narvo::ui_kit::test::VisaoDeMarkdownTestAccess;
using LegalDialogAccess = narvo::ui_kit::test::DialogoDeDocumentoLegalTestAccess;

namespace narvo::ui_kit::test {
namespace {

template <class T>
void acharTodos(Gtk::Widget* w, std::vector<T*>& saida) {
  if (auto* t = dynamic_cast<T*>(w)) saida.push_back(t);
  if (auto* c = dynamic_cast<Gtk::Container*>(w))
    for (auto* f : c->get_children()) acharTodos(f, saida);
}

class DocumentoLegalGui : public KitGuiTest {
 protected:
  void escrever(const std::string& nome, const std::string& texto) {
    std::filesystem::create_directories(raiz_.path() / "assets/legal");
    std::ofstream(raiz_.path() / "assets/legal" / nome) << texto;
  }
  DialogoDeDocumentoLegal* abrir(DocumentoLegal d) {
    saida_ = watch(mostrarDialogo(pagina_, abrirDocumentoLegal(d, raiz_.path())));
    EXPECT_TRUE(esperar([&] { return nav_->modalCount() == 1; }));
    return achar<DialogoDeDocumentoLegal>(nav_.get());
  }
  // Closes what a test left open, after the route's first idle has run.
  void TearDown() override {
    narvo::test::runMainLoopFor(50ms);
    if (nav_ && nav_->modalCount() > 0) {
      nav_->back();
      esperar([&] { return nav_->modalCount() == 0; });
    }
    KitGuiTest::TearDown();
  }
  narvo::test::TempDir raiz_;
  std::shared_ptr<core::test::Outcome<std::any>> saida_;
};

TEST_F(DocumentoLegalGui, ShowsTheSpinnerThenTheDocumentReadOnce) {
  escrever("termos_en.md", "# Terms of Use\n\n## Your part\n\nPlain text.\n");
  DialogoDeDocumentoLegal* d = abrir(DocumentoLegal::termos);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->caminho(), raiz_.path() / "assets/legal/termos_en.md");
  // The read runs on a worker: the spinner is up from the first frame.
  EXPECT_EQ(d->estado(), DialogoDeDocumentoLegal::Estado::lendo);
  EXPECT_TRUE(d->spinner().get_visible());
  ASSERT_TRUE(esperar([&] { return d->estado() == DialogoDeDocumentoLegal::Estado::pronto; }));
  EXPECT_FALSE(d->spinner().get_visible());
  EXPECT_FALSE(LegalDialogAccess::errorLabel(*d).get_visible());
  ASSERT_NE(d->visao(), nullptr);
  ASSERT_GE(MarkdownViewAccess::labels(*d->visao()).size(), 3u);
  EXPECT_EQ(MarkdownViewAccess::labels(*d->visao())[0]->get_text(), "Terms of Use");
  EXPECT_NE(std::string(MarkdownViewAccess::labels(*d->visao())[1]->get_label()).find("foreground=\"#E50914\""), std::string::npos);
  // Window 700 px high: content 700 - 260.
  narvo::test::runMainLoopFor(100ms);
  EXPECT_EQ(d->get_allocated_height(), 440);

  d->hide();
  narvo::test::runMainLoopFor(50ms);
  d->show();
  narvo::test::runMainLoopFor(100ms);
  EXPECT_EQ(LegalDialogAccess::readsStarted(*d), 1);

  // One action for terms: the close button, which closes the dialog.
  std::vector<BotaoDesktop*> botoes;
  acharTodos(nav_.get(), botoes);
  ASSERT_EQ(botoes.size(), 1u);
  EXPECT_EQ(botoes[0]->opcoesDoBotao().label, "Close");
  ASSERT_TRUE(esperar([&] { return botoes[0]->get_mapped() && botoes[0]->get_allocated_width() > 1; }));
  narvo::test::runMainLoopFor(200ms);
  clicarNoMeio(*botoes[0]);
  // Under a loaded X server the synthetic click can arrive before the re-shown content has
  // its pointer window; a second click then reaches it. Closing is what is checked here.
  if (!esperar([&] { return saida_->done; }, 1s)) clicarNoMeio(*botoes[0]);
  ASSERT_TRUE(esperar([&] { return saida_->done; }));
}

TEST_F(DocumentoLegalGui, AMissingAssetShowsTheLoadError) {
  escrever("termos.md", "# Só em português\n");
  DialogoDeDocumentoLegal* d = abrir(DocumentoLegal::privacidade);
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(esperar([&] { return d->estado() == DialogoDeDocumentoLegal::Estado::erro; }));
  EXPECT_TRUE(LegalDialogAccess::errorLabel(*d).get_visible());
  EXPECT_EQ(LegalDialogAccess::errorLabel(*d).get_text(), "Could not load this document.");
  EXPECT_FALSE(d->spinner().get_visible());
  EXPECT_EQ(d->visao(), nullptr);
  EXPECT_EQ(LegalDialogAccess::readsStarted(*d), 1);
}

TEST_F(DocumentoLegalGui, ReportButtonShowsTheHintWhenNoMailApplicationOpens) {
  escrever("direitos_autorais_en.md", "# Copyright\n");
  DialogoDeDocumentoLegal* d = abrir(DocumentoLegal::direitosAutorais);
  ASSERT_NE(d, nullptr);
  std::vector<BotaoDesktop*> botoes;
  acharTodos(nav_.get(), botoes);
  ASSERT_EQ(botoes.size(), 2u);
  EXPECT_EQ(botoes[0]->opcoesDoBotao().label, "Send report by email");
  EXPECT_EQ(botoes[0]->opcoesDoBotao().icon, "mail_outline");
  narvo::test::runMainLoopFor(250ms);
  // No URL launcher is registered in this process: the launch fails.
  clicarNoMeio(*botoes[0]);
  auto* mensageiro = chaveDoMensageiroGlobal().current;
  ASSERT_NE(mensageiro, nullptr);
  ASSERT_TRUE(esperar([&] { return !MessengerAccess::shownMessage(*mensageiro).empty(); }));
  EXPECT_EQ(MessengerAccess::shownMessage(*mensageiro).rfind("Could not open email. Write to ", 0), 0u)
      << MessengerAccess::shownMessage(*mensageiro);
  EXPECT_EQ(nav_->modalCount(), 1);
}

}  // namespace
}  // namespace narvo::ui_kit::test
