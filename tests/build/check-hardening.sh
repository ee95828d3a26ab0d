#!/bin/sh
# Reads a built program's ELF back and fails, naming each one, when a hardening property that
# cmake/Hardening.cmake asks for is missing:
#   check-hardening.sh [--cf-protection CXX] PROGRAM
# - PIE: ELF type DYN and the PIE bit in DT_FLAGS_1 (a shared library is DYN without it);
# - full RELRO: a GNU_RELRO segment and every relocation bound at start (BIND_NOW, or NOW in
#   DT_FLAGS / DT_FLAGS_1), without which the GOT stays writable;
# - the stack protector: __stack_chk_fail imported;
# - fortified libc calls: at least one __*_chk function imported;
# - with --cf-protection, on x86-64: the "x86 feature: IBT, SHSTK" note. The linker ANDs that
#   property over every object it links, the C runtime's start files included, and Debian 12's
#   glibc ships Scrt1.o, crti.o and crtn.o without it, so no program linked there can carry it.
#   Whether the toolchain can is therefore tried first on an empty program built by CXX with
#   -fcf-protection; the note is demanded only when that one has it.
# -fstack-clash-protection leaves no mark in the ELF (only probes in the prologues of functions
# with large frames), so nothing here can check it.
set -u

cf_protection=0
cxx=
if [ "${1:-}" = --cf-protection ]; then
    cf_protection=1
    cxx=${2:?"--cf-protection needs the C++ compiler"}
    shift 2
fi
if [ $# -ne 1 ]; then
    echo "usage: $0 [--cf-protection CXX] PROGRAM" >&2
    exit 2
fi
program=$1
export LC_ALL=C

if ! header=$(readelf -h "$program"); then
    echo "check-hardening: cannot read $program as ELF" >&2
    exit 2
fi
dynamic=$(readelf -d "$program")
segments=$(readelf -lW "$program")
# The names of the undefined dynamic symbols, without their version.
imports=$(readelf -W --dyn-syms "$program" | awk '$7 == "UND" { sub(/@.*/, "", $8); print $8 }')

missing=0
miss() {
    echo "check-hardening: $program: missing $*"
    missing=$((missing + 1))
}
ok() {
    echo "check-hardening: ok: $*"
}
expect() { # TEXT OK MISS GREP-OPTION... PATTERN: ok when grep finds the pattern in the text
    text=$1 found=$2 absent=$3
    shift 3
    if printf '%s\n' "$text" | grep -q "$@"; then ok "$found"; else miss "$absent"; fi
}

type=$(printf '%s\n' "$header" | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p')
if [ "$type" = DYN ]; then
    ok "ELF type DYN"
else
    miss "PIE: the ELF type is ${type:-unknown}, not DYN"
fi
expect "$dynamic" "PIE in DT_FLAGS_1" "PIE: no PIE flag in DT_FLAGS_1 (not linked with -pie)" \
    '(FLAGS_1) .*Flags:.* PIE'

expect "$segments" "GNU_RELRO segment" "RELRO: no GNU_RELRO segment (not linked with -z relro)" \
    '^ *GNU_RELRO '
expect "$dynamic" "BIND_NOW" \
    "full RELRO: symbols are bound lazily, no BIND_NOW (not linked with -z now)" \
    -E '\(BIND_NOW\)|\(FLAGS\) .* BIND_NOW|\(FLAGS_1\) .*Flags:.* NOW'

expect "$imports" "__stack_chk_fail imported" \
    "the stack protector: __stack_chk_fail is not imported (not built with -fstack-protector-strong)" \
    -x '__stack_chk_fail'

checked=$(printf '%s\n' "$imports" | grep -x '__[a-z0-9_]*_chk' | grep -vx '__stack_chk_fail' |
    sort | paste -sd ' ' -)
if [ -n "$checked" ]; then
    ok "fortified calls: $checked"
else
    miss "fortified calls: no __*_chk function is imported (not built with -D_FORTIFY_SOURCE and optimisation)"
fi

cet='x86 feature: IBT, SHSTK'
if [ "$cf_protection" = 1 ] && printf '%s\n' "$header" | grep -q 'Machine: *Advanced Micro Devices X86-64'; then
    probe_dir=$(mktemp -d)
    trap 'rm -rf "$probe_dir"' EXIT
    if ! printf 'int main() { return 0; }\n' |
        "$cxx" -x c++ -fcf-protection -fPIE -pie -o "$probe_dir/probe" - ||
        ! probe_notes=$(readelf -n "$probe_dir/probe"); then
        echo "check-hardening: cannot build an empty program with $cxx -fcf-protection" >&2
        exit 2
    fi
    if ! printf '%s\n' "$probe_notes" | grep -q "$cet"; then
        echo "check-hardening: not checked: the \"$cet\" note; even an empty program built" \
            "with -fcf-protection has none with this toolchain (on Debian 12, glibc's Scrt1.o," \
            "crti.o and crtn.o lack it)"
    elif readelf -n "$program" | grep -q "$cet"; then
        ok "$cet"
    else
        miss "the \"$cet\" note: an object linked into it lacks it (built without -fcf-protection)"
    fi
fi

[ "$missing" -eq 0 ]
