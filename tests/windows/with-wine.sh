#!/bin/sh
# with-wine.sh [--fresh] BUILD COMMAND...: runs COMMAND (ctest, say) with a Wine of its own for the
# windows build in BUILD: the prefix BUILD/wine-prefix (made when missing, anew with --fresh) and a
# HOME of its own, BUILD/wine-home, so that nothing of Wine lands in the real home (no menu
# entries: winemenubuilder is off). The Wine server and the prefix's own processes are started
# first, detached from every pipe (ctest would otherwise wait for them, as they would hold the
# first test's output open), and ended after COMMAND, whose exit status it returns.
set -eu
fresh=0
if [ "${1:-}" = --fresh ]; then
    fresh=1
    shift
fi
if [ $# -lt 2 ]; then
    echo "usage: $0 [--fresh] BUILD COMMAND..." >&2
    exit 2
fi
build=$(cd "$1" && pwd)
shift

# The same values as the windows test preset's environment (CMakePresets.json).
export HOME="$build/wine-home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" \
    XDG_CACHE_HOME="$HOME/.cache"
export WINEPREFIX="$build/wine-prefix" WINEARCH=win64 WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

if [ "$fresh" -eq 1 ]; then
    wineserver -k </dev/null >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX" "$HOME"
fi
mkdir -p "$HOME"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i </dev/null >/dev/null 2>&1
    wineserver -w
fi

wineserver -p 600 </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1
status=0
# Nothing for a Windows program to read: the same whether a terminal, a pipe or none is there.
"$@" </dev/null || status=$?
wineserver -k </dev/null >/dev/null 2>&1 || true
exit "$status"
