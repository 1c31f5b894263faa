// The JSON decoders' On-Demand code built for SSE4.2 machines (simdjson's westmere kernel).
// Chosen at run time (json_kernel.hpp).
#define NARVO_JSON_KERNEL westmere
#define NARVO_JSON_KERNEL_TARGET "sse4.2,pclmul"
#include "app/core/catalogue/json_kernel.inc"
