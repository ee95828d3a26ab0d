#!/bin/sh
# check-program.sh OBJDUMP PROGRAM: the Windows program as built is what it must be to run on its
# own on 64-bit Windows: a 64-bit (PE32+) program of the GUI subsystem that imports only the
# system's DLLs (the mingw runtime linked in, so nothing needs to ship beside it), its image
# loadable anywhere with 64-bit entropy and its data never executable, the DLLs it imports taken
# from System32 alone, and its manifest inside.
set -eu
objdump=$1 program=$2
headers=$("$objdump" -p "$program")
status=0
fail() {
    echo "check-program.sh: $program: $*" >&2
    status=1
}

echo "$headers" | grep -q '^Magic[[:space:]]*020b' || fail "not a 64-bit (PE32+) program"
echo "$headers" | grep -q '^Subsystem[[:space:]]*00000002' || fail "not of the GUI subsystem"
characteristics=$(echo "$headers" | sed -n 's/^DllCharacteristics[[:space:]]*//p')
# 0x20 high-entropy addresses, 0x40 dynamic base, 0x100 no execution of data.
for flag in 0x20 0x40 0x100; do
    [ $((0x$characteristics & flag)) -ne 0 ] || fail "DllCharacteristics $characteristics lacks $flag"
done
system_dlls=" ADVAPI32.dll COMCTL32.dll CRYPT32.dll GDI32.dll IPHLPAPI.DLL KERNEL32.dll msvcrt.dll ole32.dll OLEAUT32.dll SHELL32.dll SHLWAPI.dll USER32.dll WINHTTP.dll xmllite.dll "
for dll in $(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
    case "$system_dlls" in
    *" $dll "*) ;;
    *) fail "imports $dll, which Windows does not have" ;;
    esac
done
# The load configuration's DependentLoadFlags (a 16-bit field at 0x4E) hold
# LOAD_LIBRARY_SEARCH_SYSTEM32 (0x800): a DLL planted beside the program is never imported.
base=$(echo "$headers" | sed -n 's/^ImageBase[[:space:]]*//p')
set -- $(echo "$headers" | sed -n 's/^Entry a \([0-9a-f]*\) \([0-9a-f]*\) Load Configuration Directory.*/\1 \2/p') 0 0
if [ $((0x$2)) -lt $((0x50)) ]; then
    fail "no load configuration holding the DLLs' search flags"
else
    at=$((0x$base + 0x$1 + 0x4E))
    bytes=$("$objdump" -s --start-address=$at --stop-address=$((at + 2)) "$program" |
        sed -n 's/^ *[0-9a-f]* \([0-9a-f]\{4\}\) .*/\1/p')
    flags=$(printf '%s' "$bytes" | sed 's/\(..\)\(..\)/\2\1/')
    [ $((0x${flags:-0} & 0x800)) -ne 0 ] ||
        fail "DependentLoadFlags ${flags:-unreadable} lack LOAD_LIBRARY_SEARCH_SYSTEM32 (0x800)"
fi
"$objdump" -h "$program" | grep -q '\.rsrc' || fail "no resources"
grep -q 'asInvoker' "$program" || fail "no manifest asking to run as the invoking user"
exit "$status"
