#!/bin/sh
# Builds and runs the playlist parser fuzz target with clang's libFuzzer, ASan and UBSan, seeded
# with the test fixtures. Usage: tests/fuzz/build_m3u_parser_fuzz.sh [seconds] (default 60).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${NARVO_FUZZ_DIR:-$root/build-fuzz}
mkdir -p "$out/corpus"
cp "$root"/tests/data/m3u/* "$out/corpus/"
src="$root/app/content"
clang++-14 -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" "$root/tests/fuzz/m3u_parser_fuzz.cpp" \
  "$src/m3u_functions.cpp" "$src/leitor_da_lista_m3u.cpp" "$src/catalogo_m3u.cpp" \
  "$src/erro_da_lista_m3u.cpp" "$src/playlist_bytes.cpp" \
  "$root/app/core/cache/catalogue_rows.cpp" "$root/app/core/cache/json_encoding.cpp" "$root/app/core/cache/json_decoding.cpp" "$root/app/core/errors/exception.cpp" \
  "$root/app/core/log/log_sanitizer.cpp" "$root/engine/encodable_value.cpp" \
  $(pkg-config --cflags --libs icu-uc zlib libdeflate libpcre2-8 simdjson) \
  -o "$out/m3u_parser_fuzz"
"$out/m3u_parser_fuzz" -max_total_time="${1:-60}" -max_len=65536 -timeout=10 -rss_limit_mb=2048 "$out/corpus"
