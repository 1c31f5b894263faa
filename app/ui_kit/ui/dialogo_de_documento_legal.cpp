/*
 * Shows a bundled legal document inside a dialog. The first mapping starts a detached read whose
 * answer travels back through a shared Leitura record, and the destructor clears that record's
 * owner pointer so that a late answer is dropped. The answer then swaps the spinner for either the
 * Markdown view or the error label. The body asks for a height derived from its toplevel window
 * and measures again when the window's height changes. The builder at the end wraps this body in
 * the framed dialog with its buttons.
 */
#include "app/ui_kit/ui/dialogo_de_documento_legal.hpp"

#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/core/async/worker_pool.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/core/log/logger.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"
#include "app/ui_kit/ui/visao_de_markdown.hpp"
#include "engine/view.hpp"

namespace narvo::ui_kit {

namespace {


// Runs on a worker, so it touches no widget. The exceptions name only the file, not its full path.
std::string lerArquivo(std::filesystem::path caminho) {
  std::ifstream f(caminho, std::ios::binary);
  if (!f) throw std::runtime_error("nao foi possivel abrir " + caminho.filename().string());
  std::ostringstream s;
  s << f.rdbuf();
  // An empty file sets the fail bit on the output stream, not on f, so it comes back as an empty
  // text rather than an error.
  if (f.bad()) throw std::runtime_error("falha ao ler " + caminho.filename().string());
  return s.str();
}

// The installed messages win whatever their language; the locale only decides when none are
// installed.
l10n::AppLocalizationsPtr textos(const l10n::AppLocale& locale) {
  if (auto t = l10n::currentLocalizations()) return t;
  return l10n::lookupAppLocalizations(locale);
}

std::string tituloDe(DocumentoLegal d, const l10n::AppLocalizations& t) {
  switch (d) {
    case DocumentoLegal::termos: return t.termsOfUseTitle();
    case DocumentoLegal::privacidade: return t.privacyPolicyTitle();
    case DocumentoLegal::direitosAutorais: return t.copyrightPolicyTitle();
  }
  return {};
}

}  // namespace

std::filesystem::path raizDosRecursosDoPacote() {
  if (auto* view = engine::implicitView()) return view->project().assetsDirectory();
  // An empty variable counts as unset and falls through to the default layout.
  if (const char* pacote = std::getenv("NARVO_BUNDLE_DIR"); pacote && *pacote)
    return engine::Project(pacote).assetsDirectory();
  return engine::Project::defaultLayout().assetsDirectory();
}

l10n::AppLocale localeDaInterface() {
  if (auto t = l10n::currentLocalizations())
    if (auto l = l10n::AppLocale::parse(t->localeName())) return *l;
  return l10n::AppLocale("en");
}

// The read in flight: the dialog may be gone when the worker answers.
struct DialogoDeDocumentoLegal::Leitura {
  // Null once the dialog is destroyed; the delivery callback checks it before touching any widget.
  DialogoDeDocumentoLegal* dono = nullptr;
};

core::Task<DocumentReading> lerDocumentoLegal(std::filesystem::path caminho) {
  DocumentReading leitura;
  try {
    leitura.text = co_await core::runBlockingIo(lerArquivo, caminho);
  } catch (const std::exception& e) {
    // text stays empty here, and that is how callers tell a failed read from an empty document.
    leitura.error = e.what();
    core::Logger::warning(std::string("documento legal ilegivel: ") + e.what(), "DocumentoLegal");
  }
  co_return leitura;
}

namespace {
core::Task<void> lerDocumento(std::filesystem::path caminho, std::function<void(std::optional<std::string>)> entregar) {
  DocumentReading leitura = co_await lerDocumentoLegal(std::move(caminho));
  entregar(std::move(leitura.text));
}
}  // namespace

DialogoDeDocumentoLegal::DialogoDeDocumentoLegal(DocumentoLegal documento, std::filesystem::path raiz,
                                                 l10n::AppLocale locale)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), documento_(documento) {
  if (raiz.empty()) raiz = raizDosRecursosDoPacote();
  caminho_ = raiz / caminhoDoDocumentoLegal(documento, locale);
  get_style_context()->add_class("nv-documento-legal");
  spinner_.set_size_request(core::scaledPx(28), core::scaledPx(28));
  spinner_.set_halign(Gtk::ALIGN_CENTER);
  spinner_.set_valign(Gtk::ALIGN_CENTER);
  spinner_.set_vexpand(true);
  // Keeps a show_all on the parent from revealing the spinner before the read starts; on_map shows
  // it explicitly. The error label below is held back the same way until mostrarErro.
  spinner_.set_no_show_all(true);
  pack_start(spinner_, true, true);
  erro_.set_text(textos(locale)->legalDocumentLoadFailed());
  erro_.get_style_context()->add_class("erro-do-documento");
  erro_.set_line_wrap(true);
  erro_.set_justify(Gtk::JUSTIFY_CENTER);
  erro_.set_vexpand(true);
  erro_.set_no_show_all(true);
  pack_start(erro_, true, true);
}

DialogoDeDocumentoLegal::~DialogoDeDocumentoLegal() {
  if (leitura_) leitura_->dono = nullptr;
  // The handler sits on the window's signal and captures this, so it must go before the dialog
  // does.
  janela_.disconnect();
}

void DialogoDeDocumentoLegal::on_map() {
  Gtk::Box::on_map();
  // The connected check keeps a second mapping from adding another handler.
  if (auto* janela = dynamic_cast<Gtk::Window*>(get_toplevel()); janela && !janela_.connected()) {
    janela_ = janela->signal_size_allocate().connect([this, janela](Gtk::Allocation&) {
      // alturaDaJanela_ holds the height seen at the last measurement, so a change of width alone
      // queues no new layout.
      if (janela->get_allocated_height() != alturaDaJanela_) queue_resize();
    });
  }
  // Later mappings stop here, also after an error, so a failed read is not repeated by hiding and
  // showing the dialog.
  if (estado_ != Estado::aguardando) return;
  estado_ = Estado::lendo;
  ++leituras_;
  spinner_.show();
  spinner_.start();
  leitura_ = std::make_shared<Leitura>();
  leitura_->dono = this;
  // The callback shares the record instead of capturing this, which keeps the owner check valid
  // after the dialog is gone.
  std::shared_ptr<Leitura> leitura = leitura_;
  std::function<void(std::optional<std::string>)> entregar = [leitura](std::optional<std::string> texto) {
    if (!leitura->dono) return;
    if (texto) leitura->dono->mostrarTexto(std::move(*texto));
    else leitura->dono->mostrarErro();
  };
  core::detach(lerDocumento(caminho_, std::move(entregar)), "documento legal");
}

void DialogoDeDocumentoLegal::mostrarTexto(std::string texto) {
  spinner_.stop();
  spinner_.hide();
  // The view keeps 12 px clear of the scroll bar on the right.
  visao_ = Gtk::manage(new VisaoDeMarkdown(std::move(texto), MarkdownSpacing{0, 12, 0, 0},
                                           corDoDocumento(tipoDoDocumento(documento_))));
  visao_->set_vexpand(true);
  pack_start(*visao_, true, true);
  visao_->show_all();
  estado_ = Estado::pronto;
}

void DialogoDeDocumentoLegal::mostrarErro() {
  spinner_.stop();
  spinner_.hide();
  erro_.show();
  estado_ = Estado::erro;
}

// Works in logical pixels and scales at the end. A window 900 px high at scale 1.25 gives 720, and
// 720 - 260 = 460 goes to scaledPx. The clamp holds the result at 260 for windows up to 520
// logical pixels and at 760 from 1020 on. Without a usable window height, the 720 default also
// gives 460. The const_cast is there to record the height that the resize handler compares
// against.
void DialogoDeDocumentoLegal::get_preferred_height_vfunc(int& minimo, int& natural) const {
  auto* self = const_cast<DialogoDeDocumentoLegal*>(this);
  double logica = 720;
  if (auto* janela = dynamic_cast<Gtk::Window*>(self->get_toplevel())) {
    self->alturaDaJanela_ = janela->get_allocated_height();
    double escala = core::currentUiScale();
    if (self->alturaDaJanela_ > 1 && escala > 0) logica = self->alturaDaJanela_ / escala;
  }
  minimo = natural = core::scaledPx(std::clamp(logica - 260, 260.0, 760.0));
}

// The width plays no part in the height, so both measurements must agree.
void DialogoDeDocumentoLegal::get_preferred_height_for_width_vfunc(int, int& minimo, int& natural) const {
  get_preferred_height_vfunc(minimo, natural);
}

std::function<Gtk::Widget*(DialogContextPtr)> abrirDocumentoLegal(DocumentoLegal documento,
                                                                      std::filesystem::path raiz) {
  return [documento, raiz](DialogContextPtr contexto) -> Gtk::Widget* {
    // Locale and texts are looked up when the builder runs, so the dialog uses the language in
    // force when it opens, not when the builder was made.
    l10n::AppLocale locale = localeDaInterface();
    auto t = textos(locale);
    LegalDocumentType tipo = tipoDoDocumento(documento);
    DialogOptions o;
    o.title = tituloDe(documento, *t);
    o.icon = iconeDoDocumento(tipo);
    o.iconColor = corDoDocumento(tipo);
    o.maxWidth = 880;
    o.content = Gtk::manage(new DialogoDeDocumentoLegal(documento, raiz, locale));
    o.closeButton = true;
    o.closesOnEscape = true;
    if (documento == DocumentoLegal::direitosAutorais) {
      ButtonOptions denunciar;
      denunciar.label = t->sendReportByEmail();
      denunciar.icon = "mail_outline";
      denunciar.variant = VarianteDoBotao::secundario;
      std::string dica = t->copyrightEmailOpenFailed();
      denunciar.onPressed = [locale, dica] {
        // The coroutine lambda captures nothing and takes its data by value: parameters are copied
        // into the coroutine's frame, while captures would die with the lambda object when the
        // click handler returns.
        auto enviar = [](l10n::AppLocale l, std::string d) -> core::Task<void> {
          bool abriu = co_await sendCopyrightReportEmail(l);
          if (!abriu) {
            ToastOptions aviso;
            aviso.error = true;
            mostrarAviso(d, aviso);
          }
        };
        core::detach(enviar(locale, dica), "denuncia por e-mail");
      };
      o.actions.push_back(Gtk::manage(new BotaoDesktop(denunciar)));
    }
    ButtonOptions fechar;
    fechar.label = t->closeAction();
    // Closes without a value, so whoever awaits the dialog receives an empty any.
    fechar.onPressed = [contexto] { contexto->close(); };
    o.actions.push_back(Gtk::manage(new BotaoDesktop(fechar)));
    return new DialogoDesktop(contexto, o);
  };
}

core::Task<std::any> mostrarDocumentoLegal(Gtk::Widget* contexto, DocumentoLegal documento) {
  // No root is passed, so the dialog's constructor resolves the bundle's asset folder itself.
  return mostrarDialogo(contexto, abrirDocumentoLegal(documento));
}

}  // namespace narvo::ui_kit
