#include "app/shell/formatadores_de_exibicao.hpp"

#include <glib.h>

#include <cstdio>

#include "app/l10n/date_format_locale.hpp"
#include "app/ui_kit/formatar_tamanho.hpp"

namespace narvo::shell {

std::string formatarDuracao(std::chrono::microseconds duracao) {
  const std::int64_t us = duracao.count();
  const std::int64_t horas = us / 3'600'000'000LL;
  const std::int64_t minutos = us / 60'000'000LL;
  if (horas < 1) return std::to_string(minutos) + "min";
  const std::int64_t resto = minutos % 60;
  if (resto == 0) return std::to_string(horas) + "h";
  return std::to_string(horas) + "h " + std::to_string(resto) + "min";
}

std::string formatarHoraMinuto(int hora, int minuto) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", hora, minuto);
  return buf;
}

std::string formatarHoraMinuto(GDateTime* momento) {
  return formatarHoraMinuto(g_date_time_get_hour(momento), g_date_time_get_minute(momento));
}

std::string formatarNumero(double numero, int casas, const std::string& localidade) {
  // The kit's ICU writer does the pattern; the resolution keeps unknown names from reaching ICU,
  // which would fall back to the root locale rather than to English.
  return ui_kit::formatarNumeroPadrao(numero, casas, l10n::dateFormatLocale(localidade));
}

}  // namespace narvo::shell
