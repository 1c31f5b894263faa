#pragma once
// The legal documents that ship with the application as Markdown assets, in Portuguese and in
// English, and the copyright report e-mail. Plain logic.
#include <string>

#include "app/core/async/task.hpp"
#include "app/l10n/app_locale.hpp"
#include "app/ui_kit/cores.hpp"

namespace narvo::ui_kit {

enum class DocumentoLegal { termos, privacidade, direitosAutorais };
// "DocumentoLegal.termos", ...
std::string textoDoDocumentoLegal(DocumentoLegal documento);
// "termos", "privacidade", "direitos_autorais"
std::string nomeDoRecurso(DocumentoLegal documento);

enum class LegalDocumentType { privacy, terms, copyright };
// "LegalDocumentType.privacy", ...
std::string textoDoTipoDeDocumento(LegalDocumentType tipo);
LegalDocumentType tipoDoDocumento(DocumentoLegal documento);

// The kind's accent colour (#E50914, #38BDF8, #F59E0B) and its Material icon ligature.
Cor corDoDocumento(LegalDocumentType tipo);
std::string iconeDoDocumento(LegalDocumentType tipo);

// "assets/legal/<nome>.md" when the locale's (canonical) language is Portuguese, else
// "assets/legal/<nome>_en.md".
std::string caminhoDoDocumentoLegal(const std::string& nome, const l10n::AppLocale& locale);
std::string caminhoDoDocumentoLegal(DocumentoLegal documento, const l10n::AppLocale& locale);

// Opens a new message to the support address in the user's mail application, with the report
// form of the locale's language; true when an application accepted it, false on any failure.
// Main thread.
core::Task<bool> sendCopyrightReportEmail(l10n::AppLocale locale);

}  // namespace narvo::ui_kit
