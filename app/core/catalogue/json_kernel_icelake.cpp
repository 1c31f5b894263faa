// The JSON decoders' On-Demand code built for AVX-512 machines with VBMI2 (simdjson's icelake kernel).
// Chosen at run time (json_kernel.hpp).
#define NARVO_JSON_KERNEL icelake
#define NARVO_JSON_KERNEL_TARGET "avx512f,avx512dq,avx512cd,avx512bw,avx512vbmi,avx512vbmi2,avx512vl,avx2,bmi,pclmul,lzcnt"
#include "app/core/catalogue/json_kernel.inc"
