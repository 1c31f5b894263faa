/*
 * Checks the text forms of durations, clock times and numbers as the interface shows them.
 * Durations and times drop what is smaller than a minute instead of rounding, and numbers take
 * their separators from a locale name passed in by the caller.
 */
#include "app/shell/formatadores_de_exibicao.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace narvo;
using namespace std::chrono;

namespace {

// Truncation goes toward zero: 59.5 minutes stays 59min and minus 30 seconds becomes 0min. The
// minutes part disappears when it is zero, so two hours is 2h. Negative values are not split into
// hours, hence -90min.
TEST(FormatarDuracao, Table) {
  struct Caso {
    microseconds duracao;
    const char* esperado;
  } casos[] = {
      {0us, "0min"},
      {minutes(59) + seconds(59), "59min"},
      {duration_cast<microseconds>(duration<double, std::ratio<60>>(59.5)), "59min"},
      {hours(1), "1h"},
      {hours(1) + seconds(59), "1h"},
      {minutes(61), "1h 1min"},
      {hours(26) + minutes(5), "26h 5min"},
      {hours(2), "2h"},
      {-seconds(30), "0min"},
      {-minutes(90), "-90min"},
      {microseconds(3'599'999'999LL), "59min"},
  };
  for (const auto& c : casos) EXPECT_EQ(shell::formatarDuracao(c.duracao), c.esperado) << c.duracao.count();
}

TEST(FormatarHoraMinuto, PadsAndDropsSeconds) {
  EXPECT_EQ(shell::formatarHoraMinuto(0, 0), "00:00");
  EXPECT_EQ(shell::formatarHoraMinuto(9, 5), "09:05");
  EXPECT_EQ(shell::formatarHoraMinuto(23, 40), "23:40");
  // Rounding 59.9 seconds up would carry into the next day and show 00:00.
  GDateTime* quaseMeiaNoite = g_date_time_new_utc(2026, 3, 1, 23, 59, 59.9);
  EXPECT_EQ(shell::formatarHoraMinuto(quaseMeiaNoite), "23:59");
  g_date_time_unref(quaseMeiaNoite);
}

TEST(FormatarHoraMinuto, ReadsTheValueInItsOwnZoneWhateverTheLocalOne) {
  // Tokyo is nine hours ahead of UTC, so a conversion to local time would print 23:07 instead of
  // 14:07.
  setenv("TZ", "Asia/Tokyo", 1);
  tzset();
  GDateTime* utc = g_date_time_new_utc(2026, 7, 4, 14, 7, 30);
  EXPECT_EQ(shell::formatarHoraMinuto(utc), "14:07");
  GTimeZone* zona = g_time_zone_new_identifier("America/Sao_Paulo");
  ASSERT_NE(zona, nullptr);
  GDateTime* emSaoPaulo = g_date_time_to_timezone(utc, zona);
  EXPECT_EQ(shell::formatarHoraMinuto(emSaoPaulo), "11:07");
  g_date_time_unref(emSaoPaulo);
  g_time_zone_unref(zona);
  g_date_time_unref(utc);
  // The zone is process-wide state, so it is cleared again for the tests that follow; tzset makes
  // the C library reread it.
  unsetenv("TZ");
  tzset();
}

TEST(FormatarNumero, Table) {
  struct Caso {
    double numero;
    int casas;
    const char* localidade;
    const char* esperado;
  } casos[] = {
      {1.5, 1, "en", "1.5"},
      {1.5, 1, "pt", "1,5"},
      {1.5, 1, "pt_BR", "1,5"},
      {1.5, 2, "en", "1.50"},
      {512, 0, "en", "512"},
      {512.4, 0, "pt_BR", "512"},
      {1234567.25, 2, "de", "1.234.567,25"},
      {1234.5, 1, "en_US", "1,234.5"},
      // Neither the name nor its language is known: English, not ICU's root pattern.
      {1234.5, 1, "xx_YY", "1,234.5"},
      {1.5, 1, "zz", "1.5"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(shell::formatarNumero(c.numero, c.casas, c.localidade), c.esperado) << c.localidade << " " << c.numero;
}

}  // namespace
