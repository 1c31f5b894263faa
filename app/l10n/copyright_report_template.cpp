/*
 * Holds the two fixed report texts and picks one by language. A body is joined from its list of
 * lines when that text is first asked for; later calls return the same object by reference.
 */
#include "app/l10n/copyright_report_template.hpp"

#include <initializer_list>

namespace narvo::l10n {

namespace {
std::string lines(std::initializer_list<const char*> texts) {
  std::string body;
  // An empty text still gets its line feed, which is how the blank lines arise: the texts "a", ""
  // and "b" give a, a blank line, then b.
  for (const char* text : texts) (body += text) += '\n';
  return body;
}
}  // namespace

const CopyrightReportTemplate& CopyrightReportTemplate::portuguese() {
  // Built on the first call, which the language guards against concurrent callers, and kept until
  // static objects are destroyed. The declaration is one list entry made of adjacent literals; a
  // comma between them would split it into several lines.
  static const CopyrightReportTemplate value{
      "Direitos autorais",
      lines({"Nome completo:", "Empresa que representa, se houver:", "E-mail e telefone para contato:", "",
             "Obra protegida e prova de que sou o titular ou o representante:", "",
             "Endereço do servidor ou da lista, serviço que a oferece, canal ou título envolvido:", "",
             "E-mail da conta do Narvo Player que a cadastrou, se souber:", "",
             "Declaro, de boa-fé, que o uso denunciado não é autorizado pelo titular, por contrato ou pela lei. "
             "Declaro que as informações desta denúncia são verdadeiras e que sou o titular dos direitos ou "
             "estou autorizado a agir em nome dele.",
             "", "Assinatura, com o nome digitado:"})};
  return value;
}

const CopyrightReportTemplate& CopyrightReportTemplate::english() {
  static const CopyrightReportTemplate value{
      "Copyright",
      lines({"Full name:", "Company you represent, if any:", "Email and phone number for contact:", "",
             "Protected work and proof that I am the owner or the representative:", "",
             "Address of the server or of the list, service that offers it, channel or title involved:", "",
             "Email of the Narvo Player account that added it, if you know it:", "",
             "I declare, in good faith, that the reported use is not authorized by the rights holder, by "
             "contract or by law. I declare that the information in this report is true and that I am the "
             "rights holder or am authorized to act on their behalf.",
             "", "Signature, with the typed name:"})};
  return value;
}

const CopyrightReportTemplate& copyrightReportTemplate(const AppLocale& locale) {
  // Only the language is compared, so the country makes no difference; a language other than "pt"
  // gets the English text.
  return locale.languageCode() == "pt" ? CopyrightReportTemplate::portuguese() : CopyrightReportTemplate::english();
}

}  // namespace narvo::l10n
