#pragma once
// Human-readable sizes for the download screens ("1,5 KB", "1.00 GB").
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace narvo::ui_kit {

// A number in the decimal pattern of the locale, with grouping and exactly `casas` decimals,
// halves away from zero. The default writes with ICU; the shell may install its own
// (formatarNumero) through definirFormatadorDeNumero. Main thread.
using NumberFormatter = std::function<std::string(double numero, int casas, const std::string& localidade)>;
void definirFormatadorDeNumero(NumberFormatter formatador);
std::string formatarNumeroPadrao(double numero, int casas, const std::string& localidade);

// Empty for an absent, zero or negative count.
std::string formatarTamanho(std::optional<double> bytes, const std::string& localidade);

}  // namespace narvo::ui_kit
