#include "app/ui_kit/markdown/documentos_legais.hpp"

#include "app/l10n/copyright_report_template.hpp"
#include "app/ui_kit/link_externo.hpp"

namespace narvo::ui_kit {

std::string textoDoDocumentoLegal(DocumentoLegal d) {
  switch (d) {
    case DocumentoLegal::termos: return "DocumentoLegal.termos";
    case DocumentoLegal::privacidade: return "DocumentoLegal.privacidade";
    case DocumentoLegal::direitosAutorais: return "DocumentoLegal.direitosAutorais";
  }
  return {};
}

// These are file name stems, not display text: direitosAutorais in an English locale becomes
// "assets/legal/direitos_autorais_en.md", so a change here must match the asset names.
std::string nomeDoRecurso(DocumentoLegal d) {
  switch (d) {
    case DocumentoLegal::termos: return "termos";
    case DocumentoLegal::privacidade: return "privacidade";
    case DocumentoLegal::direitosAutorais: return "direitos_autorais";
  }
  return {};
}

std::string textoDoTipoDeDocumento(LegalDocumentType t) {
  switch (t) {
    case LegalDocumentType::privacy: return "LegalDocumentType.privacy";
    case LegalDocumentType::terms: return "LegalDocumentType.terms";
    case LegalDocumentType::copyright: return "LegalDocumentType.copyright";
  }
  return {};
}

LegalDocumentType tipoDoDocumento(DocumentoLegal d) {
  switch (d) {
    case DocumentoLegal::termos: return LegalDocumentType::terms;
    case DocumentoLegal::privacidade: return LegalDocumentType::privacy;
    case DocumentoLegal::direitosAutorais: return LegalDocumentType::copyright;
  }
  return LegalDocumentType::terms;
}

Cor corDoDocumento(LegalDocumentType t) {
  switch (t) {
    case LegalDocumentType::terms: return hex(0xE50914);
    case LegalDocumentType::privacy: return hex(0x38BDF8);
    case LegalDocumentType::copyright: return hex(0xF59E0B);
  }
  return hex(0xE50914);
}

std::string iconeDoDocumento(LegalDocumentType t) {
  switch (t) {
    case LegalDocumentType::terms: return "description_outlined";
    case LegalDocumentType::privacy: return "shield_outlined";
    case LegalDocumentType::copyright: return "copyright_outlined";
  }
  return "description_outlined";
}

std::string caminhoDoDocumentoLegal(const std::string& nome, const l10n::AppLocale& locale) {
  // AppLocale holds canonical codes, so deprecated ones are already mapped here.
  return "assets/legal/" + nome + (locale.languageCode() == "pt" ? ".md" : "_en.md");
}

std::string caminhoDoDocumentoLegal(DocumentoLegal documento, const l10n::AppLocale& locale) {
  return caminhoDoDocumentoLegal(nomeDoRecurso(documento), locale);
}

// The locale comes by value because the coroutine frame keeps its own copy across the suspension,
// where a reference could dangle.
core::Task<bool> sendCopyrightReportEmail(l10n::AppLocale locale) {
  std::string link;
  // An exception while the template is fetched or the link is built ends as false, before any
  // attempt to open it.
  try {
    const auto& modelo = l10n::copyrightReportTemplate(locale);
    link = linkDeDenuncia(modelo.subject, modelo.body);
  } catch (const std::exception&) {
    co_return false;
  }
  bool aceito = co_await abrirLinkExterno(std::move(link));
  co_return aceito;
}

}  // namespace narvo::ui_kit
