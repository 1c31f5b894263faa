/*
 * Turns a byte count into text with a unit, passing the number through a replaceable formatter
 * that uses ICU by default. The formatter is one unguarded global, so set it before other threads
 * format sizes.
 */
#include "app/ui_kit/formatar_tamanho.hpp"

#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <memory>

namespace narvo::ui_kit {

namespace {
NumberFormatter& formatador() {
  static NumberFormatter f = formatarNumeroPadrao;
  return f;
}
}  // namespace

// An empty function restores the default, so the stored formatter can always be called.
void definirFormatadorDeNumero(NumberFormatter f) { formatador() = f ? std::move(f) : formatarNumeroPadrao; }

std::string formatarNumeroPadrao(double numero, int casas, const std::string& localidade) {
  // "pt_BR" and "pt-BR" both name Brazilian Portuguese.
  std::string nome = localidade;
  for (auto& c : nome)
    if (c == '-') c = '_';
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> nf(icu::NumberFormat::createInstance(icu::Locale(nome.c_str()), status));
  // If ICU cannot build a formatter, the number is still printed with `casas` decimals, but
  // without grouping.
  if (U_FAILURE(status) || !nf) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", casas, numero);
    return buf;
  }
  nf->setGroupingUsed(true);
  nf->setMinimumFractionDigits(casas);
  nf->setMaximumFractionDigits(casas);
  nf->setRoundingMode(icu::NumberFormat::kRoundHalfUp);  // ICU's half-up is away from zero
  icu::UnicodeString out;
  nf->format(numero, out);
  std::string texto;
  out.toUTF8String(texto);
  return texto;
}

std::string formatarTamanho(std::optional<double> bytes, const std::string& localidade) {
  // Written as a negated comparison so that NaN gives an empty string too, like zero, negative and
  // absent sizes.
  if (!bytes || !(*bytes > 0)) return "";
  double b = *bytes;
  auto& f = formatador();
  if (b < 1024) return f(b, 0, localidade) + " B";
  // Units step by 1024: 1536 bytes become 1.5 before " KB" is added.
  if (b < 1048576) return f(b / 1024, 1, localidade) + " KB";
  if (b < 1073741824) return f(b / 1048576, 1, localidade) + " MB";
  return f(b / 1073741824, 2, localidade) + " GB";
}

}  // namespace narvo::ui_kit
