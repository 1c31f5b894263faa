#pragma once
// What the live screens show of the guide: the share of a programme already aired, its clock
// times and length, the lookups of one channel (a failing lookup counts as none), and the
// message set the live screens read their captions from. No GTK. Main thread for the lookups.
#include <chrono>
#include <optional>
#include <string>

#include "app/catalogue/content_item.hpp"
#include "app/sources/epg_guide.hpp"
#include "app/l10n/app_localizations.hpp"

namespace narvo::sources {
class EpgService;
}

namespace narvo::browse {

// Whole seconds aired over whole seconds of the programme, clamped to 0..1; 0 when it lasts
// less than one second.
double progressoDoPrograma(const sources::EpgProgramme& programa,
                           sources::GuideTime agora = std::chrono::system_clock::now());

// "HH:MM" of a guide time in the local zone.
std::string horaDoPrograma(sources::GuideTime momento);
// "HH:MM – HH:MM" of the start and the end.
std::string horarioDoPrograma(const sources::EpgProgramme& programa);
// The length as "45min", "2h" or "1h 30min".
std::string duracaoDoPrograma(const sources::EpgProgramme& programa);

// The programme on air for a channel (its raw name and guide id), none without a guide, a
// match or when the lookup throws.
std::optional<sources::EpgProgramme> programaAtualDoCanal(sources::EpgService* guia,
                                                          const catalogue::ContentItem& canal);
// The first programme after now, on the same terms.
std::optional<sources::EpgProgramme> proximoProgramaDoCanal(sources::EpgService* guia,
                                                            const catalogue::ContentItem& canal);

}  // namespace narvo::browse
