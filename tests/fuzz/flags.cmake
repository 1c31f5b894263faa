# Compile flags of the fuzz build (NARVO_FUZZ=ON, configured by tests/fuzz/build.sh): every
# target gets AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's coverage hooks, so
# the libraries under test are instrumented as well as the fuzz targets. Undefined behaviour
# aborts, so libFuzzer counts it as a finding. The function-type check is left out: clang 14
# cannot emit it for coroutines ("Cannot represent a difference across sections").
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "NARVO_FUZZ needs clang (libFuzzer); use tests/fuzz/build.sh")
endif()
add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize=function -fno-sanitize-recover=all
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
