// The JSON decoders' On-Demand code built as the compiler flags allow: for x86-64 in general,
// simdjson's scalar fallback kernel, the level every CPU runs. Chosen at run time (json_kernel.hpp).
#define NARVO_JSON_KERNEL generic
#include "app/core/catalogue/json_kernel.inc"
