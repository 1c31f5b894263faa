#pragma once
// The On-Demand half of the JSON decoders, built once per x86-64 level simdjson has (icelake,
// haswell, westmere, and the generic build), each in a namespace of its own, and chosen at run
// time by the implementation simdjson itself picks for this CPU. simdjson's On-Demand reader is
// header code: built for generic x86-64 it runs on simdjson's scalar "fallback" kernel, whatever
// the CPU can do. Private to app/core/catalogue; json_decoding.hpp is the interface.
#include <cstddef>
#include <vector>

#include "app/core/catalogue/kernel.hpp"

namespace narvo::core::json_kernel {

// The windows a big list is consumed in (Kernel::rowsInWindows) are about this long.
inline constexpr std::size_t kRowsWindow = 4 << 20;

// The kernel of the implementation simdjson has chosen (SIMDJSON_FORCE_IMPLEMENTATION
// included), or the best one built that this CPU runs.
const Kernel& active();
// Those built into this program, the most capable first.
std::vector<const Kernel*> built();
// Whether this CPU runs kernel k.
bool runsHere(const Kernel& k);

}  // namespace narvo::core::json_kernel
