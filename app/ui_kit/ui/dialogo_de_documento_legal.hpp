#pragma once
// The dialog that shows one legal document: it reads the document's asset once, the first time
// it is mapped (on a worker), and shows a spinner, then the Markdown view or the load-error
// text. The copyright document adds the report-by-e-mail button. Main thread only.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/l10n/app_locale.hpp"
#include "app/ui_kit/markdown/documentos_legais.hpp"
#include "app/ui_kit/ui/dialog_context.hpp"
#include "app/ui_kit/ui/dialogo_desktop.hpp"

namespace narvo::ui_kit {

class VisaoDeMarkdown;

// Where the bundle's assets live: the running view's project, else $NARVO_BUNDLE_DIR, else the
// layout around the executable.
std::filesystem::path raizDosRecursosDoPacote();
// The interface's locale ("en" before a message set is installed).
l10n::AppLocale localeDaInterface();

// One read of a document's asset: its text, or the error's own text.
struct DocumentReading {
  std::optional<std::string> text;
  std::string error;
};
// Reads the file on the I/O pool; never throws. The legal dialog and page share it.
core::Task<DocumentReading> lerDocumentoLegal(std::filesystem::path caminho);

namespace test {
struct DialogoDeDocumentoLegalTestAccess;
}

class DialogoDeDocumentoLegal : public Gtk::Box {
  // The tests reach its state through it.
  friend struct test::DialogoDeDocumentoLegalTestAccess;

 public:
  enum class Estado { aguardando, lendo, pronto, erro };

  // raiz: the folder that holds "assets/legal/" (default: raizDosRecursosDoPacote()).
  explicit DialogoDeDocumentoLegal(DocumentoLegal documento, std::filesystem::path raiz = {},
                                   l10n::AppLocale locale = localeDaInterface());
  ~DialogoDeDocumentoLegal() override;

  DocumentoLegal documento() const { return documento_; }
  Estado estado() const { return estado_; }
  const std::filesystem::path& caminho() const { return caminho_; }
  Gtk::Spinner& spinner() { return spinner_; }
  VisaoDeMarkdown* visao() const { return visao_; }

 protected:
  void on_map() override;
  void get_preferred_height_vfunc(int& minimo, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int largura, int& minimo, int& natural) const override;

 private:
  struct Leitura;
  void mostrarTexto(std::string texto);
  void mostrarErro();

  DocumentoLegal documento_;
  std::filesystem::path caminho_;
  Estado estado_ = Estado::aguardando;
  int leituras_ = 0;
  Gtk::Spinner spinner_;
  Gtk::Label erro_;
  VisaoDeMarkdown* visao_ = nullptr;
  std::shared_ptr<Leitura> leitura_;
  sigc::connection janela_;
  int alturaDaJanela_ = 0;
};

// The builder handed to mostrarDialogo: the 880 px dialog with the document's title, icon and
// accent colour, the report button for the copyright document and a close button.
std::function<Gtk::Widget*(DialogContextPtr)> abrirDocumentoLegal(DocumentoLegal documento,
                                                                      std::filesystem::path raiz = {});
// Shows it over the application.
core::Task<std::any> mostrarDocumentoLegal(Gtk::Widget* contexto, DocumentoLegal documento);

}  // namespace narvo::ui_kit
