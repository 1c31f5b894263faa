#pragma once
// One field of a catalogue list as its buffers store it.
#include <cstdint>

namespace narvo::core::detail {

struct PackedField {
  std::uint32_t head;  // key in the low 24 bits, FieldKind in the high 8
  std::uint32_t a;     // text: offset; numbers: low word; boolean: 0 or 1
  std::uint32_t b;     // text: length; numbers: high word
};
static_assert(sizeof(PackedField) == 12);

}  // namespace narvo::core::detail
