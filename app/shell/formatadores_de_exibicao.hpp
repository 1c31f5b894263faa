#pragma once
// Turning values into the texts the screens show: lengths, clock times and numbers.
#include <chrono>
#include <cstdint>
#include <string>

typedef struct _GDateTime GDateTime;

namespace narvo::shell {

// Compact length: "45min", "2h", "1h 35min". Minutes and hours truncate toward zero, so a
// negative duration only ever takes the minutes form ("-90min"). Any thread.
std::string formatarDuracao(std::chrono::microseconds duracao);

// "09:05": the hour and minute fields as they stand in the value's own zone. Any thread.
std::string formatarHoraMinuto(int hora, int minuto);
std::string formatarHoraMinuto(GDateTime* momento);

// `numero` with exactly `casas` decimals in the decimal pattern of `localidade` ("pt_BR", "en"),
// resolved like date formats are (the name, else its language, else English). Any thread.
std::string formatarNumero(double numero, int casas, const std::string& localidade);

}  // namespace narvo::shell
