#!/bin/sh
# The JSON decoders built for SIMD levels (json_kernel_<level>.cpp) must give the linker no
# function it could pick in place of the generic copy: every global or weak function in their
# objects outside the level's own namespaces (the inline code of the headers, merged across
# objects) uses no instruction past baseline x86-64. Otherwise the program would break on an
# older CPU whenever the linker kept that copy.
# Usage: json_kernel_objects_test.sh <libnarvo_core_catalogue.a>
set -eu
lib=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
ar x "$lib"
# SSE3 and later, AVX and AVX-512 (all 'v'-prefixed), BMI, LZCNT, POPCNT, PCLMUL. tzcnt is left
# out: objdump shows the "rep bsf" of generic code by that name.
beyond='[[:space:]](v[a-z0-9]+|andn|bextr|blsi|blsmsk|blsr|bzhi|lzcnt|pdep|pext|rorx|sarx|shlx|shrx|mulx|popcnt|pclmul[a-z]*|crc32[a-z]*|pshufb|palignr|ptest|pblendvb|pblendw|blendv?p[sd]|pcmp[ei]str[im]|pcmp(eq|gt)q|p(min|max)(u[dw]|s[bd])|pmov[sz]x[a-z]*|pmul(ld|dq)|pextr[bdq]|pinsr[bdq]|round[ps][sd]|packusdw|ph(add|sub)[a-z]*|pabs[bwd]|psign[bwd]|pmaddubsw|pmulhrsw|insertps|extractps|dpp[sd]|mpsadbw|phminposuw|movntdqa|lddqu|movs[hl]dup|movddup|addsubp[sd]|h(add|sub)p[sd])[[:space:]]'
checked=0
status=0
for level in westmere haswell icelake; do
  object=json_kernel_$level.cpp.o
  [ -f "$object" ] || continue
  checked=$((checked + 1))
  # The functions whose code goes past baseline, from one disassembly of the object.
  objdump -d --no-show-raw-insn "$object" |
    awk -v beyond="$beyond" '/^[0-9a-f]+ <.*>:$/ { name = substr($2, 2, length($2) - 3) } $0 ~ beyond { print name }' |
    sort -u > past
  # Those the linker may merge: global or weak, outside the level's own namespaces.
  nm --defined-only "$object" | awk '$2 ~ /^[TWVi]$/ { print $3 }' | sort -u | comm -12 - past > shared
  c++filt < shared | while read -r name; do
    case $name in
      *"json_kernel::$level::"* | *"simdjson::$level::"*) continue ;;
    esac
    echo "$object: $name is shared with other objects but built for $level"
    echo x >> failures
  done
done
if [ -f failures ]; then status=1; fi
echo "checked $checked SIMD builds of the JSON decoders"
[ "$checked" -gt 0 ] || { echo "no SIMD build found in $lib"; exit 1; }
exit $status
