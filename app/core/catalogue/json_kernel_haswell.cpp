// The JSON decoders' On-Demand code built for AVX2 machines (simdjson's haswell kernel).
// Chosen at run time (json_kernel.hpp).
#define NARVO_JSON_KERNEL haswell
#define NARVO_JSON_KERNEL_TARGET "avx2,bmi,pclmul,lzcnt"
#include "app/core/catalogue/json_kernel.inc"
