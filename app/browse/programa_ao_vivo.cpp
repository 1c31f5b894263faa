/*
 * Turns guide data into what a live screen shows: the aired share, clock times, length, and a
 * channel's current and next programme. The lookups give no programme for a null guide or a
 * std::exception, so callers have one empty case to handle. The formatting functions work on the
 * programme alone and need no guide.
 */
#include "app/browse/programa_ao_vivo.hpp"

#include <glib.h>

#include "app/sources/epg_service.hpp"
#include "app/shell/formatadores_de_exibicao.hpp"
#include "app/ui_kit/regras_das_pecas.hpp"

namespace narvo::browse {

// Hands over just the start and stop, so the share itself is worked out in ui_kit.
double progressoDoPrograma(const sources::EpgProgramme& programa, sources::GuideTime agora) {
  return ui_kit::valorDoProgramaAtual(ui_kit::HorarioDoPrograma{programa.start, programa.stop}, agora);
}

std::string horaDoPrograma(sources::GuideTime momento) {
  const auto segundos = std::chrono::duration_cast<std::chrono::seconds>(momento.time_since_epoch()).count();
  GDateTime* local = g_date_time_new_from_unix_local(segundos);
  // GLib returns null for a time it cannot represent, and the placeholder keeps the HH:MM width.
  if (!local) return "--:--";
  std::string texto = shell::formatarHoraMinuto(local);
  // The GDateTime is owned here; the text is already a separate string, so it can be released
  // before returning.
  g_date_time_unref(local);
  return texto;
}

std::string horarioDoPrograma(const sources::EpgProgramme& programa) {
  return horaDoPrograma(programa.start) + " – " + horaDoPrograma(programa.stop);
}

std::string duracaoDoPrograma(const sources::EpgProgramme& programa) {
  return shell::formatarDuracao(std::chrono::duration_cast<std::chrono::microseconds>(programa.stop - programa.start));
}

std::optional<sources::EpgProgramme> programaAtualDoCanal(sources::EpgService* guia,
                                                          const catalogue::ContentItem& canal) {
  if (!guia) return std::nullopt;
  try {
    return guia->currentProgrammeFor(canal.name(), canal.epgChannelId());
  } catch (const std::exception&) {
    // A failing guide must not break the live screen, so the error ends here as no programme.
    return std::nullopt;
  }
}

std::optional<sources::EpgProgramme> proximoProgramaDoCanal(sources::EpgService* guia,
                                                            const catalogue::ContentItem& canal) {
  if (!guia) return std::nullopt;
  try {
    // Asks for a single entry, so front is the next programme once the empty case is ruled out.
    auto proximos = guia->programmesFor(canal.name(), canal.epgChannelId(), 1);
    if (proximos.empty()) return std::nullopt;
    return proximos.front();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace narvo::browse
