#pragma once
// The full page of one legal document: the kind's header, the document read from the bundle
// (spinner, then the Markdown card or the error card with retry), and the footer that closes
// the page (and, for the copyright notice, prepares the report by e-mail). Pushed on the root
// navigator; its back button and footer pop it. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"
#include "app/l10n/app_locale.hpp"
#include "app/ui_kit/markdown/documentos_legais.hpp"
#include "app/ui_kit/markdown/markdown_styles.hpp"

namespace narvo::ui_kit {

class BotaoDesktop;
class VisaoDeMarkdown;

namespace test {
struct DocumentoLegalTelaTestAccess;
}

class DocumentoLegalTela : public Gtk::Box {
  // The tests reach its state through it.
  friend struct test::DocumentoLegalTelaTestAccess;

 public:
  enum class Estado { lendo, pronto, erro };

  // caminhoDoRecurso: relative to raiz (default: raizDosRecursosDoPacote()), as
  // caminhoDoDocumentoLegal gives it. brilho: the theme's; only the accent colours are fixed.
  DocumentoLegalTela(std::string titulo, std::string caminhoDoRecurso, LegalDocumentType tipo,
                     std::filesystem::path raiz = {}, Brilho brilho = Brilho::escuro);
  ~DocumentoLegalTela() override;

  // Starts a new read of the asset and shows the spinner until it ends.
  void recarregar();
  // Opens the copyright report in the mail application; the hint toast when none opens.
  core::Task<void> denunciarPorEmail();

  LegalDocumentType tipo() const { return tipo_; }
  const std::string& titulo() const { return titulo_; }
  const std::filesystem::path& caminho() const { return caminho_; }
  Estado estado() const { return estado_; }
  VisaoDeMarkdown* visao() const { return visao_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void mostrarCorpo(Gtk::Widget* corpo);
  void sair();

  std::string titulo_;
  std::filesystem::path caminho_;
  LegalDocumentType tipo_;
  Brilho brilho_;
  Estado estado_ = Estado::lendo;
  int leituras_ = 0;
  Gtk::Box corpo_;
  Gtk::Widget* conteudo_ = nullptr;
  Gtk::Label* textoDoErro_ = nullptr;
  VisaoDeMarkdown* visao_ = nullptr;
  BotaoDesktop* voltar_ = nullptr;
  BotaoDesktop* rodape_ = nullptr;
  BotaoDesktop* tentar_ = nullptr;
  BotaoDesktop* denunciar_ = nullptr;
  Gtk::Label* icone_ = nullptr;
  core::LifetimeGuard vida_;
};

// The terms of use and privacy pages for the interface's locale (or the one given).
std::unique_ptr<DocumentoLegalTela> telaDeTermos(std::filesystem::path raiz = {});
std::unique_ptr<DocumentoLegalTela> telaDePrivacidade(std::filesystem::path raiz = {});
std::unique_ptr<DocumentoLegalTela> telaDeTermos(const l10n::AppLocale& locale, std::filesystem::path raiz);
std::unique_ptr<DocumentoLegalTela> telaDePrivacidade(const l10n::AppLocale& locale, std::filesystem::path raiz);

}  // namespace narvo::ui_kit
